// Fixed-point number texts for what the bench writes to its devices and
// files, always in the C locale's form (a point, never a comma), whatever
// locale the program runs in.
#pragma once

#include <string>

namespace vorn {

// The number with `decimals` digits after the point, as "%.<decimals>f"
// gives it in the C locale; at least `width` characters, blanks in front.
std::string fixed_text(double value, int decimals, int width = 0);
// A printf text of up to kFormatTextCap characters (the program never
// leaves the C locale, so its numbers are the C locale's).
constexpr int kFormatTextCap = 500;
std::string format_text(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace vorn
