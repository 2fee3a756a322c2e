// Angles as the operator reads them: radians, degrees, degrees-minutes-seconds
// or mils, as the angle_unit setting chooses. Pure functions of their
// arguments; the texts use code page 437's degree sign.
#pragma once

#include <string>

namespace vorn {

constexpr int kAngleFieldNarrow = 10;  // the panel's and the tables' angle fields
constexpr int kAngleFieldWide = 12;

// Sign (or a blank), three-digit degrees, minutes and seconds: " 114°35'29\"".
std::string angle_text(double radians);
// The angle in the unit of the angle_unit setting, right-aligned in width
// characters (degrees-minutes-seconds keep their own width); an unknown unit
// shows radians.
std::string angle_field(double radians, int unit, int width);

}  // namespace vorn
