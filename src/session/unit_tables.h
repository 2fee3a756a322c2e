// The constant tables that name what a unit reports by number: unit types
// (with their sensors and hardware class), sensors, boards, the default
// configuration file per type and the KVS variant names, with their lookups.
//
// The tables are read-only data in a fixed order (the order of the type
// choice list; each family's rows stand together). Every lookup is a linear
// scan in table order and answers its texts by value.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct UnitType {
  uint16_t code;           // as the unit reports it; 0 ends the table
  uint16_t variant;        // code and variant together name one row
  const char* name;        // eight characters, blank-padded
  char version_letter;     // given to a new unit of this row
  uint16_t family;         // 1 MRU line, 2 OrvaMRU line, 3 KVS line, 4 no serial range
  int32_t rate_sensor[3];  // roll, pitch, yaw; 1 means none
  uint8_t hw_class;        // 1..4
  int32_t acce_sensor[3];  // roll, pitch, yaw; 1 means none
};

// How a sensor is read out.
enum SensorKind : int32_t {
  kSensorNone = -1,
  kSensorRingLaser = 1,
  kSensorMrgRate = 2,
  kSensorLtmRate = 3,
  kSensorDirectRate = 4,
  kSensorRateReadout = 9,
  kSensorAnalogAcce = 11,
  kSensorDigitalAcce = 12,
  kSensorLtmAcce = 13,
  kSensorMrgAcce = 14,
  kSensorAcceReadout = 19,
};

struct SensorType {
  uint16_t code;     // 0 ends the table
  const char* name;  // seventeen characters, blank-padded
  int32_t kind;      // SensorKind
};

struct BoardType {
  const char* name;  // four characters, blank-padded
  int32_t code;      // 0 ends the table
};

constexpr int kUnitTypeRows = 53;
constexpr int kSensorTypeRows = 78;
constexpr int kBoardTypeRows = 35;  // with the closing "None" row
constexpr int kSensorNameWidth = 17;
constexpr int kBoardScanLimit = 40;  // board_name never looks further
constexpr int kDefaultConfigFallback = 16;
constexpr int kKvsVariantCount = 8;

// Each table ends with a row of code 0 after the counted rows.
extern const UnitType kUnitTypes[kUnitTypeRows + 1];
extern const SensorType kSensorTypes[kSensorTypeRows + 1];
extern const BoardType kBoardTypes[kBoardTypeRows];
extern const char* const kKvsVariantChoices[kKvsVariantCount];
extern const char* const kKvsVariantReport[kKvsVariantCount];

// Index of the row with this code and variant; 0 (the first row) when none.
int unit_type_find(int code, int variant);
// 1 when some row has this code and variant.
bool unit_type_known(int code, int variant);
// "MRU TH.w": the first row's name for the code, trailing blanks cut, "." and
// the letter; "?" for an unknown code.
std::string unit_type_label(int code, char version_letter);
// "15 3 MRU TH.w" for code, variant and letter; "?" when no row matches.
std::string unit_type_ident(int code, int variant, char version_letter);
// "MRU TH 3": the name of the row at index and its variant ("?" outside).
std::string unit_type_choice_label(int index);
// The second word of the first row's name for the code ("TH"); "?" when
// there is no row or only one word.
std::string unit_type_model(int code);
// The 17-character sensor name; the no-sensor text for an unknown code.
std::string sensor_name(int code);
// The sensor's kind; kSensorNone for an unknown code.
int sensor_kind(int code);
// The four-character board name; "None" for an unknown code.
std::string board_name(int code);
// The default configuration file of a type index (index 16's for indexes
// outside 11..51); may be empty.
std::string default_config_file(int index);
// The variant names of the choice list and of reports; index taken modulo 8.
std::string kvs_variant_choice(int variant);
std::string kvs_variant_report(int variant);

}  // namespace vorn
