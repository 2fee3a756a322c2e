// The data telegrams of the simulated unit's output channels, and the values
// they carry. Two formats so far: DAZOZA (a binary frame of kind "q": the
// channel's token, then one big-endian value per variable in the width of
// its type) and NMEAP (the sentence "$PQDV,10,<token>,<fields>" whose
// checksum and line end the project's sentence building adds).
//
// Values are smooth made-up motions (a rolling, pitching, heaving vessel on a
// slowly turning heading) plus the few integer variables that report the
// unit's state; they depend only on the time given, so tests can predict
// them.
#pragma once

#include <cstdint>
#include <string>

#include "description.h"
#include "records.h"

namespace vorn::sim {

// What a telegram's values are taken from.
struct TelegramState {
  int64_t elapsed_ms = 0;  // since the unit started
  int64_t unit_time = 0;   // the unit's clock, seconds since 1970
  uint32_t status_word = 0;
  uint32_t serial = 0;
  uint32_t sequence = 0;  // telegrams sent so far
};

// The NMEAP sentence number of a telegram of full accuracy.
constexpr int kNmeapGoodSentence = 10;

// The value of a variable at the given state.
double variable_value(int number, const TelegramState& s);
// The payload of a DAZOZA frame (kind "q").
Bytes dazoza_payload(const Channel& ch, const TelegramState& s);
// The NMEAP sentence text without "*", checksum and line end.
std::string nmeap_text(const Channel& ch, const TelegramState& s);

}  // namespace vorn::sim
