// The text data view: the live values of the selected data channel as a
// table of named numbers, refreshed with every telegram, with four buttons
// (Log 2 file, Quit, Stop, Run), logging to a file, a ring buffer of the
// newest samples that "-" starts and "y" writes out, and pause and resume.
// It streams (the unit sends at the channel's interval) or polls (interval
// 0: one poll request every 200 ms on the steady clock).
//
//   if (show_live_data(session, live, start_time) == 0) hit_a_key(con, 1);
//
// Kept true: whichever way the view ends (Quit, an error, the end of the
// run) the log is closed, the live-data socket released, the unit's data
// output switched off and the receiver's limits put back; the view's state
// lives in one record of the view and goes with it; the screen is not
// redrawn while kRedrawBacklog or more received bytes wait, so decoding,
// logging and recording never fall behind.
#pragma once

#include <cstdint>

namespace vorn {

struct UnitSession;
struct LiveData;

// Receiver silence limit while the view runs (1 ms polls).
constexpr int kViewPollLimit = 1100;
// Received bytes waiting on the link from which a telegram is not drawn.
constexpr int kRedrawBacklog = 50;
// The steady period of polling mode.
constexpr int kPollCycleMs = 200;
// Old units (version below 250) sending faster than every 25 ms count their
// interval in ticks of this many ms.
constexpr int kTickFactor = 1;
// Ring capacity: newest 15000 / n samples of n shown variables (sample_ring.h).

// Runs the view on session.data_channel with session.config. 1 when it ran,
// 0 when it could not start (its reason shown).
int show_live_data(UnitSession& session, LiveData& live, int64_t start_time);

// The 32 bits of the word, most significant first, as 0 and 1 in groups of
// four separated by blanks.
const char* status_bits_line(uint32_t word, char (&out)[40]);

}  // namespace vorn
