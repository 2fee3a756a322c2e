// The words of the unit's status and event reports: the event type names,
// the decoding of an event code by its type, the hardware error vector's
// word and bit names, the status word's bit names and the mode names.
//
// Kept true: every table is constant data indexed by a checked number; an
// index outside a table gives an empty text, never a read past its end.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

constexpr int kEventTypes = 48;         // one event log block per type
constexpr int kEventNameWidth = 19;     // names are printed padded to this width
constexpr int kHwErrorWordsShown = 10;  // words 0..9 of the hardware error vector
constexpr int kHwErrorBitsNamed = 8;    // bits 0..7 of each word have names
constexpr int kHwSensorErrorWord = 6;   // decoded by its fields, not its bits
constexpr int kStatusInfoFirstBit = 4;  // bits 0..3 are the mode bits
constexpr int kStatusWordBits = 32;
constexpr int kStatusModeNames = 8;

// The type's name padded with blanks to 19 characters ("" outside 0..47).
std::string event_type_name(int type);
// "%04x %s": the code (shifted for type 2 when bit 0x8000 is clear) and the
// decoded words; types without decoding give the code and a blank.
std::string event_text(int type, uint16_t code);
// Six characters "zyxzyx" for bits 5..0, '-' where a bit is clear.
std::string axis_mask_text(uint32_t value);
// Names of the set bits 0..6 ("V1.5" .. "V-15"), each followed by a blank.
std::string supply_names_text(uint32_t value);

// Hardware error vector word w (0..9): its name and the name of bit b (0..7).
const char* hw_word_name(int w);
const char* hw_bit_name(int w, int b);
// Status word bit 4..31 name; "" for the mode bits and outside the word.
const char* status_info_name(int bit);
// Mode name of unit_mode 0..7 ("" outside).
const char* status_mode_name(int mode);

}  // namespace vorn
