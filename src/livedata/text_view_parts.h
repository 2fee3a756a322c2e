// The text view's own record and the parts of the view that draw its rows
// (text_view_rows.cpp): shared by the two files of the view, not used
// elsewhere. Screen positions are columns and rows of the work area.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "livedata/sample_ring.h"
#include "livedata/telegrams.h"

namespace vorn {

struct UnitSession;
struct LiveData;

namespace view {

constexpr int kHeaderRow = 3;
constexpr int kLogRow = 2;          // the log prompts and messages
constexpr int kFirstValueRow = 7;   // row i + 7 of the left half
constexpr int kRowsPerHalf = 12;    // rows 0..11 left, 12..23 right
constexpr int kRightRowOffset = 5;  // row i - 5 of the right half
constexpr int kLeftColumn = 1, kRightColumn = 41;
constexpr int kValueOffset = 25;    // values at column 26 (left) or 66 (right)
constexpr int kCounterColumn = 26;  // "%6ld" of the sample counter
constexpr int kNoticeColumn = 32;   // " Reduced accuracy ", " - wait for data.."
constexpr int kNoticeWidth = 18;
// " - no data for %d s" stands in the notice's place, up to the format label.
constexpr int kSilenceWidth = 20;
constexpr int kSilenceShownMax = 999;  // seconds: more are shown as this
constexpr int kRingMarkColumn = 25;  // "R" while the ring records
constexpr int kStatusBitsColumn = 40;
constexpr int kTimeColumn = 52;  // variable 168's time text in row 1, the format label in row 3
constexpr int kFormatCounterStart = 20;
constexpr int kTestCounterStart = 10;

// The four buttons, in selection order.
enum ButtonIndex { kLogButton = 0, kQuitButton = 1, kStopButton = 2, kRunButton = 3 };
constexpr int kButtonCount = 4;

struct TextView {
  TextView(UnitSession& s, LiveData& l, int64_t start) : session(s), live(l), start_time(start) {}
  TextView(const TextView&) = delete;
  TextView& operator=(const TextView&) = delete;

  UnitSession& session;
  LiveData& live;
  int64_t start_time;  // PFREE times count from it

  TelegramSpec desc;
  ValueSlots slots;
  int slot = 0;   // the channel slot
  int poll = 0;   // protocol + 100 in polling mode, else 0
  int cycle = 0;  // ms: the interval, or the poll period
  long counter = 0;
  bool paused = false;
  bool quit = false;
  int selected = kRunButton;
  Button buttons[kButtonCount];
  std::array<int, tg::kShownMax> format_counters{};
  std::array<int, tg::kShownMax> test_counters{};
  std::array<int, tg::kShownMax> same_counts{};  // telegrams a slot stayed the same
  std::array<uint32_t, tg::kShownMax> last_words{};
  std::array<int64_t, tg::kShownMax> shown_times{};  // the time texts drawn per row
  std::array<bool, tg::kShownMax> time_drawn{};
  int64_t shown_168 = 0;  // variable 168's time in row 1
  bool drawn_168 = false;
  bool reduced_shown = false;
  bool waiting_shown = false;
  int64_t data_ms = 0;     // when the last telegram came (or the view started)
  int silence_shown = -1;  // the seconds " - no data for" shows; -1 none
  int port_in_use = 0;     // the live-data port that could not be bound
  int64_t clear_time = 0;  // calendar second at which the panel message goes; 0: none
  bool status_bits = false;
  bool status_redraw = true;
  int64_t mark_ms = 0;  // the clock mark of polling mode
  SampleRing ring;
  bool ring_recording = false;
  int ring_mark_shown = -1;  // 1 "R", 0 a blank in the header; -1 before the first
};

// The names and type markers of the shown variables.
void draw_row_names(TextView& v);
// Everything a telegram changes on the screen: the test telegram's checks
// and colours, every row's value, the counter and the reduced-accuracy note.
void draw_telegram(TextView& v, int result);
// The panel's status line and, when shown, the status bits and their legend.
void draw_status(TextView& v);

}  // namespace view
}  // namespace vorn
