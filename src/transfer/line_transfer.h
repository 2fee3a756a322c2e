// The answers of the line-by-line transfer: a "$PQDV" sentence whose fourth
// field reads 1 when the unit took the line. Reading a field never passes
// the end of the received frame, whether or not a zero ends the line in it.
#pragma once

#include <string>

#include "protocol/receiver.h"

namespace vorn {

// Field n (1 = "$PQDV") of an answer line; fields end at ",", "*", CR, LF.
std::string answer_field(const RxFrame& line, int n);
// Whether the answer's fourth field is the number 1 and nothing else.
bool line_answer_accepted(const RxFrame& answer);

}  // namespace vorn
