// Layouts of the unit's answers (see records.h). The information record has
// one common head, then a junction box in three layouts and voltages and
// temperatures in two, chosen by the software version as the unit's own
// software generations wrote them.
#include "records.h"

#include <algorithm>
#include <cmath>

#include "protocol/catalogue.h"

namespace vorn::sim {
namespace {

constexpr int kRecordUnusedGap = 12;    // bytes 38..49 of the record
constexpr int kEventsPerPart = 16;      // entries in one event block answer
constexpr int kWelcomeIdentity20 = 12;  // identity bytes of the short welcome
constexpr int kWelcomeText35 = 26;      // text bytes (with the zero) of the long welcome

// Software versions where the layouts change.
constexpr int kSwJunctionBoxLetter = 5320;  // letter layout; below it the board-6 layout
constexpr int kSwVersionFloor = 2000;       // below: development builds, laid out as 5600
constexpr int kSwVersionDevelopment = 5600;
constexpr int kSwFiveBoardsFrom = 5501;
constexpr int kSwFiveBoardsOldFrom = 5321;
constexpr int kSwFiveBoardsOldTo = 5399;
constexpr int kSwOldVoltsFrom = 5400;  // 5400..5402 kept the older voltage layout
constexpr int kSwOldVoltsTo = 5402;

// Converters of the older voltage layout: raw counts of a 12-bit converter.
constexpr double kAdcSteps = 4096.0;
constexpr double kRef25 = 2.5;
constexpr double kRef50 = 5.0;
constexpr double kRef5275 = 5.275;
constexpr double kRef15 = 15.0;
constexpr double kSensorTempStep = 0.030517578125;  // degrees per count of a sensor
constexpr double kSensorTempZero = 23.15;
constexpr double kMvPerDegree = 100.0;  // temperature chips: 10 mV per degree from 0.5 V
constexpr double kTempChipOffset = 0.5;

constexpr double kMilli = 1000.0;
constexpr double kTempUnitsPerDegree = 500.0;

void board(ByteWriter& w, const Board& b) {
  w.u8(b.code);
  w.u8(b.version);
  w.u8(b.revision);
  w.u8(b.number);
  w.be32(b.serial);
}

char junction_letter(const JunctionBox& j) {
  if (j.letter != 0) return j.letter;
  switch (j.type) {
    case 6:
      return 'V';
    case 4:
      return 'T';
    case 3:
      return 'S';
    default:
      return '?';
  }
}

void junction_box(ByteWriter& w, const UnitDescription& d) {
  const JunctionBox& j = d.junction_box;
  if (d.sw_version > kSwJunctionBoxLetter) {
    w.be16(j.type);
    w.be16(j.code);
    w.be16(static_cast<int>(std::min<uint32_t>(j.serial, 0xFFFF)));
  } else if (d.sw_version == kSwJunctionBoxLetter) {
    w.u8(junction_letter(j));
    w.u8(j.version);
    w.u8(j.revision);
    w.u8(std::clamp(j.code, -128, 127));
    w.be16(static_cast<int>(std::min<uint32_t>(j.serial, 0xFFFF)));
  } else {
    w.u8(j.version);
    w.u8(j.revision);
    w.be32(j.serial);
  }
}

int layout_version(int sw) { return sw < kSwVersionFloor ? kSwVersionDevelopment : sw; }

bool older_voltages(int v) {
  return v < kSwJunctionBoxLetter || (v >= kSwOldVoltsFrom && v <= kSwOldVoltsTo);
}

int further_boards(int v) {
  const bool five =
      v >= kSwFiveBoardsFrom || (v >= kSwFiveBoardsOldFrom && v <= kSwFiveBoardsOldTo);
  return five ? 5 : 3;
}

// The older layout's raw counts, chosen so that the tool's conversion gives
// back the described volts and temperatures (to the converter's resolution).
void older_analog(ByteWriter& w, const UnitDescription& d) {
  const auto& v = d.volts;
  const auto& t = d.temps;
  const double counts4 = std::round(v[4] * kAdcSteps / kRef5275);
  const double volts4 = counts4 * kRef5275 / kAdcSteps;  // what the tool will read for volts[4]
  const double raw[8] = {
      v[0] * kAdcSteps / kRef25,
      v[1] * kAdcSteps / kRef25,
      v[2] * kAdcSteps / kRef25,
      v[3] * kAdcSteps / kRef50,
      counts4,
      v[5] * kAdcSteps / kRef15,
      (v[6] + volts4 * 5.0) * kAdcSteps / kRef15,
      (t[4] / kMvPerDegree + kTempChipOffset) * kAdcSteps / kRef25,
  };
  for (double r : raw) w.be16(clamped_s16(r));
  for (int i = 0; i < 3; ++i) w.be16(clamped_s16((t[i] + kSensorTempZero) / kSensorTempStep));
  w.be16(clamped_s16((t[3] / kMvPerDegree + kTempChipOffset) * kAdcSteps / kRef25));
  w.u8(d.data_channel);
}

void newer_analog(ByteWriter& w, const UnitDescription& d, int v) {
  for (double volts : d.volts) w.be16(clamped_s16(volts * kMilli));
  for (double temp : d.temps) w.be16(clamped_s16(temp * kTempUnitsPerDegree));
  for (uint32_t e : d.error_words) w.be32(e);
  w.u8(d.data_channel);
  w.u8(0);
  const int count = further_boards(v);
  for (int slot = 3; slot < 3 + count; ++slot) board(w, d.boards[slot]);
}

void common_head(ByteWriter& w, const UnitDescription& d) {
  w.be16(d.sw_version);
  w.be32(d.serial);
  w.u8(d.type_code);
  w.u8(d.version_letter);
  w.u8(d.kvs_variant);
  w.u8(d.variant);
}

void times(ByteWriter& w, const UnitDescription& d, const LiveValues& live) {
  w.be32(static_cast<uint32_t>(d.build_date));
  w.be32(live.status_word);
  w.be32(static_cast<uint32_t>(live.unit_time));
  w.be32(live.run_time);
  w.be32(0);  // spare word
}

Bytes imu_record(const UnitDescription& d, const LiveValues& live) {
  ByteWriter w;
  common_head(w, d);
  w.u8(d.options);
  w.u8(0);  // spare byte
  times(w, d, live);
  board(w, d.boards[0]);
  return w.take();
}

Bytes text_page(int page, const std::string& text) {
  ByteWriter w;
  w.u8(cat::kCmdRead);
  w.u8(page);
  w.text(text, text.size());
  w.u8(0);
  return w.take();
}

}  // namespace

uint16_t clamped_s16(double v) {
  return static_cast<uint16_t>(std::clamp(std::lround(v), -32768L, 32767L));
}

Bytes identity_payload(const UnitDescription& d) {
  Bytes b(d.identity.begin(), d.identity.end());
  b.push_back(0);
  return b;
}

Bytes info_record(const UnitDescription& d, const LiveValues& live) {
  if (is_imu(d)) return imu_record(d, live);
  ByteWriter w;
  common_head(w, d);
  w.u8(d.config_byte_9);
  w.u8(d.sw_level);
  w.u8(d.options);
  w.u8(d.hw_class);
  times(w, d, live);
  w.be32(d.flag_word);
  w.zeros(kRecordUnusedGap);
  board(w, d.boards[0]);
  board(w, d.boards[1]);
  junction_box(w, d);
  for (const Sensor& s : d.sensors) {
    w.be16(s.code);
    w.be32(s.serial);
  }
  const int v = layout_version(d.sw_version);
  if (older_voltages(v))
    older_analog(w, d);
  else
    newer_analog(w, d, v);
  return w.take();
}

Bytes page_payload(const UnitDescription& d, int page, const LiveValues& live) {
  switch (page) {
    case kPageAnnotation:
      return text_page(page, d.annotation);
    case kPageVesselInfo:
      return text_page(page, d.vessel_info);
    case kPageUnitText:
      return text_page(page, d.unit_text);
    case kPageRecord: {
      Bytes b = {cat::kCmdRead, static_cast<uint8_t>(page)};
      const Bytes record = info_record(d, live);
      b.insert(b.end(), record.begin(), record.end());
      return b;
    }
    default:
      return {};
  }
}

Bytes event_block_payload(int block, const std::vector<Event>& entries, int part) {
  ByteWriter w;
  w.u8(cat::kCmdRead);
  w.u8(block);
  const size_t first = part == 0 ? 0 : kEventsPerPart;
  const size_t last = std::min(entries.size(), first + kEventsPerPart);
  for (size_t i = first; i < last; ++i) {
    w.be32(entries[i].time);
    w.be16(entries[i].code);
    w.be16(entries[i].number);
  }
  return w.take();
}

Bytes word_block_payload(int sub, const uint32_t* words, int count) {
  ByteWriter w;
  w.u8(cat::kCmdRead);
  w.u8(sub);
  for (int i = 0; i < count; ++i) w.be32(words[i]);
  return w.take();
}

Bytes status_payload(int item, uint32_t value) {
  ByteWriter w;
  w.u8(cat::kAnswerStatus);
  w.u8(item);
  w.be32(value);
  return w.take();
}

Bytes welcome_payload(const UnitDescription& d, const LiveValues& live) {
  ByteWriter w;
  const int serial16 = static_cast<int>(d.serial & 0xFFFF);
  if (d.announce_format == cat::kTextAnswerLength) {
    w.u8(cat::kAnswerText);
    w.c_text(d.identity, kWelcomeText35);
    w.be16(serial16);
    w.be16(d.sw_version);
  } else {
    w.u8(cat::kAnswerWelcome);
    w.text(d.identity, kWelcomeIdentity20);  // twelve identity bytes, no zero
    w.be16(d.sw_version);
    w.be16(serial16);
  }
  w.u8(d.type_code);
  w.u8(d.variant);
  w.u8(live.aux_address);
  const size_t length =
      d.announce_format == cat::kTextAnswerLength ? cat::kTextAnswerLength : cat::kWelcomeLength;
  w.zeros(length - w.size());
  return w.take();
}

}  // namespace vorn::sim
