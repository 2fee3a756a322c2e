// Fixed-point texts through std::to_chars, which never looks at the locale.
#include "console/number_text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cmath>

namespace vorn {

namespace {

// Room for any double in fixed notation with up to kMaxDecimals decimals:
// 309 integer digits, sign, point.
constexpr int kMaxDecimals = 17;
constexpr int kTextCap = 340;

}  // namespace

std::string fixed_text(double value, int decimals, int width) {
  if (decimals < 0) decimals = 0;
  if (decimals > kMaxDecimals) decimals = kMaxDecimals;
  char buffer[kTextCap];
  std::string text;
  if (!std::isfinite(value)) {
    text = std::isnan(value) ? "nan" : (value < 0 ? "-inf" : "inf");
  } else {
    auto r = std::to_chars(buffer, buffer + kTextCap, value, std::chars_format::fixed, decimals);
    text.assign(buffer, r.ec == std::errc() ? r.ptr : buffer);
  }
  if (static_cast<int>(text.size()) < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string format_text(const char* format, ...) {
  char buffer[kFormatTextCap + 1];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

}  // namespace vorn
