// Inputs of the configuration fuzz targets, shared by the libFuzzer entry
// points and the corpus replay test.
//
// cfu_one_input: the first byte chooses the options (its low five bits, mod
// 20, the auxiliary address number; bit 5 the old numbering in force), the
// rest is a .cfu text. It goes through the reader, every line through the
// washer, and the text through the channel and analogue line parsers.
//
// images_one_input: the first byte chooses the options (bit 0: the unit's
// serial number is the one in the image, so the decoder gets past that
// check), the rest is an image for both decoders; then the same bytes are
// cut into answer frames (kind, length n, n payload bytes; the target adds
// the sum) that a unit on an in-memory link gives to the image requests.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "config/param_file.h"
#include "config/text_io.h"
#include "config/washer.h"
#include "console/console.h"
#include "frame/settings.h"
#include "fuzz/fuzz_common.h"
#include "link/memory_link.h"

namespace vorn::fuzz {

inline void check_channel(const ChannelConfig& ch) {
  require(ch.var_count >= 0 && ch.var_count <= cfg::kChannelVars);
  require(ch.protocol >= cfg::kProtocolOff && ch.protocol < cfg::kProtocolCount);
  require(ch.interval >= 0);
  require(ch.var_text.size() <= cfg::kVarTextCap);
  require(ch.address_text.size() <= cfg::kChannelAddressCap);
  for (int j = 0; j < ch.var_count; ++j)
    require(ch.vars[j].number >= 0 && ch.vars[j].number < cfg::kVariableCount);
}

inline void check_config(const UnitConfig& c) {
  for (const ChannelConfig& ch : c.channels) check_channel(ch);
  for (const AnalogOutConfig& a : c.analog) {
    require(a.mode >= 0 && a.mode <= 3);
    require(a.source >= 0 && a.source <= 500);
    require(std::fabs(a.gain) <= 1000 && std::fabs(a.offset) <= 1000);
  }
  require(c.annotation.size() <= cfg::kAnnotationCap);
  require(c.vessel_info.size() <= cfg::kVesselInfoCap);
  require(c.unit_address.size() <= cfg::kAddressWordCap);
  require(c.net_mask.size() <= cfg::kAddressWordCap);
  require(c.pps_source >= 0 && c.pps_source < cfg::kSourceCount);
  require(c.speed_source >= 0 && c.speed_source < cfg::kSourceCount);
}

inline int cfu_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const uint8_t options = data[0];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  UnitConfig config;
  ConfigState state;
  state.numbering = (options & 0x20) ? cfg::kNumberingOld : cfg::kNumberingCurrent;
  Settings settings;
  settings.aux_address_number = (options & 0x1F) % 20;
  std::istringstream in(text);
  const int result = config_read_stream(config, in, state, settings, 0);
  require(result == kCfuRead || result == kCfuNoMagic || result == kCfuBadVersion);
  check_config(config);

  // Every washed line stays within the widest layout the washer builds.
  std::istringstream lines(text);
  std::string line;
  while (read_text_line(lines, line, kWashReadLimit)) require(wash_cfu_line(line).size() <= 300);

  ChannelConfig ch;
  config_parse_channel(ch, text, state.numbering);
  check_channel(ch);
  AnalogOutConfig analog;
  config_parse_analog(analog, text, state.numbering);
  return 0;
}

// A unit on the far end of an in-memory link that has the given answers
// waiting; the tool's image reads take them.
inline void images_through_link(const uint8_t* data, size_t size, int32_t serial) {
  VirtualClock clock;
  UnitLink link(clock);
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  queue_answers(pipe.unit(), data, size);
  RxState rx;
  rx.poll_limit = 2;
  int verbose = 0, command_pause = 0, unit_mode = 0;
  uint32_t status_word = 0;
  ProtocolContext ctx(link, rx, {nullptr, verbose, command_pause, status_word, unit_mode});
  Console con;
  ConfigState state;
  ConfigLink io{ctx, con, true, serial, state};
  UnitConfig config;
  const int image = config_read_image(io, config);
  require(image == kImageOk || image == kImageBad);
  ParamRecord record;
  const int params = params_read_image(io, record);
  require(params == kImageOk || params == kImageBad);
}

inline int images_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  UnitConfig config;
  const int image = config_parse_image(config, data, size);
  require(image == kImageOk || image == kImageBad);
  int32_t serial = 0;
  if ((options & 1) && size >= 7)
    serial = static_cast<int32_t>(data[3] | data[4] << 8 | data[5] << 16 |
                                  static_cast<uint32_t>(data[6]) << 24);
  ParamRecord record;
  const int params = params_parse_image(record, data, size, serial);
  require(params == kImageOk || params == kImageBad || params == kImageOtherUnit);
  if (params == kImageOk) require(!params_file_text(record).empty());
  crc16_image(data, size);
  std::string name(reinterpret_cast<const char*>(data), std::min<size_t>(size, 300));
  const int kind = file_kind_of_name(name);
  require(kind >= kFileKindOther && kind <= kFileKindSys);
  images_through_link(data, size, serial);
  return 0;
}

}  // namespace vorn::fuzz
