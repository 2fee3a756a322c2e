// The unit type, sensor and board tables and the default configuration file
// names, in the order the tool has always shown them, and their lookups.
// Lookups scan in table order and stop at a table's closing row.
#include "session/unit_tables.h"

#include <cstdio>
#include <cstring>

namespace vorn {

namespace {

// Unit type names end in at most two blanks ("MRU TA  "), so three removals strip them fully; any
// longer run of blanks would keep its remainder.
constexpr int kTrailingBlanksCut = 3;  // names keep at most this much padding
// Indexes from kDefaultConfigFirst to kDefaultConfigLast are looked up as given; any other index
// is replaced by kDefaultConfigFallback, so index 5 answers the file of index 16, "def16-v.cfu".
constexpr int kDefaultConfigFirst = 11;
constexpr int kDefaultConfigLast = 51;

// The name with up to three trailing blanks removed.
std::string trimmed_name(const char* name) {
  // Only the end is trimmed and the loop stops at the first non-blank, so inner blanks stay: "MRU
  // TH  " becomes "MRU TH", and an all-blank name of eight characters keeps five blanks.
  std::string s = name;
  for (int n = 0; n < kTrailingBlanksCut && !s.empty() && s.back() == ' '; ++n) s.pop_back();
  return s;
}

// Matches on code alone and answers the first row, the variant-0 row for every code in the table,
// since each family's rows stand together; for code 15 that is "MRU TH  " with letter 'v'. Code 0
// is never found, because the closing row ends the scan.
const UnitType* first_row_of(int code) {
  for (const UnitType* row = kUnitTypes; row->code != 0; ++row)
    if (row->code == code) return row;
  return nullptr;
}

// Index of the row with code and variant, or -1.
int row_index(int code, int variant) {
  // Code and variant must both match; (15, 3) is found at index 28. The scan stops at the closing
  // row, so (0, 0) answers -1 rather than that row's index.
  for (int i = 0; kUnitTypes[i].code != 0; ++i)
    if (kUnitTypes[i].code == code && kUnitTypes[i].variant == variant) return i;
  return -1;
}

// The first row with the code wins; code 1 is the first row, "no sensor", and code 0 is never
// matched, so it falls to the callers' unknown case.
const SensorType* sensor_row(int code) {
  for (const SensorType* row = kSensorTypes; row->code != 0; ++row)
    if (row->code == code) return row;
  return nullptr;
}

}  // namespace

// code, variant, name, letter, family, rate sensors, hw_class, accelerometers
const UnitType kUnitTypes[kUnitTypeRows + 1] = {
    {11, 0, "MRU TA  ", 'v', 1, {200, 200, 1}, 1, {550, 550, 1}},
    {11, 1, "MRU TA  ", 'v', 1, {8, 8, 1}, 1, {550, 550, 1}},
    {11, 2, "MRU TA  ", 'v', 1, {21, 21, 1}, 1, {550, 550, 1}},
    {11, 3, "MRU TA  ", 'v', 1, {21, 21, 1}, 1, {551, 551, 1}},
    {12, 0, "MRU TB  ", 'v', 1, {200, 200, 1}, 1, {905, 905, 1}},
    {12, 1, "MRU TB  ", 'v', 1, {210, 210, 1}, 1, {5130, 5130, 1}},
    {12, 2, "MRU TB  ", 'v', 1, {210, 210, 1}, 1, {5116, 5116, 1}},
    {13, 0, "MRU TC  ", 'v', 1, {200, 200, 200}, 1, {400, 400, 206}},
    {13, 1, "MRU TC  ", 'v', 1, {8, 8, 8}, 1, {400, 400, 206}},
    {13, 2, "MRU TC  ", 'v', 1, {8, 8, 8}, 1, {400, 400, 113}},
    {13, 3, "MRU TC  ", 'v', 1, {21, 21, 21}, 2, {4003, 4003, 4006}},
    {13, 4, "MRU TC  ", 'v', 1, {21, 21, 21}, 2, {4008, 4008, 4006}},
    {18, 0, "MRU TD  ", 'v', 1, {210, 210, 210}, 1, {5130, 5130, 5205}},
    {18, 1, "MRU TD  ", 'v', 1, {210, 210, 210}, 1, {5116, 5116, 5205}},
    {14, 0, "MRU TE  ", 'v', 1, {15, 15, 15}, 1, {550, 550, 550}},
    {14, 2, "MRU TE  ", 'v', 1, {21, 21, 21}, 2, {551, 551, 551}},
    {16, 0, "MRU TF  ", 'v', 1, {15, 15, 15}, 1, {550, 550, 550}},
    {16, 1, "MRU TF  ", 'v', 1, {8, 8, 8}, 1, {550, 550, 550}},
    {16, 2, "MRU TF  ", 'v', 1, {5, 5, 5}, 1, {550, 550, 550}},
    {16, 3, "MRU TF  ", 'v', 1, {5, 5, 5}, 1, {710, 710, 710}},
    {16, 4, "MRU TF  ", 'v', 1, {31, 31, 31}, 2, {551, 551, 551}},
    {16, 5, "MRU TF  ", 'v', 1, {131, 131, 131}, 2, {551, 551, 551}},
    {17, 0, "MRU TG  ", 'v', 1, {15, 15, 15}, 1, {550, 550, 550}},
    {17, 1, "MRU TG  ", 'v', 1, {8, 8, 8}, 1, {550, 550, 550}},
    {17, 2, "MRU TG  ", 'v', 1, {21, 21, 21}, 2, {551, 551, 551}},
    {15, 0, "MRU TH  ", 'v', 1, {15, 15, 15}, 1, {750, 750, 750}},
    {15, 1, "MRU TH  ", 'w', 1, {5, 5, 5}, 2, {750, 750, 750}},
    {15, 2, "MRU TH  ", 'w', 1, {5, 5, 5}, 2, {710, 710, 710}},
    {15, 3, "MRU TH  ", 'w', 1, {31, 31, 31}, 2, {750, 750, 750}},
    {15, 4, "MRU TH  ", 'w', 1, {31, 31, 31}, 2, {751, 751, 751}},
    {15, 5, "MRU TH  ", 'w', 1, {131, 131, 131}, 2, {751, 751, 751}},
    {19, 0, "MRU TJ  ", 'b', 1, {21, 21, 21}, 2, {551, 551, 551}},
    {20, 0, "KVS TK  ", 'b', 1, {31, 31, 31}, 3, {4001, 4001, 4001}},
    {40, 0, "KVS TL  ", 'b', 1, {41, 41, 41}, 4, {751, 751, 751}},
    {33, 0, "oMRU NA ", 'a', 2, {210, 210, 210}, 1, {5130, 5130, 6303}},
    {33, 1, "oMRU NA ", 'a', 2, {210, 210, 210}, 1, {5116, 5116, 6303}},
    {34, 0, "oMRU NB ", 'a', 2, {21, 21, 21}, 1, {4003, 4003, 4006}},
    {34, 1, "oMRU NB ", 'a', 2, {21, 21, 21}, 1, {4008, 4008, 4006}},
    {38, 0, "oMRU NC ", 'a', 2, {31, 31, 31}, 1, {4008, 4008, 4008}},
    {35, 0, "oMRU ND ", 'a', 2, {21, 21, 21}, 1, {4001, 4001, 4001}},
    {36, 0, "oMRU NE ", 'a', 2, {31, 31, 31}, 2, {4001, 4001, 4001}},
    {37, 0, "oKVS NF ", 'a', 2, {31, 31, 31}, 3, {4001, 4001, 4001}},
    {43, 0, "oKVS NG ", 'a', 2, {41, 41, 41}, 4, {4001, 4001, 4001}},
    {29, 0, "KVS PA  ", 'v', 3, {144, 145, 146}, 3, {6105, 6105, 6105}},
    {27, 0, "KVS PB  ", 'v', 3, {135, 136, 137}, 3, {551, 551, 551}},
    {27, 1, "KVS PB  ", 'v', 3, {135, 136, 137}, 3, {711, 711, 711}},
    {25, 0, "KVS PC  ", 'v', 3, {132, 133, 134}, 3, {751, 751, 751}},
    {26, 0, "KVS PD  ", 'v', 3, {138, 133, 140}, 4, {2001, 2001, 2001}},
    {28, 0, "KVS PE  ", 'v', 3, {141, 142, 143}, 4, {2001, 2001, 2001}},
    {24, 0, "KVS PF  ", 'a', 3, {144, 145, 31}, 3, {6105, 6105, 6105}},
    {61, 0, "MRU QA  ", 'h', 4, {161, 161, 161}, 2, {4001, 4001, 4001}},
    {62, 0, "KVS QA  ", 'h', 4, {161, 161, 161}, 3, {4001, 4001, 4001}},
    {63, 0, "KVS QB  ", 'h', 4, {162, 162, 162}, 4, {4001, 4001, 4001}},
    {0, 0, "        ", ' ', 0, {1, 1, 1}, 0, {1, 1, 1}},
};

// sensor_kind answers only the third field, so rows that share a name, such as codes 650 and 710
// ("AI-Q-710"), can still be told apart by code alone.
const SensorType kSensorTypes[kSensorTypeRows + 1] = {
    {1, "no sensor        ", kSensorNone},
    {132, "GG1320 L         ", kSensorRingLaser},
    {133, "GG1320 M         ", kSensorRingLaser},
    {134, "GG1320 H         ", kSensorRingLaser},
    {135, "GG1320A L        ", kSensorRingLaser},
    {136, "GG1320A M        ", kSensorRingLaser},
    {137, "GG1320A H        ", kSensorRingLaser},
    {138, "GG1320B L        ", kSensorRingLaser},
    {139, "GG1320B M        ", kSensorRingLaser},
    {140, "GG1320B H        ", kSensorRingLaser},
    {141, "GG1320C L        ", kSensorRingLaser},
    {142, "GG1320C M        ", kSensorRingLaser},
    {143, "GG1320C H        ", kSensorRingLaser},
    {144, "GG1320D L        ", kSensorRingLaser},
    {145, "GG1320D M        ", kSensorRingLaser},
    {146, "GG1320D H        ", kSensorRingLaser},
    {240, "MRG rate         ", kSensorRateReadout},
    {246, "LTM rate         ", kSensorRateReadout},
    {200, "CRG_20           ", kSensorDirectRate},
    {210, "CRM_x00          ", kSensorLtmRate},
    {5, "MRG 005          ", kSensorMrgRate},
    {8, "MRG 008          ", kSensorMrgRate},
    {15, "MRG 015          ", kSensorMrgRate},
    {30, "MRG 030          ", kSensorMrgRate},
    {52, "MRG 052          ", kSensorMrgRate},
    {53, "MRG 053          ", kSensorMrgRate},
    {20, "mMRG 20          ", kSensorMrgRate},
    {21, "mMRG02           ", kSensorMrgRate},
    {31, "mMRG03           ", kSensorMrgRate},
    {41, "mMRG04           ", kSensorMrgRate},
    {22, "mMRG02?          ", kSensorMrgRate},
    {131, "mMRG103          ", kSensorMrgRate},
    {550, "Sunstrand QA 550 ", kSensorAnalogAcce},
    {650, "AI-Q-710         ", kSensorAnalogAcce},
    {750, "Sunstrand QA 750 ", kSensorAnalogAcce},
    {710, "AI-Q-710         ", kSensorAnalogAcce},
    {900, "Colibrys 9002    ", kSensorAnalogAcce},
    {905, "Colibrys 9005    ", kSensorAnalogAcce},
    {206, "Colibrys 2006    ", kSensorAnalogAcce},
    {115, "ASIA05           ", kSensorAnalogAcce},
    {113, "ASIA03           ", kSensorAnalogAcce},
    {400, "Gladiator A40    ", kSensorAnalogAcce},
    {247, "LTM acce         ", kSensorAcceReadout},
    {245, "MRG acce         ", kSensorAcceReadout},
    {777, "Auto Digital acc ", kSensorAcceReadout},
    {551, "QA 550 Digi      ", kSensorDigitalAcce},
    {651, "QA 650 Digi      ", kSensorDigitalAcce},
    {751, "QA 750 Digi      ", kSensorDigitalAcce},
    {2001, "QA 2000 Digi     ", kSensorDigitalAcce},
    {711, "AIQ710 Digi      ", kSensorDigitalAcce},
    {6305, "SI 1005 ASID     ", kSensorDigitalAcce},
    {6303, "SI 1003 ASID     ", kSensorDigitalAcce},
    {6102, "MS 1002 ASID     ", kSensorDigitalAcce},
    {6105, "MS 1005 ASID     ", kSensorDigitalAcce},
    {9002, "MS 9002 Digi     ", kSensorDigitalAcce},
    {9005, "MS 9005 Digi     ", kSensorDigitalAcce},
    {3202, "VS 1002 Digi     ", kSensorDigitalAcce},
    {3205, "VS 1005 Digi     ", kSensorDigitalAcce},
    {3102, "MS 1002 Digi     ", kSensorDigitalAcce},
    {3105, "MS 1005 Digi     ", kSensorDigitalAcce},
    {3110, "MS 1010 Digi     ", kSensorDigitalAcce},
    {3130, "MS 1030 Digi     ", kSensorDigitalAcce},
    {5202, "VS 1002 LTM      ", kSensorLtmAcce},
    {5205, "VS 1005 LTM      ", kSensorLtmAcce},
    {5102, "MS 1002 LTM      ", kSensorLtmAcce},
    {5105, "MS 1005 LTM      ", kSensorLtmAcce},
    {5116, "MS 1016 LTM      ", kSensorLtmAcce},
    {5130, "MS 1030 LTM      ", kSensorLtmAcce},
    {5303, "SI 1003 LTM      ", kSensorLtmAcce},
    {5305, "SI 1005 LTM      ", kSensorLtmAcce},
    {4000, "no acce mrg      ", kSensorMrgAcce},
    {4001, "m_MS1002         ", kSensorMrgAcce},
    {4002, "MS 1005 mrg      ", kSensorMrgAcce},
    {4008, "MS 1016 mrg      ", kSensorMrgAcce},
    {4003, "MS 1030 mrg      ", kSensorMrgAcce},
    {4004, "VS 1005 mrg      ", kSensorMrgAcce},
    {4005, "SI 1005 mrg      ", kSensorMrgAcce},
    {4006, "SI 1003 mrg      ", kSensorMrgAcce},
    {0, "                 ", kSensorNone},
};

// Codes are in no numeric order; board_name stops at the first row whose code is 0 or below, so
// the "None" row both ends the scan and names every unknown board.
const BoardType kBoardTypes[kBoardTypeRows] = {
    {"SID ", 97}, {"SIB ", 98}, {"SC7 ", 99}, {"MJV ", 96},  {"PWR ", 42}, {"I_O ", 43},
    {"A2DR", 46}, {"A2DM", 45}, {"ARG ", 51}, {"DRG ", 50},  {"SNS ", 49}, {"MB1 ", 44},
    {"CPU ", 41}, {"AUX ", 1},  {"MPW ", 66}, {"SINT", 67},  {"ADG ", 86}, {"ADZ ", 82},
    {"SCOZ", 83}, {"MBZ ", 84}, {"MBG ", 85}, {"PW2 ", 88},  {"SC8 ", 95}, {"SC9 ", 94},
    {"SP9 ", 93}, {"LTM1", 91}, {"LTM2", 92}, {"JB4 ", 64},  {"ZE6M", 70}, {"ZE6K", 71},
    {"JB7M", 72}, {"JB7K", 73}, {"DERU", 80}, {"MSID", 101}, {"None", 0},
};

// Indexes 4 to 7 all read "SB4000 "; these are the texts of the choice list, padded to their
// column.
const char* const kKvsVariantChoices[kKvsVariantCount] = {
    "STD  ", "OEM    ", "Compass", "SB50   ", "SB4000 ", "SB4000 ", "SB4000 ", "SB4000 "};
// Same order as the choice texts, without padding; variant 0 gives an empty report text where the
// choice list shows "STD  ".
const char* const kKvsVariantReport[kKvsVariantCount] = {"",       "OEM",    "Compass", "SB50",
                                                         "SB4000", "SB4000", "SB4000",  "SB4000"};

namespace {

// Index 0..51; names not listed are empty.
struct DefaultConfigRow {
  // The index a caller passes to default_config_file, compared exactly.
  int index;
  // File name only, with no directory.
  const char* file;
};
// Indexes in 11..51 with no row here (26, 28 to 42, 49 to 51) answer an empty name; 46, 47 and 48
// share "def14-v-dp.cfu".
constexpr DefaultConfigRow kDefaultConfigs[] = {
    {11, "def11-v.cfu"},    {12, "def12-v.cfu"},    {13, "def13-v.cfu"},    {14, "def14-v.cfu"},
    {15, "def15-v.cfu"},    {16, "def16-v.cfu"},    {17, "def17-v.cfu"},    {18, "def18-v.cfu"},
    {19, "def19-v.cfu"},    {20, "def20-v.cfu"},    {21, "def21-v.cfu"},    {22, "def22-v.cfu"},
    {23, "def23-v.cfu"},    {24, "def24-v.cfu"},    {25, "def25-v.cfu"},    {27, "def27-v.cfu"},
    {43, "def11-v-dp.cfu"}, {44, "def12-v-dp.cfu"}, {45, "def13-v-dp.cfu"}, {46, "def14-v-dp.cfu"},
    {47, "def14-v-dp.cfu"}, {48, "def14-v-dp.cfu"},
};

}  // namespace

// An unknown pair answers 0, the same as the real first row (11, 0), so a caller that must tell
// them apart asks unit_type_known as well.
int unit_type_find(int code, int variant) {
  int i = row_index(code, variant);
  return i < 0 ? 0 : i;
}

bool unit_type_known(int code, int variant) { return row_index(code, variant) >= 0; }

// The letter is the caller's, not the row's: code 15 with 'w' gives "MRU TH.w" although the first
// row for 15 holds 'v'. The variant plays no part.
std::string unit_type_label(int code, char version_letter) {
  const UnitType* row = first_row_of(code);
  if (!row) return "?";
  return trimmed_name(row->name) + "." + version_letter;
}

// For (15, 3, 'w') the text "15 3 MRU TH  " is trimmed to "15 3 MRU TH" and becomes "15 3 MRU
// TH.w". Every table code has two digits and every name eight characters, so a matched row's text
// stays far below 32 bytes.
std::string unit_type_ident(int code, int variant, char version_letter) {
  int i = row_index(code, variant);
  if (i < 0) return "?";
  char text[32];
  snprintf(text, sizeof text, "%02d %1d %s", code, variant, kUnitTypes[i].name);
  return trimmed_name(text) + "." + version_letter;
}

// The upper bound leaves out the closing row at index kUnitTypeRows; index 28 gives "MRU TH 3".
std::string unit_type_choice_label(int index) {
  if (index < 0 || index >= kUnitTypeRows) return "?";
  const UnitType& row = kUnitTypes[index];
  return trimmed_name(row.name) + " " + std::to_string(row.variant);
}

// Takes the word after the first run of blanks: "oMRU NA " gives "NA" and "KVS TK  " gives "TK". A
// name with no blank, or with only blanks after its first word, answers "?".
std::string unit_type_model(int code) {
  const UnitType* row = first_row_of(code);
  if (!row) return "?";
  const char* name = row->name;
  const char* gap = std::strchr(name, ' ');
  if (!gap) return "?";
  while (*gap == ' ') ++gap;
  size_t len = std::strcspn(gap, " ");
  return len == 0 ? "?" : std::string(gap, len);
}

// The name comes back untrimmed at its full seventeen characters, so fixed-width columns stay
// aligned; an unknown code gets the padded "no sensor" text of the first row.
std::string sensor_name(int code) {
  const SensorType* row = sensor_row(code);
  return row ? row->name : kSensorTypes[0].name;
}

// kSensorNone is also the kind of the "no sensor" row, so code 1 and an unknown code give the same
// answer.
int sensor_kind(int code) {
  const SensorType* row = sensor_row(code);
  return row ? row->kind : kSensorNone;
}

// Each row before "None" has a positive code, so a matching code returns its own padded name ("SC8
// " for 95), and every other code, including 0 and negative codes, reaches the "None" row at index
// 34.
std::string board_name(int code) {
  for (int i = 0; i < kBoardScanLimit && i < kBoardTypeRows; ++i) {
    const BoardType& row = kBoardTypes[i];
    if (row.code <= 0 || row.code == code) return row.name;
  }
  // Reached only if no row with a code of 0 or below lies within the scan; with this table the
  // loop always returns before it.
  return kBoardTypes[kBoardTypeRows - 1].name;
}

std::string default_config_file(int index) {
  // An index inside the range is kept even when it has no row, so 26 gives an empty name while 52
  // falls back to index 16.
  if (index < kDefaultConfigFirst || index > kDefaultConfigLast) index = kDefaultConfigFallback;
  for (const DefaultConfigRow& row : kDefaultConfigs)
    if (row.index == index) return row.file;
  // Empty means no default file; it is not an error text.
  return "";
}

std::string kvs_variant_choice(int variant) {
  // Masking with kKvsVariantCount - 1 wraps any value into 0..7 because the count is a power of
  // two: 9 gives index 1, "OEM    ", and -1 gives index 7.
  return kKvsVariantChoices[variant & (kKvsVariantCount - 1)];
}

std::string kvs_variant_report(int variant) {
  // The same wrap as the choice text, so the report text and the choice text always name the same
  // variant.
  return kKvsVariantReport[variant & (kKvsVariantCount - 1)];
}

}  // namespace vorn
