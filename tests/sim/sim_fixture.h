// Shared pieces of the simulator tests: a unit on an in-memory link with the
// tool's exchange on the other end (both on one virtual clock: every pause of
// the tool lets the unit run), the sample units, and a reader of the
// information record written from its published byte offsets, independent of
// the simulator's own encoder.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "link/memory_link.h"
#include "protocol/exchange.h"
#include "sim/description.h"
#include "sim/port.h"
#include "sim/sim_unit.h"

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
  UnitLink link{clock};
  RxState rx;
  int verbose = 0;
  int command_pause = 50;
  uint32_t status_word = 0;
  int unit_mode = kUnitModeUnknown;
  ProtocolContext ctx{link, rx, {nullptr, verbose, command_pause, status_word, unit_mode}};
  RxFrame answer{};
};

// Big-endian readers over a received frame.
inline uint32_t be32_at(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline int be16_at(const uint8_t* p) { return p[0] << 8 | p[1]; }
inline int s16_at(const uint8_t* p) { return static_cast<int16_t>(be16_at(p)); }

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

inline Record::Brd board_at(const uint8_t* p) {
  return {static_cast<int8_t>(p[0]), static_cast<char>(p[1]), static_cast<char>(p[2]), p[3],
          be32_at(p + 4)};
}

inline Record read_imu_record(const uint8_t* p) {
  Record r;
  r.sw_version = s16_at(p);
  r.serial = be32_at(p + 2);
  r.type_code = p[6];
  r.version_letter = p[7];
  r.kvs_variant = p[8];
  r.variant = p[9];
  r.options = p[10];
  r.build_date = be32_at(p + 12);
  r.status_word = be32_at(p + 16);
  r.unit_time = be32_at(p + 20);
  r.run_time = be32_at(p + 24);
  r.boards[0] = board_at(p + 32);
  return r;
}

inline void read_junction_box(const uint8_t* p, Record& r) {
  if (r.sw_version >= 5321) {
    r.jb_type = s16_at(p + 66);
    r.jb_code = s16_at(p + 68);
    r.jb_serial = static_cast<uint32_t>(be16_at(p + 70));
  } else if (r.sw_version == 5320) {
    r.boards[6].code = p[66];
    r.boards[6].version = static_cast<char>(p[67]);
    r.boards[6].revision = static_cast<char>(p[68]);
    r.jb_code = static_cast<int8_t>(p[69]);
    r.jb_serial = static_cast<uint32_t>(be16_at(p + 70));
    r.jb_type = p[66] == 'V' ? 6 : p[66] == 'T' ? 4 : p[66] == 'S' ? 3 : 0;
  } else {
    r.boards[6].version = static_cast<char>(p[66]);
    r.boards[6].revision = static_cast<char>(p[67]);
    r.boards[6].serial = be32_at(p + 68);
    r.boards[6].code = r.boards[6].serial != 0 ? 'T' : 0;
    r.jb_serial = r.boards[6].serial;
    r.jb_type = 4;
    r.jb_code = 0;
  }
}

inline void read_analog(const uint8_t* p, Record& r) {
  const int v = r.sw_version < 2000 ? 5600 : r.sw_version;
  if (v < 5320 || (v >= 5400 && v <= 5402)) {
    int raw[8], rt[4];
    for (int i = 0; i < 8; ++i) raw[i] = s16_at(p + 126 + 2 * i);
    for (int i = 0; i < 4; ++i) rt[i] = s16_at(p + 142 + 2 * i);
    r.data_channel = p[150];
    for (int i = 0; i < 3; ++i) r.volts[i] = raw[i] * 2.5 / 4096;
    r.volts[3] = raw[3] * 5.0 / 4096;
    r.volts[4] = raw[4] * 5.275 / 4096;
    r.volts[5] = raw[5] * 15.0 / 4096;
    r.volts[6] = raw[6] * 15.0 / 4096 - r.volts[4] * 5.0;
    for (int i = 0; i < 3; ++i) r.temps[i] = rt[i] * 0.030517578125 - 23.15;
    r.temps[3] = (rt[3] * 2.5 / 4096 - 0.5) * 100;
    r.temps[4] = (raw[7] * 2.5 / 4096 - 0.5) * 100;
    return;
  }
  for (int i = 0; i < 12; ++i) r.volts[i] = s16_at(p + 126 + 2 * i) / 1000.0;
  for (int i = 0; i < 6; ++i) r.temps[i] = s16_at(p + 150 + 2 * i) / 500.0;
  for (int i = 0; i < 8; ++i) r.error_words[i] = be32_at(p + 162 + 4 * i);
  r.data_channel = p[194];
  const int further = (v >= 5501 || (v >= 5321 && v <= 5399)) ? 5 : 3;
  for (int i = 0; i < further; ++i) r.boards[3 + i] = board_at(p + 196 + 8 * i);
}

// p: the page data (payload from its third byte on).
inline Record read_record(const uint8_t* p) {
  Record r;
  r.sw_version = s16_at(p);
  r.serial = be32_at(p + 2);
  r.type_code = p[6];
  r.version_letter = p[7];
  r.kvs_variant = p[8];
  r.variant = p[9];
  r.sw_level = p[11];
  r.options = p[12];
  r.build_date = be32_at(p + 14);
  r.status_word = be32_at(p + 18);
  r.unit_time = be32_at(p + 22);
  r.run_time = be32_at(p + 26);
  r.flag_word = r.sw_version < 5201 ? 0 : be32_at(p + 34);
  r.boards[0] = board_at(p + 50);
  r.boards[1] = board_at(p + 58);
  read_junction_box(p, r);
  for (int i = 0; i < 9; ++i) {
    r.sensor_code[i] = be16_at(p + 72 + 6 * i);
    r.sensor_serial[i] = be32_at(p + 74 + 6 * i);
  }
  read_analog(p, r);
  return r;
}

}  // namespace vorn::sim::test
