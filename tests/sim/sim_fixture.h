// Shared pieces of the simulator tests: a unit on an in-memory link with the
// tool's exchange on the other end (both on one virtual clock: every pause of
// the tool lets the unit run), the sample units, and the information record
// as the tool's own reader decodes it (the simulator encodes it on its own).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "protocol/exchange.h"
#include "sim/description.h"
#include "sim/port.h"
#include "sim/sim_unit.h"
#include "unit/unit_info.h"

namespace vorn::sim::test {

inline UnitDescription sample(const std::string& name) {
  UnitDescription d;
  const std::string path = std::string(VORN_SOURCE_DIR) + "/sim/units/" + name;
  if (auto e = load_description(path, d)) ADD_FAILURE() << *e;
  return d;
}

// The unit says nothing unasked: no status messages, no streaming.
inline UnitDescription quiet(UnitDescription d) {
  d.status_interval_ms = 0;
  for (Channel& ch : d.channels) ch.interval_ms = 0;
  return d;
}

struct Item {
  int result;  // the receiver's result code
  RxFrame frame;
};

class UnitBench {
 public:
  explicit UnitBench(UnitDescription d) : port(pipe.unit()), unit(std::move(d), clock) {
    stack.session.command_pause = kCommandPauseUdpMs;  // the in-memory link answers at once
    link_attach(link, pipe.tool());
    unit.attach(port);
    pipe.unit().on_receive = [this](MemoryEnd&) { unit.poll(); };
    link.pause_hook = [this](int ms) {
      clock.sleep_ms(ms);
      unit.poll();
    };
  }

  void gate_on() { send_text(link, cat::kRawBinaryOn); }
  void say(const char* raw) { send_text(link, raw); }
  void send(std::initializer_list<uint8_t> payload) {
    CommandFrame f = command_frame(payload);
    send_frame(link, f);
  }
  // Sends a command and takes the next item (result of exchange_frame).
  int ask(std::initializer_list<uint8_t> payload) {
    CommandFrame f = command_frame(payload);
    return exchange_frame(ctx, f, 1, answer);
  }
  // Every item that arrives within ms of virtual time.
  std::vector<Item> collect(int ms) {
    std::vector<Item> items;
    const int64_t end = clock.monotonic_ms() + ms;
    rx.poll_limit = 1;
    while (clock.monotonic_ms() < end) {
      Item it{0, {}};
      it.result = rx_receive(rx, link, it.frame);
      if (it.result >= 0) items.push_back(it);
    }
    rx.poll_limit = kPollLimitDefault;
    return items;
  }
  void pass(int ms) { pause_ms(link, ms); }

  VirtualClock clock;
  MemoryPipe pipe;
  MemoryPort port;
  SimUnit unit;
  vorn::testing::SessionStack stack{clock};
  UnitLink& link = *stack.session.link;
  RxState& rx = stack.session.rx;
  ProtocolContext& ctx = *stack.session.proto;
  RxFrame answer{};
};

// Big-endian readers over a received frame.
inline uint32_t be32_at(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline int be16_at(const uint8_t* p) { return p[0] << 8 | p[1]; }

// The information record as the tool reads page 0x87.
struct Record {
  struct Brd {
    int code = 0;
    char version = 0, revision = 0;
    int number = 0;
    uint32_t serial = 0;
  };
  int sw_version = 0;
  uint32_t serial = 0;
  int type_code = 0, version_letter = 0, kvs_variant = 0, variant = 0, sw_level = 0, options = 0;
  uint32_t build_date = 0, status_word = 0, unit_time = 0, run_time = 0, flag_word = 0;
  Brd boards[8];
  int jb_type = 0, jb_code = 0;
  uint32_t jb_serial = 0;
  int sensor_code[9] = {};
  uint32_t sensor_serial[9] = {};
  double volts[12] = {};
  double temps[6] = {};
  uint32_t error_words[8] = {};
  int data_channel = -1;
};

// The data of a page answer: the payload after 0x20 and the page number.
inline size_t page_size(const RxFrame& answer) { return answer[1] >= 2 ? answer[1] - 2u : 0u; }

// The fields the tests compare, as the tool's own reader decoded them.
inline Record record_from(const UnitInfo& info, int data_channel) {
  Record r;
  r.sw_version = info.sw_version;
  r.serial = static_cast<uint32_t>(info.serial);
  r.type_code = info.type_code;
  r.version_letter = info.version_letter;
  r.kvs_variant = info.kvs_variant;
  r.variant = info.variant;
  r.sw_level = info.sw_level;
  r.options = info.options;
  r.build_date = static_cast<uint32_t>(info.build_date);
  r.status_word = info.unit_status_word;
  r.unit_time = static_cast<uint32_t>(info.unit_time);
  r.run_time = static_cast<uint32_t>(info.run_time);
  r.flag_word = info.flag_word;
  for (int i = 0; i < 8; ++i) {
    const BoardInfo& b = info.boards[i];
    r.boards[i] = {b.code, static_cast<char>(b.version), static_cast<char>(b.revision), b.number,
                   b.serial};
  }
  r.jb_type = info.jb_type;
  r.jb_code = info.jb_code;
  r.jb_serial = static_cast<uint32_t>(info.jb_serial);
  for (int i = 0; i < 9; ++i) {
    r.sensor_code[i] = info.sensors[i].code;
    r.sensor_serial[i] = info.sensors[i].serial;
  }
  std::copy(std::begin(info.volts), std::end(info.volts), r.volts);
  std::copy(std::begin(info.temps), std::end(info.temps), r.temps);
  std::copy(std::begin(info.error_words), std::end(info.error_words), r.error_words);
  r.data_channel = data_channel;
  return r;
}

// Page 0x87 of an answer, read by the tool's reader.
inline Record read_record(const RxFrame& answer) {
  UnitInfo info;
  int data_channel = -1;
  decode_info_page(info, &answer[4], page_size(answer), data_channel);
  return record_from(info, data_channel);
}

// The IMU's short page 0x87 of an answer, read by the tool's reader.
inline Record read_imu_record(const RxFrame& answer) {
  UnitInfo info;
  decode_imu_page(info, &answer[4], page_size(answer));
  return record_from(info, -1);
}

}  // namespace vorn::sim::test
