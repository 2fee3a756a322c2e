// The variable catalogue's constant tables and its builder (see catalogue.h).
#include "livedata/catalogue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vorn {
namespace {

// A variable's name as the unit documents it; a trailing "[tag]" is the unit
// tag that the stored name right-aligns to the 18th column.
struct NamedVar {
  // The variable number. catalogue_init uses it unchecked as an index into both the entries and
  // the named marks, so it must lie in 0..kCatalogueSize-1. A second row with the same number
  // would overwrite the first row's name.
  int16_t number;
  // The name as the unit documents it. store_name splits it at the first " [" and cuts each part
  // to 18 characters.
  const char* text;
};

// The 360 named variables; every other number is a placeholder " -nnn -".
constexpr NamedVar kNames[] = {
    {0, "Off"},
    {1, "AngRate_R"},
    {2, "AngRate_P"},
    {3, "AngRate_Y"},
    {7, "AngRate_F"},
    {8, "AngRate_S"},
    {9, "AngRate_D"},
    {11, "AccM_Rf [m/ss]"},
    {12, "AccM_Pf [m/ss]"},
    {13, "AccM_Yf [m/ss]"},
    {21, "IncAng_x"},
    {22, "IncAng_y"},
    {23, "IncAng_z"},
    {24, "IncVel_x [m/s]"},
    {25, "IncVel_y [m/s]"},
    {26, "IncVel_z [m/s]"},
    {31,
     "SysTemp0 [\xF8"
     "C]"},
    {32,
     "SysTemp1 [\xF8"
     "C]"},
    {33,
     "SysTemp2 [\xF8"
     "C]"},
    {34, "IncAng_R"},
    {35, "IncAng_P"},
    {36, "IncAng_Y"},
    {37, "IncVel_R [m/s]"},
    {38, "IncVel_P [m/s]"},
    {39, "IncVel_Y [m/s]"},
    {40, "C_bg_0"},
    {41, "C_bg_1"},
    {42, "C_bg_2"},
    {43, "C_bg_3"},
    {44, "C_bg_4"},
    {45, "C_bg_5"},
    {46, "C_bg_6"},
    {47, "C_bg_7"},
    {48, "C_bg_8"},
    {49, "Attitude_Q_0"},
    {50, "Attitude_Q_1"},
    {51, "Attitude_Q_2"},
    {52, "Attitude_Q_3"},
    {56, "Rollgeo [ang]"},
    {57, "W_bg_sum_R"},
    {58, "W_bg_sum_P"},
    {59, "W_bg_sum_Y"},
    {60, "AngAcc_R"},
    {61, "AngAcc_P"},
    {62, "AngAcc_Y"},
    {63, "Roll [ang]"},
    {64, "Pitch [ang]"},
    {65, "Yaw [ang]"},
    {66, "RollHippy [-1..1]"},
    {67, "PitchHippy [-1..1]"},
    {68, "Heading [ang]"},
    {69, "Tilt [ang]"},
    {70, "MsgIndex"},
    {71, "TimeSyncOffs"},
    {72, "SyncInfo"},
    {80, "AngAcc_RelH_R"},
    {81, "AngAcc_RelH_P"},
    {82, "AngAcc_RelH_Y"},
    {83, "AngRate_RelH_R"},
    {84, "AngRate_RelH_P"},
    {85, "AngRate_RelH_Y"},
    {90, "Heave,integr"},
    {91, "H_vel,integr"},
    {92, "H_stat,integr"},
    {97, "A_bg_sum_R"},
    {98, "A_bg_sum_P"},
    {99, "A_bg_sum_Y"},
    {120, "C_bh_0"},
    {121, "C_bh_1"},
    {122, "C_bh_2"},
    {123, "C_bh_3"},
    {124, "C_bh_4"},
    {125, "C_bh_5"},
    {126, "C_bh_6"},
    {127, "C_bh_7"},
    {128, "C_bh_8"},
    {129, "AutomaticPeriode"},
    {150,
     "R_Temp_x [\xF8"
     "C]"},
    {151,
     "R_Temp_y [\xF8"
     "C]"},
    {152,
     "R_Temp_z [\xF8"
     "C]"},
    {153,
     "A_Temp_x [\xF8"
     "C]"},
    {154,
     "A_Temp_y [\xF8"
     "C]"},
    {155,
     "A_Temp_z [\xF8"
     "C]"},
    {156, "R_Drive_x"},
    {157, "R_Drive_y"},
    {158, "R_Drive_z"},
    {159, "HeavePeriode"},
    {160, "ExtSpeed"},
    {161, "ExtSpeedUser"},
    {162, "ExtHeadUser"},
    {163, "ExtYaw"},
    {164, "Env0"},
    {165, "Env1"},
    {166, "Env2"},
    {167, "SmpTime ms [long]"},
    {168, "Time_sec [long]"},
    {169, "Time_nano [long]"},
    {170, "XinTrans"},
    {171, "AinTrans"},
    {172, "EnvIx"},
    {173, "Status"},
    {174, "Time_sec [long]"},
    {175, "Time_nano [long]"},
    {176, "SampleTime [ms]"},
    {177, "CpuLoad"},
    {178, "Unit ID"},
    {179, "Frac_01ms"},
    {180, "ExtAccForward"},
    {181, "ExtAccStarboard"},
    {182, "ExtAcceBias"},
    {183, "ExtSwaySpeed"},
    {184, "ExtCourse"},
    {185, "ExtCourseUser"},
    {186, "ExtLatitude"},
    {187, "ExtLongitude"},
    {188, "DateTime.s"},
    {189, "DateTime.n"},
    {190, "DateDbl"},
    {200, "AccMru_F"},
    {201, "AccMru_S"},
    {202, "AccMru_D"},
    {203, "AccMru_Ff"},
    {204, "AccMru_Sf"},
    {205, "AccMru_Df"},
    {206, "AccMru_N"},
    {207, "AccMru_E"},
    {208, "AccMru_D"},
    {209, "AccMru_Nf"},
    {210, "AccMru_Ef"},
    {211, "AccMru_Df"},
    {212, "VelMru_F"},
    {213, "VelMru_S"},
    {214, "VelMru_D"},
    {218, "VelMru_N"},
    {219, "VelMru_E"},
    {220, "VelMru_D"},
    {224, "PosMru_F"},
    {225, "PosMru_S"},
    {226, "PosMru_D"},
    {230, "PosMru_N"},
    {231, "PosMru_E"},
    {232, "PosMru_D"},
    {234, "dSurgeMru"},
    {235, "dSwayMru"},
    {236, "dHeaveMru"},
    {237, "dHeaveTime"},
    {238, "AccMru_R"},
    {239, "AccMru_P"},
    {240, "AccMru_Y"},
    {241, "AccMru_Rf"},
    {242, "AccMru_Pf"},
    {243, "AccMru_Yf"},
    {244, "VelMru_R"},
    {245, "VelMru_P"},
    {246, "VelMru_Y"},
    {247, "PosMru_R"},
    {248, "PosMru_P"},
    {249, "PosMru_Y"},
    {250, "AccCG_F"},
    {251, "AccCG_S"},
    {252, "AccCG_D"},
    {253, "AccCG_Ff"},
    {254, "AccCG_Sf"},
    {255, "AccCG_Df"},
    {256, "AccCG_N"},
    {257, "AccCG_E"},
    {258, "AccCG_D"},
    {259, "AccCG_Nf"},
    {260, "AccCG_Ef"},
    {261, "AccCG_Df"},
    {262, "VelCG_F"},
    {263, "VelCG_S"},
    {264, "VelCG_D"},
    {268, "VelCG_N"},
    {269, "VelCG_E"},
    {270, "VelCG_D"},
    {274, "PosCG_F"},
    {275, "PosCG_S"},
    {276, "PosCG_D"},
    {280, "PosCG_N"},
    {281, "PosCG_E"},
    {282, "PosCG_D"},
    {286, "dHeaveCG"},
    {287, "dHeaveCGTime"},
    {300, "AccMP1_F"},
    {301, "AccMP1_S"},
    {302, "AccMP1_D"},
    {303, "AccMP1_Ff"},
    {304, "AccMP1_Sf"},
    {305, "AccMP1_Df"},
    {306, "AccMP1_N"},
    {307, "AccMP1_E"},
    {308, "AccMP1_D"},
    {309, "AccMP1_Nf"},
    {310, "AccMP1_Ef"},
    {311, "AccMP1_Df"},
    {312, "VelMP1_F"},
    {313, "VelMP1_S"},
    {314, "VelMP1_D"},
    {315, "VelMP1_Fr"},
    {316, "VelMP1_Sr"},
    {317, "VelMP1_Dr"},
    {318, "VelMP1_N"},
    {319, "VelMP1_E"},
    {320, "VelMP1_D"},
    {321, "VelMP1_Nr"},
    {322, "VelMP1_Er"},
    {323, "VelMP1_Dr"},
    {324, "PosMP1_F"},
    {325, "PosMP1_S"},
    {326, "PosMP1_D"},
    {327, "PosMP1_Fr"},
    {328, "PosMP1_Sr"},
    {329, "PosMP1_Dr"},
    {330, "PosMP1_N"},
    {331, "PosMP1_E"},
    {332, "PosMP1_D"},
    {333, "PosMP1_Nr"},
    {334, "PosMP1_Er"},
    {335, "PosMP1_Dr"},
    {336, "dHeaveMP1"},
    {337, "dHeaveMP1Time"},
    {350, "AccMP2_F"},
    {351, "AccMP2_S"},
    {352, "AccMP2_D"},
    {353, "AccMP2_Ff"},
    {354, "AccMP2_Sf"},
    {355, "AccMP2_Df"},
    {356, "AccMP2_N"},
    {357, "AccMP2_E"},
    {358, "AccMP2_D"},
    {359, "AccMP2_Nf"},
    {360, "AccMP2_Ef"},
    {361, "AccMP2_Df"},
    {362, "VelMP2_F"},
    {363, "VelMP2_S"},
    {364, "VelMP2_D"},
    {365, "VelMP2_Fr"},
    {366, "VelMP2_Sr"},
    {367, "VelMP2_Dr"},
    {368, "VelMP2_N"},
    {369, "VelMP2_E"},
    {370, "VelMP2_D"},
    {371, "VelMP2_Nr"},
    {372, "VelMP2_Er"},
    {373, "VelMP2_Dr"},
    {374, "PosMP2_F"},
    {375, "PosMP2_S"},
    {376, "PosMP2_D"},
    {377, "PosMP2_Fr"},
    {378, "PosMP2_Sr"},
    {379, "PosMP2_Dr"},
    {380, "PosMP2_N"},
    {381, "PosMP2_E"},
    {382, "PosMP2_D"},
    {383, "PosMP2_Nr"},
    {384, "PosMP2_Er"},
    {385, "PosMP2_Dr"},
    {386, "dHeaveMP2"},
    {387, "dHeaveMP2Time"},
    {400, "MrgXTest_0"},
    {401, "AngRate_R_Hr"},
    {402, "AngRate_P_Hr"},
    {403, "AngRate_Y_Hr"},
    {404, "Sum_I_X"},
    {405, "Sum_Q_X"},
    {406, "Sum_I_Y"},
    {407, "Sum_Q_Y"},
    {408, "Sum_I_Z"},
    {409, "Sum_Q_Z"},
    {410, "logvar0"},
    {411, "logvar1"},
    {412, "logvar2"},
    {413, "logvar3"},
    {414, "logvar4"},
    {415, "logvar5"},
    {416, "logvar6"},
    {417, "logvar7"},
    {418, "logvar8"},
    {419, "logvar9"},
    {420, "Peek_0"},
    {421, "Peek_1"},
    {422, "Peek_2"},
    {423, "Peek_3"},
    {424, "Peek_4"},
    {425, "Peek_5"},
    {426, "Peek_6"},
    {427, "Peek_7"},
    {428, "Peek_8"},
    {429, "Peek_9"},
    {430, "Peek_10"},
    {431, "Peek_11"},
    {432, "Peek_12"},
    {433, "Peek_13"},
    {434, "Peek_14"},
    {435, "Peek_15"},
    {436, "Peek_16"},
    {437, "Peek_17"},
    {438, "Peek_18"},
    {439, "Peek_19"},
    {440, "Peek_20"},
    {441, "Peek_21"},
    {442, "Peek_22"},
    {443, "Peek_23"},
    {444, "Peek_24"},
    {445, "Peek_25"},
    {446, "Peek_26"},
    {447, "Peek_27"},
    {448, "Peek_28"},
    {449, "Peek_29"},
    {450, "TestDbl_0"},
    {451, "TestDbl_1"},
    {452, "TestDbl_2"},
    {453, "TestDbl_3"},
    {454, "TestDbl_4"},
    {455, "TestDbl_5"},
    {456, "TestDbl_6"},
    {457, "TestDbl_7"},
    {458, "TestDbl_8"},
    {459, "TestDbl_9"},
    {460, "TestDbl_10"},
    {461, "TestDbl_11"},
    {462, "TestDbl_12"},
    {463, "TestDbl_13"},
    {464, "TestDbl_14"},
    {465, "TestDbl_15"},
    {466, "TestDbl_16"},
    {467, "TestDbl_17"},
    {468, "TestDbl_18"},
    {469, "TestDbl_19"},
    {470, "TestDbl_20"},
    {471, "TestDbl_21"},
    {472, "TestDbl_22"},
    {473, "TestDbl_23"},
    {474, "TestDbl_24"},
    {475, "TestDbl_25"},
    {476, "TestDbl_26"},
    {477, "TestDbl_27"},
    {478, "TestDbl_28"},
    {479, "TestDbl_29"},
    {480, "TestDbl_30"},
    {481, "TestDbl_31"},
    {482, "TestDbl_32"},
    {483, "TestDbl_33"},
    {484, "TestDbl_34"},
    {485, "TestDbl_35"},
    {486, "TestDbl_36"},
    {487, "TestDbl_37"},
    {488, "TestDbl_38"},
    {489, "TestDbl_39"},
    {490, "TestDbl_40"},
    {491, "TestDbl_41"},
    {492, "TestDbl_42"},
    {493, "TestDbl_43"},
    {494, "TestDbl_44"},
    {495, "TestDbl_45"},
    {496, "TestDbl_46"},
    {497, "TestDbl_47"},
    {498, "TestDbl_48"},
    {499, "TestDbl_49"},
};

// Entries by their attributes; numbers in no row keep the VarEntry defaults
// (scale row 6 without flags, native type 3, range 1.0, gain 6).
struct AttributeRow {
  // An inclusive range of variable numbers, since catalogue_init walks first..last with <=. A
  // single variable has first equal to last, and every number must be below kCatalogueSize. Rows
  // are applied in table order, so a later row covering the same number wins.
  int16_t first, last;
  // The whole scale byte. Its low four bits pick the divisor row, and the upper bits are flags
  // such as kScaleAngle and kScaleRate.
  uint8_t scale;
  uint8_t native_type;
  // Copied into graph_range and graph_gain. graph_offset is never set here and stays 0 from the
  // reset in catalogue_init.
  float graph_range;
  int32_t graph_gain;
};

// Float pi, the graph range of the angle and rate rows.
constexpr float kPi = 3.1415927f;
// Divisor row 6 plus the rate flag, giving 0x46. catalogue_divisor masks the flag away and divides
// by 1.
constexpr uint8_t kRateRow = kScaleRate | 6;
// Divisor row 6 plus the angle flag, giving 0x26.
constexpr uint8_t kAngleRow = kScaleAngle | 6;
// Divisor row 3 without flags. A 16-bit value 2150 divides by 100 and shows as 21.5, while a
// 32-bit value divides by 1e6.
constexpr uint8_t kTempRow = 3;
// Divisor row 6 divides by 1 in every width. catalogue_init gives it to every entry before this
// table is applied.
constexpr uint8_t kPlainRow = 6;

// Each row overwrites the scale, native type, range and gain of its numbers but never touches
// names. That is why rows may cover placeholder numbers such as 4..6 or 130..148.
constexpr AttributeRow kAttributes[] = {
    // Angular rates and angle increments.
    {1, 3, kRateRow, kNativeReal, kPi, kGraphGainTen},
    {7, 9, kRateRow, kNativeReal, kPi, kGraphGainTen},
    {21, 23, kRateRow, kNativeReal, kPi, kGraphGainTen},
    {34, 36, kRateRow, kNativeReal, kPi, kGraphGainTen},
    {83, 85, kRateRow, kNativeReal, kPi, kGraphGainTen},
    {401, 403, kRateRow, kNativeReal, kPi, kGraphGainTen},
    // Angles.
    {56, 56, kAngleRow, kNativeReal, kPi, kGraphGainTen},
    {63, 65, kAngleRow, kNativeReal, kPi, kGraphGainTen},
    {68, 69, kAngleRow, kNativeReal, kPi, kGraphGainTen},
    {57, 59, kAngleRow, kNativeReal, 2.0f, kGraphGainOne},
    // Temperatures.
    {31, 33, kTempRow, kNativeReal, 2.0f, kGraphGainOne},
    {150, 155, kTempRow, kNativeReal, 2.0f, kGraphGainOne},
    // Counts, times and bit sets.
    {70, 70, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {72, 72, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {92, 92, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {174, 175, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {178, 178, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {188, 189, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {400, 400, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    {167, 173, kPlainRow, kNativeInt, 2.0f, kGraphGainOne},
    {176, 176, kPlainRow, kNativeInt, 2.0f, kGraphGainOne},
    {179, 179, kPlainRow, kNativeInt, 2.0f, kGraphGainOne},
    {191, 191, kPlainRow, kNativeInt, 1.0f, kGraphGainOne},
    // Real values with a band of 2.0, placeholders among them.
    {4, 6, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {10, 20, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {24, 30, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {37, 39, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {53, 55, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {66, 67, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {130, 148, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {156, 158, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {164, 166, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {177, 177, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {450, 468, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {470, 488, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
    {490, 499, kPlainRow, kNativeReal, 2.0f, kGraphGainOne},
};

// Divisor table: rows 0..7, columns for 32-, 16- and 8-bit integers.
constexpr double kDivisors[kDivisorRows][3] = {
    {683565248.0, 10430.06, 40.743664},  // angles: 2^31/pi (as a float32), 32767/pi, 128/pi
    {1e6, 1000, 10},
    {1e12, 1e9, 1e6},
    {1e6, 100, 1},
    {100, 0.01, 0.0001},
    {1e8, 1e4, 100},
    {1, 1, 1},
    {1, 1, 1},
};

// The marker includes the blank, so a bracket without a blank before it stays part of the base.
// store_name keeps the tag from its "[" on and drops that blank.
constexpr char kTagStart[] = " [";

// The stored name: the text left-aligned, or its base left-aligned and its
// tag ending in the 18th column.
void store_name(VarEntry& e, const char* text) {
  // The 18 blanks and the terminator at index 18 make every stored name exactly 18 characters,
  // whatever the length of the text.
  std::memset(e.name, ' ', kVarNameWidth);
  e.name[kVarNameWidth] = 0;
  const char* tag = std::strstr(text, kTagStart);
  // For "Roll [ang]" the marker is at index 4, so the base is "Roll". A text without a marker is
  // all base.
  const size_t base = tag ? static_cast<size_t>(tag - text) : std::strlen(text);
  // A base longer than 18 characters is cut to its first 18.
  std::memcpy(e.name, text, std::min<size_t>(base, kVarNameWidth));
  if (!tag) return;
  // The tag "[ang]" has length 5 and lands in columns 13..17, giving "Roll", nine blanks, then
  // "[ang]". A tag longer than 18 keeps only its first 18 characters. When base and tag together
  // exceed 18, the tag is written over the end of the base.
  const size_t tag_length = std::min<size_t>(std::strlen(tag + 1), kVarNameWidth);
  std::memcpy(e.name + kVarNameWidth - tag_length, tag + 1, tag_length);
}

// Names a number that kNames does not list; for example, 4 becomes " -  4 -", seven characters
// followed by blanks. The text has no " [", so store_name left-aligns it whole.
void store_placeholder(VarEntry& e, int number) {
  // 19 bytes hold the seven characters that any number up to three digits produces. snprintf cuts
  // anything longer.
  char text[kVarNameWidth + 1];
  std::snprintf(text, sizeof text, " -%3d -", number);
  store_name(e, text);
}

}  // namespace

// The reference points into the catalogue's own array, so it lives as long as the catalogue does.
const VarEntry& VarCatalogue::at(int number) const {
  return entries[number >= 0 && number < kCatalogueSize ? number : 0];
}

// Uses the same clamping as at, so numbers outside 0..499 give the display name of 0. The pointer
// is into display_names, which the snprintf in catalogue_display_names zero-terminates. It is
// empty until that function has run.
const char* VarCatalogue::display_name(int number) const {
  return display_names[number >= 0 && number < kCatalogueSize ? number : 0].data();
}

void catalogue_init(VarCatalogue& catalogue) {
  // Resets every entry to the VarEntry defaults first. Names, scales and graph offsets from an
  // earlier build therefore never survive, and calling this twice gives the same catalogue.
  catalogue.entries = {};
  // Marks which numbers kNames covered, so the next loop writes placeholders only into the others.
  bool named[kCatalogueSize] = {};
  for (const NamedVar& n : kNames) {
    store_name(catalogue.entries[n.number], n.text);
    named[n.number] = true;
  }
  for (int number = 0; number < kCatalogueSize; ++number) {
    VarEntry& e = catalogue.entries[number];
    if (!named[number]) store_placeholder(e, number);
    // Every entry gets the plain row before the attribute rows run. Numbers outside kAttributes
    // therefore end with scale 6 instead of the VarEntry default of 0. This step must come before
    // the attribute loop, or it would undo that loop's scales.
    e.scale = kPlainRow;
  }
  for (const AttributeRow& row : kAttributes) {
    for (int number = row.first; number <= row.last; ++number) {
      VarEntry& e = catalogue.entries[number];
      e.scale = row.scale;
      e.native_type = row.native_type;
      e.graph_range = row.graph_range;
      e.graph_gain = row.graph_gain;
    }
  }
  // Runs last because the display names are read from the names just stored.
  catalogue_display_names(catalogue);
}

// Can be run again on its own after names are edited. It only reads names, so every entry must
// already hold a terminated name.
void catalogue_display_names(VarCatalogue& catalogue) {
  for (int number = 0; number < kCatalogueSize; ++number) {
    // For 7 this gives "7" left-aligned in three columns, a blank, then the 18-character name
    // padded with two blanks to 20, which makes 24 characters in all. The bound of 25 keeps the
    // terminator inside the array.
    std::snprintf(catalogue.display_names[number].data(), kDisplayNameWidth + 1, "%-3d %-20.20s",
                  number, catalogue.entries[number].name);
  }
}

double catalogue_divisor(uint8_t scale, IntWidth width) {
  // The low four bits give rows 0..15 and drop the angle, rate and right flags, so 0x46 reads as
  // row 6.
  const int row = scale & kScaleRowMask;
  // Rows 8..15 have no line in the table and divide by 1.
  if (row >= kDivisorRows) return 1.0;
  // The width's enum value is the column: k32 is 0, k16 is 1 and k8 is 2. For example, row 1 with
  // an 8-bit integer divides by 10, so a raw 25 shows as 2.5.
  return kDivisors[row][static_cast<int>(width)];
}

}  // namespace vorn
