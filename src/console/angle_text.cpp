// The angle texts. Every text is made in a buffer of kAngleTextSize and cut
// there, so an absurd angle never makes an absurdly long text.
#include "console/angle_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn {
namespace {

constexpr size_t kAngleTextSize = 32;          // the longest field with room to spare
constexpr double kPi = 3.14159265359;          // the value the angle texts were always made with
constexpr float kAngleDegreesMax = 999999.0f;  // keeps the degree count inside its text
constexpr double kWholeMax = 1e15;             // keeps the mils count inside a long
constexpr char kDegreeSign = '\370';           // code page 437

enum class AngleForm { Radians, Degrees, DegMinSec, Mils };
// Indexed by the angle unit setting.
constexpr AngleForm kAngleForms[] = {AngleForm::Radians, AngleForm::Degrees, AngleForm::DegMinSec,
                                     AngleForm::Mils,    AngleForm::Radians, AngleForm::Degrees};
constexpr int kAngleUnits = sizeof kAngleForms / sizeof kAngleForms[0];

long whole_part(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<long>(std::clamp(v, -kWholeMax, kWholeMax));
}

// Degrees with the degree sign in place of the last character; a text cut
// at the buffer's end keeps no sign.
std::string degrees_field(double radians, int width) {
  char out[kAngleTextSize];
  const int n = std::snprintf(out, sizeof out, "%*.5f_", width, radians * 180.0 / kPi);
  if (n > 0 && static_cast<size_t>(n) < sizeof out) out[n - 1] = kDegreeSign;
  return out;
}

}  // namespace

std::string angle_text(double radians) {
  char out[kAngleTextSize];
  float a = static_cast<float>(std::fabs(radians) * 180.0 / kPi);
  if (!(a <= kAngleDegreesMax)) a = kAngleDegreesMax;  // also catches NaN
  const float degrees = std::trunc(a);
  const float m = (a - degrees) * 60.0f;
  const float minutes = std::trunc(m);
  const int seconds = static_cast<int>((m - minutes) * 60.0f);
  // "%c%03.3d\370%02.2d'%02.2d\"": the precision pads with zeros, the 0 flag adds nothing.
  std::snprintf(out, sizeof out, "%c%.3d\370%.2d'%.2d\"", radians < 0 ? '-' : ' ',
                static_cast<int>(degrees), static_cast<int>(minutes), seconds);
  return out;
}

std::string angle_field(double radians, int unit, int width) {
  const AngleForm form = unit >= 0 && unit < kAngleUnits ? kAngleForms[unit] : AngleForm::Radians;
  char out[kAngleTextSize];
  switch (form) {
    case AngleForm::Degrees:
      return degrees_field(radians, width);
    case AngleForm::DegMinSec:
      return angle_text(radians);
    case AngleForm::Mils:
      std::snprintf(out, sizeof out, "%*ld", width, whole_part(radians * 3200.0 / kPi));
      return out;
    case AngleForm::Radians:
      break;
  }
  std::snprintf(out, sizeof out, "%*.5f", width, radians);
  return out;
}

}  // namespace vorn
