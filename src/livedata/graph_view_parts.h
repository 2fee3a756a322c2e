// The graph view's own record and the parts that draw it (graph_panels.cpp)
// and edit its scales (graph_editor.cpp): shared by the files of the view,
// not used elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/console.h"
#include "livedata/graph_scale.h"
#include "livedata/graph_view.h"
#include "livedata/sample_ring.h"
#include "livedata/telegrams.h"

namespace vorn {

class GraphHistory;

namespace gview {

// Status texts are drawn in pixels on a grid of 8 x 16 cells.
constexpr int kStatusCellWidth = 8;
constexpr int kStatusCellHeight = 16;
constexpr int kStatusRow = 8;
constexpr int kChannelColumn = 10;
constexpr int kRingMarkColumn = 25;
constexpr int kCounterColumn = 26;
constexpr int kNoticeColumn = 32;  // " Reduced accuracy", in place of the cycle text
constexpr int kCycleColumn = 33;
// The format label, or the auto and Fullfill notes: two columns right of
// 52, so that the cycle text (20 characters) keeps a blank after the counter.
constexpr int kLabelColumn = 54;
constexpr int kOverrunColumn = 70;
constexpr int kPromptRow = 7;  // console row of the prompts and the log's messages
constexpr int kEditorRow = 9;

constexpr uint32_t kTitleColour = 0x80FFFF;
constexpr uint32_t kOverlayColours[2] = {0xFF80FF, 0x80FF80};

enum ButtonIndex { kScaleButton, kLogButton, kFullfillButton, kQuitButton, kStopButton, kRunButton };
constexpr int kButtonCount = 6;

struct Panel {
  PanelBox box;
  int var = 0;         // channel variable index
  double range = 1.0;  // the variable's graph range in shown units
  int gain = 0;
  double offset = 0;
  double y_min = -1, y_max = 1;
  double span = 1;  // t_max; t_min is 0
  int last_x = 0, last_y = 0;
  bool has_last = false;  // the next point joins the last one
  bool out_of_range = false;
  double min = 0, max = 0;  // found by the last automatic scaling
};

struct GraphView {
  GraphView(UnitSession& s, LiveData& l, GraphHistory& h, GraphRun& r)
      : session(s), live(l), history(h), run(r) {}
  GraphView(const GraphView&) = delete;
  GraphView& operator=(const GraphView&) = delete;

  UnitSession& session;
  LiveData& live;
  GraphHistory& history;
  GraphRun& run;

  TelegramSpec desc;
  ValueSlots slots;
  std::string label;  // the format label
  int slot = 0;
  int poll = 0;   // protocol + 100 in polling mode
  int cycle = 0;  // ms
  double dt = 0.25;
  int timeline = kTimelineStart;
  int count = 0;  // channel variables (history slots used)
  int n = 0;      // graphs asked
  int panels = 0; // panels drawn
  std::array<Panel, kGraphMax> panel;
  std::array<int, 2> overlay{};  // variables drawn in panel 0 (0 none)
  std::array<int, 2> overlay_y{};
  std::array<bool, 2> overlay_has{};
  bool list_place = false;  // n = 5: the sixth place lists the variables
  int list_first = 0;
  int list_step = 11;
  int list_x = 0, list_y = 0;
  int list_top = 0;  // the list's first line never stands above this pixel row

  double tpos = 0;  // time position of the sweep
  long counter = 0;
  bool stopped = false;
  bool quit = false;
  bool fullfill = false;
  double redraw_length = -1;  // due redraw: the newest length to plot again; < 0 none
  bool auto_gain_once = false, auto_offset_once = false;
  bool auto_gain_always = false, auto_offset_always = false;
  bool auto_due = false;
  int64_t auto_note_until = 0;  // ms; 0 no note shown
  bool overrun_shown = false;
  bool reduced_shown = false;
  int64_t data_ms = 0;     // when the last telegram came (or the view started)
  int silence_shown = -1;  // the seconds " - no data for" shows; -1 none
  int64_t shown_time = -1;  // variable 188's time shown
  int selected = kRunButton;
  Button buttons[kButtonCount];
  int64_t mark_ms = 0;
  int64_t scrolled_ms = 0;  // when the scrolled window was last drawn
  SampleRing ring;
  bool ring_recording = false;
  std::array<int, tg::kValueSlots> format_counters{};
  std::array<double, tg::kValueSlots> values{};  // of the newest telegram, shown units
};

// Status text at column c, row r of the 8 x 16 grid, in the console's
// colours (error: in the error colours).
void status_at(GraphView& v, int col, int row, const char* text, bool error = false);
// A text on the row under a panel's time labels, from its value labels to
// its right margin (cut to that room, the rest blanked): it covers neither
// the plotting area nor the next panel's title. An empty text blanks it.
void panel_note(GraphView& v, int i, const std::string& text);
// Lays the panels out, sets their scales and draws every frame.
void layout_panels(GraphView& v);
// Recomputes the panel's window and span from its gain, offset and the timeline.
void panel_window(GraphView& v, Panel& p);
// Clears the plotting area and draws the grid, frame, labels and title.
void draw_frame(GraphView& v, int i);
// Plots the newest value of every panel at the time position.
void plot_newest(GraphView& v);
// Clears every panel and plots the newest history entries covering length
// seconds, from time 0; then the sweep goes on from there.
void redraw_history(GraphView& v, double length);
// One panel cleared and its newest history entries covering length seconds plotted.
void redraw_panel_history(GraphView& v, int i, double length);
// Scrolling mode: every panel shows the whole span, the newest value at the right.
void draw_scrolled(GraphView& v);
// The names and newest values of the listed variables (n = 5).
void draw_list_names(GraphView& v);
void draw_list_values(GraphView& v);
// The automatic scaling of every panel, as the flags ask.
void auto_scale(GraphView& v, bool gain, bool offset);
// The scale editor; answers when done.
void scale_editor(GraphView& v);

}  // namespace gview
}  // namespace vorn
