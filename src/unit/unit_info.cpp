// Decoding of the unit's information record (page 0x87) in every layout the
// unit's software generations wrote, and the clearing of the record. Reads
// never pass the page: bytes beyond its size read as 0.
#include "unit/unit_info.h"

#include <algorithm>
#include <cstring>

#include "protocol/bytes.h"

namespace vorn {

namespace {

// Software versions where the record's layout changes.
constexpr int kSwFlagWordFrom = 5201;      // flag_word is reported from here on
// Exactly 5320 stores the junction box as a type letter; 5321 and later use the word layout, and
// anything lower uses the oldest layout.
constexpr int kSwJunctionLetter = 5320;    // junction box as a type letter
constexpr int kSwJunctionWords = 5321;     // junction box as type, code and serial
// A version below 2000 is decoded with the 5600 layout for the analog part, so it takes the newer
// voltages and five further boards.
constexpr int kSwDevelopmentBelow = 2000;  // development builds are laid out as ...
constexpr int kSwDevelopmentLayout = 5600;
// The older voltage layout covers versions below 5320 and also 5400 to 5402. For example, 5319 and
// 5401 decode raw counts, while 5320 and 5403 read millivolts.
constexpr int kSwOlderVoltsFrom = 5400;  // 5400..5402 kept the raw converter counts
constexpr int kSwOlderVoltsTo = 5402;
constexpr int kSwFiveBoardsFrom = 5501;
constexpr int kSwFiveBoardsEarlyFrom = 5321;
constexpr int kSwFiveBoardsEarlyTo = 5399;

// Offsets in the page data of a unit.
constexpr size_t kOffSerial = 2;
constexpr size_t kOffTypeCode = 6;
constexpr size_t kOffBuildDate = 14;
constexpr size_t kOffStatusWord = 18;
constexpr size_t kOffUnitTime = 22;
constexpr size_t kOffRunTime = 26;
constexpr size_t kOffSpareWord = 30;
constexpr size_t kOffFlagWord = 34;
constexpr size_t kOffBoard1 = 50;
constexpr size_t kOffBoard2 = 58;
constexpr size_t kOffJunctionBox = 66;
constexpr size_t kOffSensors = 72;
// Each sensor record is a 16-bit code followed by a 32-bit serial.
constexpr size_t kSensorRecordSize = 6;
constexpr size_t kOffAnalog = 126;
constexpr size_t kOffOlderChannel = 150;
// This offset holds the channel byte in the older layout and the first temperature in the newer
// one; older_voltages decides which meaning applies.
constexpr size_t kOffNewerTemps = 150;
constexpr size_t kOffErrorWords = 162;
constexpr size_t kOffNewerChannel = 194;
constexpr size_t kOffFurtherBoards = 196;
constexpr size_t kBoardRecordSize = 8;
constexpr int kFirstFurtherSlot = 3;

// Offsets in the short page of an IMU.
constexpr size_t kImuOffOptions = 10;
constexpr size_t kImuOffBuildDate = 12;
constexpr size_t kImuOffStatusWord = 16;
constexpr size_t kImuOffUnitTime = 20;
constexpr size_t kImuOffRunTime = 24;
constexpr size_t kImuOffSpareWord = 28;
constexpr size_t kImuOffBoard1 = 32;

// Older layout: 12-bit converter counts and the scale of each voltage input.
constexpr double kAdcSteps = 4096.0;
// volts = count * scale / 4096. For example, count 2048 on the input with scale 5.0 gives 2.5 V.
constexpr double kOlderVoltScale[7] = {2.5, 2.5, 2.5, 5.0, 5.275, 15.0, 15.0};
constexpr int kNegativeRail = 6;  // read against five times the 5 V rail
constexpr int kFiveVoltRail = 4;
constexpr double kRailFactor = 5.0;
constexpr double kSensorTempStep = 0.030517578125;  // degrees per count of a sensor
constexpr double kSensorTempZero = 23.15;
constexpr double kChipRef = 2.5;  // temperature chips: 10 mV per degree from 0.5 V
constexpr double kChipOffset = 0.5;
constexpr double kChipDegreesPerVolt = 100.0;
constexpr int kChipRawAnalog = 7;  // raw_analog slot of the second chip
// Newer layout.
constexpr double kMilliVolt = 1000.0;
constexpr double kTempUnitsPerDegree = 500.0;

constexpr uint8_t kJunctionBoxLetterT = 'T';  // older software: a JB4 behind slot 6
constexpr int kOlderJunctionType = 4;

struct LetterType {
  uint8_t letter;
  int type;
};
// A letter missing from this table gives junction box type 0.
constexpr LetterType kJunctionLetters[] = {{'V', 6}, {'T', 4}, {'S', 3}};

// The page is read through a ByteReader at the offsets of its layout. Every
// decoder reads at rising offsets only, so the reader's zeros past its end
// are exactly the bytes beyond the page.
int16_t s16(ByteReader& pg, size_t at) { return static_cast<int16_t>(pg.seek(at).be16()); }

// Reads an 8-byte board record: signed code, version, revision, number, then a big-endian 32-bit
// serial.
BoardInfo board_at(ByteReader& pg, size_t at) {
  BoardInfo b;
  b.code = static_cast<int8_t>(pg.seek(at).u8());
  b.version = pg.seek(at + 1).u8();
  b.revision = pg.seek(at + 2).u8();
  b.number = pg.seek(at + 3).u8();
  b.serial = pg.seek(at + 4).be32();
  return b;
}

int letter_type(uint8_t letter) {
  for (const LetterType& row : kJunctionLetters)
    if (row.letter == letter) return row.type;
  return 0;
}

// Chooses among three layouts by sw_version as read, not by the mapped version decode_info_page
// uses for the analog part. The word layout (5321 on) fills only the jb fields and leaves the
// junction slot untouched.
void decode_junction_box(UnitInfo& info, ByteReader& pg) {
  const size_t at = kOffJunctionBox;
  BoardInfo& slot = info.boards[kJunctionBoxSlot];
  if (info.sw_version >= kSwJunctionWords) {
    info.jb_type = s16(pg, at);
    info.jb_code = s16(pg, at + 2);
    info.jb_serial = pg.seek(at + 4).be16();
    return;
  }
  if (info.sw_version == kSwJunctionLetter) {
    const uint8_t letter = pg.seek(at).u8();
    slot.code = letter;
    slot.version = pg.seek(at + 1).u8();
    slot.revision = pg.seek(at + 2).u8();
    info.jb_code = static_cast<int8_t>(pg.seek(at + 3).u8());
    info.jb_serial = pg.seek(at + 4).be16();
    info.jb_type = letter_type(letter);
    return;
  }
  // Oldest layout: version, revision, then a 32-bit serial. The slot code becomes 'T' only when
  // the serial is nonzero, but the type is 4 either way.
  slot.version = pg.seek(at).u8();
  slot.revision = pg.seek(at + 1).u8();
  slot.serial = pg.seek(at + 2).be32();
  slot.code = slot.serial != 0 ? kJunctionBoxLetterT : 0;
  info.jb_serial = static_cast<int32_t>(slot.serial);
  info.jb_type = kOlderJunctionType;
  info.jb_code = 0;
}

bool older_voltages(int v) {
  return v < kSwJunctionLetter || (v >= kSwOlderVoltsFrom && v <= kSwOlderVoltsTo);
}

// Gives the number of board records after slot 2. For example, 5350 and 5600 give 5, while 5450
// and 5200 give 3.
int further_boards(int v) {
  const bool five =
      v >= kSwFiveBoardsFrom || (v >= kSwFiveBoardsEarlyFrom && v <= kSwFiveBoardsEarlyTo);
  return five ? 5 : 3;
}

// Takes 8 converter counts, then 4 temperature counts at offset 142, then the channel byte. Only
// volts 0..6 and temps 0..4 carry readings; the rest are set to 0.
void decode_older_analog(UnitInfo& info, ByteReader& pg, int& data_channel) {
  for (int i = 0; i < 8; ++i) info.raw_analog[i] = s16(pg, kOffAnalog + 2 * i);
  for (int i = 0; i < 4; ++i) info.raw_temp[i] = s16(pg, kOffAnalog + 16 + 2 * i);
  data_channel = pg.seek(kOffOlderChannel).u8();
  for (int i = 0; i < 7; ++i) info.volts[i] = info.raw_analog[i] * kOlderVoltScale[i] / kAdcSteps;
  // This must follow the loop, because it needs volts[4] already scaled. Here volts[6] becomes its
  // own reading minus five times volts[4].
  info.volts[kNegativeRail] -= info.volts[kFiveVoltRail] * kRailFactor;
  std::fill(info.volts + 7, info.volts + 12, 0.0);
  for (int i = 0; i < 3; ++i) info.temps[i] = info.raw_temp[i] * kSensorTempStep - kSensorTempZero;
  auto chip = [](int raw) {
    return (raw * kChipRef / kAdcSteps - kChipOffset) * kChipDegreesPerVolt;
  };
  info.temps[3] = chip(info.raw_temp[3]);
  // The second chip's count is raw_analog[7], the one analog slot the voltage loop does not scale.
  info.temps[4] = chip(info.raw_analog[kChipRawAnalog]);
  info.temps[5] = 0;
}

// Reads 12 voltage words from 126, 6 temperatures from 150, error words from 162, the channel byte
// at 194, and the further boards from 196 into slots 3 onward.
void decode_newer_analog(UnitInfo& info, ByteReader& pg, int v, int& data_channel) {
  for (int i = 0; i < 12; ++i) info.volts[i] = s16(pg, kOffAnalog + 2 * i) / kMilliVolt;
  for (int i = 0; i < 6; ++i) info.temps[i] = s16(pg, kOffNewerTemps + 2 * i) / kTempUnitsPerDegree;
  for (int i = 0; i < kErrorWords; ++i)
    info.error_words[i] = pg.seek(kOffErrorWords + 4 * i).be32();
  data_channel = pg.seek(kOffNewerChannel).u8();
  const int count = further_boards(v);
  for (int i = 0; i < count; ++i)
    info.boards[kFirstFurtherSlot + i] = board_at(pg, kOffFurtherBoards + kBoardRecordSize * i);
}

// Reads the bytes common to the info page and the IMU page: the signed version at 0, the serial at
// 2 and four single bytes at 6..9.
void decode_head(UnitInfo& info, ByteReader& pg) {
  info.sw_version = s16(pg, 0);
  info.serial = static_cast<int32_t>(pg.seek(kOffSerial).be32());
  info.type_code = pg.seek(kOffTypeCode).u8();
  info.version_letter = pg.seek(kOffTypeCode + 1).u8();
  info.kvs_variant = pg.seek(kOffTypeCode + 2).u8();
  info.variant = pg.seek(kOffTypeCode + 3).u8();
}

}  // namespace

const char* const kModeNameTexts[kModeNames] = {"Normal",  "ABNORMAL", "Calibrat",
                                                "Freerun", "Test",     "Init"};

// Monitor mode 7 lies outside the list yet has its own name; 6, negative values and any higher
// mode give "?".
const char* mode_name(int mode) {
  if (mode == kUnitModeMonitor) return "Monitor";
  return mode >= 0 && mode < kModeNames ? kModeNameTexts[mode] : "?";
}

// Bits are scanned upward, so the last set bit overrides. For example, word 0x5 gives mode 2,
// while word 0x10 returns the mode passed in because bit 4 is never tested.
int mode_from_status(uint32_t word, int mode) {
  constexpr int kModeBits = 4;
  for (int bit = 0; bit < kModeBits; ++bit)
    if (word & (1u << bit)) mode = bit;
  return mode;
}

// Resets the identity bytes, serial, build date, board and sensor slots and CPU fields only.
// Voltages, temperatures, junction fields and status words keep whatever they held.
void clear_unit_info(UnitInfo& info) {
  info.sw_version = 0;
  info.type_code = info.version_letter = info.kvs_variant = info.variant = 0;
  info.spare_byte_9 = info.sw_level = info.options = info.spare_byte_12 = 0;
  info.serial = 0;
  info.build_date = 0;
  std::fill(std::begin(info.boards), std::end(info.boards), BoardInfo{});
  std::fill(std::begin(info.sensors), std::end(info.sensors), SensorInfo{});
  info.cpu_kind = 0;
  info.cpu_name.clear();
}

// data_channel is always written, since both analog branches set it. flag_word reads as 0 for
// software below 5201.
void decode_info_page(UnitInfo& info, const uint8_t* page, size_t size, int& data_channel) {
  ByteReader pg(page, size);
  decode_head(info, pg);
  // Bytes 10..13 are read singly here. In the IMU page, options sit at 10 instead.
  info.spare_byte_9 = pg.seek(10).u8();
  info.sw_level = pg.seek(11).u8();
  info.options = pg.seek(12).u8();
  info.spare_byte_12 = pg.seek(13).u8();
  info.build_date = static_cast<int32_t>(pg.seek(kOffBuildDate).be32());
  info.unit_status_word = pg.seek(kOffStatusWord).be32();
  info.unit_time = static_cast<int32_t>(pg.seek(kOffUnitTime).be32());
  info.run_time = static_cast<int32_t>(pg.seek(kOffRunTime).be32());
  info.spare_word = pg.seek(kOffSpareWord).be32();
  info.flag_word = info.sw_version < kSwFlagWordFrom ? 0 : pg.seek(kOffFlagWord).be32();
  info.boards[0] = board_at(pg, kOffBoard1);
  info.boards[1] = board_at(pg, kOffBoard2);
  decode_junction_box(info, pg);
  for (int i = 0; i < kQueriedSensorSlots; ++i) {
    info.sensors[i].code = pg.seek(kOffSensors + kSensorRecordSize * i).be16();
    info.sensors[i].serial = pg.seek(kOffSensors + kSensorRecordSize * i + 2).be32();
  }
  const int v = info.sw_version < kSwDevelopmentBelow ? kSwDevelopmentLayout : info.sw_version;
  if (older_voltages(v))
    decode_older_analog(info, pg, data_channel);
  else
    decode_newer_analog(info, pg, v, data_channel);
}

// The short IMU page fills only the head, the identity bytes, the words and board slot 0. Sensors,
// junction box, analog values and the channel are not touched.
void decode_imu_page(UnitInfo& info, const uint8_t* page, size_t size) {
  ByteReader pg(page, size);
  decode_head(info, pg);
  info.options = pg.seek(kImuOffOptions).u8();
  info.spare_byte_12 = pg.seek(kImuOffOptions + 1).u8();
  info.build_date = static_cast<int32_t>(pg.seek(kImuOffBuildDate).be32());
  info.unit_status_word = pg.seek(kImuOffStatusWord).be32();
  info.unit_time = static_cast<int32_t>(pg.seek(kImuOffUnitTime).be32());
  info.run_time = static_cast<int32_t>(pg.seek(kImuOffRunTime).be32());
  info.spare_word = pg.seek(kImuOffSpareWord).be32();
  info.boards[0] = board_at(pg, kImuOffBoard1);
}

}  // namespace vorn
