// The graph view: the live values of the selected data channel drawn as up
// to six time graphs, each panel one channel variable against time, with
// gains, offsets and a time scale set by hand (scale editor, presets) or
// automatically, overlays in the first panel, a list of the other variables
// in the free sixth place, logging and the ring buffer as in the text view,
// and the compact information panel above. Every value of every channel
// variable goes into the long history, so any panel can be drawn again from
// memory after a change of scale.
//
//   GraphRun run{kGraphSelective, fg, bg};
//   show_graphs(session, live, history, run);
//
// Kept true: whichever way the view ends the log is closed, the live-data
// socket released, the unit's output switched off, the receiver's limits and
// the console's refresh interval put back, and the scale in use becomes the
// saved scale; the screen is not drawn while the link's backlog is at
// kGraphDrawBacklog or more, so decoding never falls behind; all drawing goes
// into the console's pixel buffer.
#pragma once

#include <cstdint>

namespace vorn {

struct UnitSession;
struct LiveData;
class GraphHistory;

// Modes of the view.
constexpr int kGraphPlain = 0;      // the first graphs, no questions
constexpr int kGraphSelective = 2;  // asks which variables
constexpr int kGraphScrolling = 4;  // asks, and the whole window moves with every telegram

// Bytes waiting on the link from which nothing is drawn, and from which the
// view warns "-overrun": decoding keeps up while drawing waits.
constexpr int kGraphDrawBacklog = 3896;
constexpr int kGraphOverrunBacklog = 3997;

struct GraphRun {
  int mode = kGraphPlain;
  uint32_t fg = 0x80FFFF;  // plot colour; Ctrl-y and Alt-y change it
  uint32_t bg = 0x202020;  // plotting area
  int64_t start_time = 0;  // calendar second the main loop began (PFREE times)
};

// Runs the view on session.data_channel with session.config. 1 when it ran,
// 0 when it could not start (its reason shown).
int show_graphs(UnitSession& session, LiveData& live, GraphHistory& history, GraphRun& run);

}  // namespace vorn
