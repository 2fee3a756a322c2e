// The variable catalogue: the 500 numbered live-data variables the unit
// knows, each with its 18-character name (a unit tag in brackets ends in the
// 18th column; the degree sign of a temperature tag is the code page 437
// byte 0xF8), its display scaling (a row of the divisor table and the angle
// and rate flags), the type the unit computes it in, and its graph defaults.
// Also the display names "%-3d %-20.20s" that the views show.
//
// The catalogue is one record with an owner (the program builds it once at
// start; tests build their own); its contents come from constant tables in
// catalogue.cpp. catalogue_init fills every entry and the display names.
//
// Kept true after catalogue_init: every name is exactly 18 characters and
// zero-terminated, every display name at most 24; entries outside the
// attribute table have scale row 6, native type 3, range 1.0, gain 6.
#pragma once

#include <array>
#include <cstdint>

namespace vorn {

constexpr int kCatalogueSize = 500;  // variable numbers 0..499
constexpr int kVarNameWidth = 18;
// "%-3d %-20.20s": three digits, a blank and twenty characters.
constexpr int kDisplayNameWidth = 24;

// Bits of an entry's scale byte.
constexpr uint8_t kScaleRowMask = 0x0F;
constexpr uint8_t kScaleRight = 0x10;  // needs a higher user right (no entry has it)
constexpr uint8_t kScaleAngle = 0x20;
constexpr uint8_t kScaleRate = 0x40;

// Native types: what the unit computes a variable in.
constexpr uint8_t kNativeInt = 2;   // int32: a count, a time or a bit set
constexpr uint8_t kNativeReal = 3;  // float32: a physical quantity

// Graph gains are indexes into the graph view's gain table.
constexpr int32_t kGraphGainOne = 6;
constexpr int32_t kGraphGainTen = 9;

struct VarEntry {
  char name[kVarNameWidth + 1] = {};
  uint8_t scale = 0;
  uint8_t native_type = kNativeReal;
  float graph_range = 1.0f;  // half height of the graph band at gain 1
  int32_t graph_gain = kGraphGainOne;
  float graph_offset = 0.0f;  // centre of the graph band
};

struct VarCatalogue {
  std::array<VarEntry, kCatalogueSize> entries{};
  std::array<std::array<char, kDisplayNameWidth + 1>, kCatalogueSize> display_names{};

  // The entry of a variable number; numbers outside 0..499 give entry 0
  // ("Off"), so a damaged channel variable can never index past the table.
  const VarEntry& at(int number) const;
  const char* display_name(int number) const;
};

// Integer widths of the divisor table's columns.
enum class IntWidth { k32 = 0, k16 = 1, k8 = 2 };
constexpr int kDivisorRows = 8;

// Fills every entry from the constant tables and builds the display names.
void catalogue_init(VarCatalogue& catalogue);
// Builds the display names from the entries' names.
void catalogue_display_names(VarCatalogue& catalogue);
// The divisor of an integer of this width for a scale byte: an integer value
// v of the variable is shown as v / divisor. Rows beyond the table divide by 1.
double catalogue_divisor(uint8_t scale, IntWidth width);

}  // namespace vorn
