// The data telegrams of the simulated unit's output channels: what each
// channel's telegram carries now, in every format the tool reads (DAZOZA,
// NMEAP, SOUND, TSS1, XT9000, ATLAS, BIN23, PFREE, STIM). The bytes are made
// by the tool's own telegram encoder (src/livedata/telegram_encode.h), so the
// simulator and the tool's decoders meet on one layout.
//
// Values are smooth made-up motions (a vessel rolling, pitching and heaving
// with the description's amplitudes and periods on a slowly turning
// heading) plus the few integer variables that report the unit's state; the
// production test telegram carries values near its references with a little
// noise, so every slot changes from one telegram to the next unless the
// frozen-slot fault holds one. Everything depends only on the state given,
// so tests can predict it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "description.h"
#include "livedata/catalogue.h"
#include "livedata/telegram_encode.h"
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
// The token of the production test telegram.
constexpr int kTestTelegramToken = 42;
// How long ago the delayed heave of PFREE was measured.
constexpr double kDelayedHeaveS = 2.0;

// The value of a variable at the given state.
double variable_value(int number, const TelegramState& s, const Motion& motion);
// What the channel's telegram carries at the given state, slot by slot.
TelegramSample telegram_sample(const Channel& ch, const TelegramState& s, const UnitDescription& d);
// The channel as the configuration record the encoder takes.
ChannelConfig channel_config(const Channel& ch);
// The bytes of the channel's telegram at the given state.
Bytes telegram_bytes(const VarCatalogue& catalogue, const Channel& ch, const TelegramState& s,
                     const UnitDescription& d);

}  // namespace vorn::sim
