// The telegram encoder: a channel and the values of its variables in, the
// bytes of one telegram out, exactly as the unit sends them, for every
// format the tool decodes (DAZOZA, NMEAP, SOUND, TSS1, XT9000, ATLAS, BIN23,
// PFREE, STIM). The simulator sends what this makes, and the tests feed it
// through the receiver and the decoders, so both sides meet on one layout.
//
// A sample gives slot i the value the tool should show for the channel's
// variable i (telegram_value_real of the decoded slot): reals in their
// units, integer types as the displayed number (the encoder multiplies by
// the catalogue's divisor and rounds). The fixed formats put slot i into
// their fields in the slot order of the decoders (telegrams.h).
//
// Kept true: every field is rounded and held to its width's range, so any
// sample encodes without overflow; a telegram that would not fit its framing
// (a DAZOZA payload over 249 bytes, an NMEAP line over 449 characters) is
// not made at all.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "livedata/catalogue.h"
#include "livedata/telegrams.h"
#include "session/config_record.h"

namespace vorn {

namespace tg {
constexpr int kTss1Aidings = 4;  // none ("U"), position ("G"), heading ("H"), full ("F")
}  // namespace tg

struct TelegramSample {
  std::array<double, tg::kValueSlots> value{};
  // Reduced accuracy: DAZOZA "Q", NMEAP sentence 11, SOUND "?", a lower-case
  // TSS1 status, XT9000 status 0x91, ATLAS status bit 0, STIM status 1.
  bool reduced = false;
  int aiding = 0;    // TSS1 "U", "G", "H", "F" and ATLAS 0, 2, 4, 6 for 0..3
  char status = 0;   // a TSS1-type status character sent as it is (0: from the two above)
  int sentence = 0;  // NMEAP sentence number 10..13 (0: 10, or 11 when reduced)
  // PFREE: the receiving program's start time, which its time slot counts from.
  int64_t start_time = 0;
};

// The PFREE time slot of a heave measured at these calendar seconds, for a
// receiving program that started at start_time.
double pfree_time_value(double seconds, int64_t start_time);

// The telegram of the channel's format carrying the sample; empty for a
// format without an encoding or values that do not fit one telegram.
std::vector<uint8_t> encode_telegram(const VarCatalogue& catalogue, const ChannelConfig& channel,
                                     const TelegramSample& sample);

}  // namespace vorn
