// Inputs of the unit fuzz targets, shared by the libFuzzer entry points and
// the corpus replay test.
//
// info_pages_one_input: byte 0 chooses the options (bit 0 the unit is an
// IMU, bit 1 the link is UDP, bit 2 the record is printed); the rest is
// decoded as a record page in both layouts and as an IMU page, and then cut
// into answer frames (kind, length n, n payload bytes; the sum is added)
// that a unit on an in-memory link gives to the information query, whose
// record the panel then draws in both layouts.
//
// events_one_input: byte 0 chooses the options (bit 0 the IMU's smaller
// event log); the rest is cut into answers (block, part, length n, n
// payload bytes) taken as event blocks (part below 0x80: entries from part
// on) or as word answers (the hardware error vector or the saved data).
// Everything taken goes through the status texts and lists; the hardware
// error list is drawn for item values from the input.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fuzz/fuzz_common.h"
#include "session/unit_session.h"
#include "session/unit_tables.h"
#include "unit/event_texts.h"
#include "unit/info_panel.h"
#include "unit/status_view.h"
#include "unit/unit_info.h"

namespace vorn::fuzz {

inline void check_info(const UnitInfo& info) {
  require(info.type_row >= 0 && info.type_row <= kUnitTypeRows);
  require(info.title.size() <= static_cast<size_t>(kTitleCap));
  require((info.unit_mode >= 0 && info.unit_mode <= 3) || info.unit_mode == kUnitModeUnknown);
  for (const double v : info.volts) require(v > -1e6 && v < 1e6);
  for (const double t : info.temps) require(t > -1e6 && t < 1e6);
}

// The decoders on the page alone, with the names the query gives the record.
inline void decode_pages(const uint8_t* page, size_t size) {
  UnitInfo info;
  int data_channel = -1;
  decode_info_page(info, page, size, data_channel);
  require(data_channel >= 0 && data_channel <= 255);
  check_info(info);
  unit_type_ident(info.type_code, info.variant, static_cast<char>(info.version_letter));
  unit_type_label(info.type_code, static_cast<char>(info.version_letter));
  require(unit_type_find(info.type_code, info.variant) >= 0);
  kvs_variant_choice(info.kvs_variant);
  for (const BoardInfo& b : info.boards) board_name(b.code);
  for (const SensorInfo& s : info.sensors) sensor_name(s.code);
  UnitInfo imu;
  decode_imu_page(imu, page, size);
  check_info(imu);
}

inline int info_pages_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  decode_pages(data, size);

  // The session as the program's start-up binds it (tests/lib/session_stack.h).
  VirtualClock clock;
  NullFrontend frontend;
  SessionOptions session_options;
  UnitSession session;
  session.clock = &clock;
  session.options = &session_options;
  quiet_console(session.con, clock, frontend);
  session.link = std::make_unique<UnitLink>(clock);
  session.proto = std::make_unique<ProtocolContext>(
      *session.link, session.rx,
      ProtocolBindings{nullptr, session_options.verbose, session.command_pause,
                       session.info.unit_status_word, session.info.unit_mode});
  MemoryPipe pipe;
  link_attach(*session.link, pipe.tool());
  queue_answers(pipe.unit(), data, size);
  session.rx.poll_limit = 2;
  session.contact.imu_unit = options & 1;
  session.link->udp_mode = (options >> 1) & 1;
  TypedKeys no_keys(nullptr, 0);  // the query asks nothing: a question would end it
  no_keys.attach(session.con);
  int result = -2;
  try {
    result = query_unit_info(session, (options & 4) ? 0 : 1);
  } catch (const KeysSpent&) {
    require(false);
  }
  require(result == 0 || result == -2);
  check_info(session.info);
  require(session.config.annotation.size() <= cfg::kAnnotationCap);
  require(session.config.vessel_info.size() <= cfg::kVesselInfoCap);
  require(session.config.unit_text.size() <= cfg::kUnitTextCap);
  require(session.data_channel >= 0 && session.data_channel <= 14);
  panel_update(session, 0, kPanelEverything);
  panel_update(session, 1, kPanelEverything);
  return 0;
}

// Reads the input from its front; bytes past its end read as 0.
struct InputCursor {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  uint32_t word() {
    uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w = w << 8 | byte();
    return w;
  }
};

inline void check_texts(uint32_t word, uint8_t size_byte) {
  char out[kStatusTextSize];
  const size_t size = size_byte % (sizeof out + 1);
  status_bits_text(word, false, out, size);
  if (size > 0) require(std::strlen(out) < size);
  status_bits_text(word, true, out, size);
  if (size > 0) require(std::strlen(out) < size);
  require(axis_mask_text(word).size() == 6);
  require(supply_names_text(word).size() <= 7 * 8);
  const int mode = mode_from_status(word, kUnitModeUnknown);
  require((mode >= 0 && mode <= 3) || mode == kUnitModeUnknown);
  status_mode_name(mode);
}

inline void check_log_texts(const EventLog& log) {
  for (int type = -1; type <= kEventTypes; ++type) {
    const std::string name = event_type_name(type);
    require(name.size() == (type >= 0 && type < kEventTypes ? size_t{kEventNameWidth} : 0));
  }
  for (int b = 0; b < kEventTypes; ++b)
    for (const EventEntry& e : log.blocks[b]) {
      if (e.time == 0 && e.code == 0) continue;
      const std::string text = event_text(b, e.code);
      require(text.size() >= 5 && text.size() < 120);
    }
}

inline void check_names() {
  for (int w = -1; w <= kHwErrorWordsShown; ++w) {
    hw_word_name(w);
    for (int b = -1; b <= kHwErrorBitsNamed; ++b) require(hw_bit_name(w, b) != nullptr);
  }
  for (int bit = -1; bit <= kStatusWordBits; ++bit) require(status_info_name(bit) != nullptr);
  for (int mode = -1; mode <= kStatusModeNames; ++mode) require(status_mode_name(mode) != nullptr);
}

inline int events_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  InputCursor in{data, size};
  const uint8_t options = in.byte();
  StatusReading r;
  if (options & 1) {
    r.log.block_count = kImuEventBlocks;
    r.log.per_block = kImuEventsPerBlock;
  }
  while (in.more()) {
    const int block = in.byte() % (kEventTypes + 2);
    const uint8_t part = in.byte();
    const size_t n = std::min<size_t>(in.byte(), in.size - in.at);
    const uint8_t* payload = in.data + in.at;
    in.at += n;
    if (part < 0x80) {
      const int taken = take_event_entries(payload, static_cast<int>(n), r.log, block, part);
      require(taken >= 0 && static_cast<size_t>(taken) * 8 <= n);
    } else if (part & 1) {
      require(take_words(payload, static_cast<int>(n), r.hw_vector.data(), kHwVectorWords) <=
              kHwVectorWords);
    } else {
      require(take_words(payload, static_cast<int>(n), r.saved.data(), kSavedDataWords) <=
              kSavedDataWords);
    }
  }
  check_log_texts(r.log);
  check_names();
  for (const uint32_t w : r.hw_vector) check_texts(w, static_cast<uint8_t>(w));
  for (const uint32_t w : r.saved) check_texts(w, static_cast<uint8_t>(w >> 8));
  QuietConsole quiet;
  hw_error_list(quiet.con, 0, r.hw_vector);
  hw_error_list(quiet.con, r.saved[0], r.hw_vector);
  system_warnings_list(quiet.con, r.log);
  // The lists that ask: typed at with the input's first bytes, until they run out.
  TypedKeys keys(data, std::min<size_t>(size, 8));
  keys.attach(quiet.con);
  try {
    latest_warnings_list(quiet.con, r.log);
  } catch (const KeysSpent&) {
  }
  keys.attach(quiet.con);
  try {
    event_log_view(quiet.con, r.log);
  } catch (const KeysSpent&) {
  }
  return 0;
}

}  // namespace vorn::fuzz
