// Inputs of the production bench's fuzz targets, shared by the libFuzzer
// entry point and the corpus replay test.
//
// srecords_one_input: the input is an S-record file, read at two load
// offsets: an accepted image lies wholly inside the target's memory map and
// holds no more bytes than the text could carry; a refused one leaves the
// caller's image as it was.
// remote_packets_one_input: the input is a byte stream from a debugger: every
// packet the reader hands on fits its bound and frames and reads back to
// itself; its hex fields parse without reading past them.
// supply_replies_one_input: the input is what a laboratory supply answers to
// the identification of either model: the reply kept stays within its bound
// and the state found is one of the three.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <memory>
#include <string>

#include "fuzz/fuzz_common.h"
#include "platform/remote_packet.h"
#include "production/image_files.h"
#include "session/power_supply.h"
#include "session/unit_session.h"

namespace vorn::fuzz {

constexpr uint32_t kFuzzOffsets[] = {0, 0x700000};
constexpr size_t kSupplyReplyBound = 127;

inline int srecords_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  const TargetMemoryMap map;
  for (uint32_t offset : kFuzzOffsets) {
    ProbeImage image{{7, {1}}};
    std::string error;
    const int code = parse_srecords(data, size, offset, map, image, error);
    if (code != kImageOk) {
      require(image.size() == 1 && image[0].address == 7 && !error.empty());
      continue;
    }
    require(image_size(image) <= size / 2);
    for (const ImageChunk& c : image) {
      require(!c.bytes.empty());
      require(c.address >= map.base && uint64_t{c.address} + c.bytes.size() <= map.end);
    }
  }
  return 0;
}

inline int remote_packets_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  RemoteReader reader;
  for (size_t i = 0; i < size; ++i) {
    if (reader.feed(data[i]) != RemoteItem::Packet) continue;
    const std::string payload = reader.payload();
    require(payload.size() <= kRemotePayloadMax);
    RemoteReader again;
    RemoteItem item = RemoteItem::None;
    for (char c : remote_frame(payload)) item = again.feed(static_cast<uint8_t>(c));
    require(item == RemoteItem::Packet && again.payload() == payload);
    uint32_t value = 0;
    std::string bytes;
    if (parse_hex_u32(payload, value)) require(payload.size() <= 8);
    if (bytes_of_hex(payload, bytes)) require(bytes.size() * 2 == payload.size());
    const int error = remote_error_number(payload);
    require(error >= -1 && error <= 0xFF);
  }
  return 0;
}

inline int supply_replies_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  for (int model : {kModelPl601, kModelTenma}) {
    VirtualClock clock;
    UnitSession session;
    session.clock = &clock;
    session.link = std::make_unique<UnitLink>(clock);
    MemoryPipe pipe;
    session.link->supply = &pipe.tool();
    pipe.unit().write(data, static_cast<int>(size));
    session.production.options.supply_port = 1;
    session.production.options.supply_model = model;
    std::string reply;
    const int state = detect_power_supply(session, reply);
    require(state == kSupplyNone || state == kSupplyPl601 || state == kSupplyTenma);
    require(reply.size() <= kSupplyReplyBound);
    require(state == kSupplyNone || reply.find(model == kModelTenma ? "TENMA" : "PL601") !=
                                        std::string::npos);
  }
  return 0;
}

}  // namespace vorn::fuzz
