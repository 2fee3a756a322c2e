// The graph view (see graph_view.h): the start questions, the header,
// buttons and panels, the receive loop that fills the history and draws the
// sweep (or the scrolled window), the keys and buttons. Its start checks and
// the guard that puts the link, the receiver and the console back on every
// way out are the ones the text view shares (view_start.h).
#include "livedata/graph_view.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "console/keycodes.h"
#include "console/prompts.h"
#include "livedata/graph_files.h"
#include "livedata/graph_history.h"
#include "livedata/graph_view_parts.h"
#include "livedata/live_data.h"
#include "livedata/text_view.h"
#include "livedata/view_start.h"
#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "session/panel_state.h"
#include "session/unit_files.h"
#include "session/unit_session.h"
#include "unit/info_panel.h"

namespace vorn {
namespace gview {
namespace {

// Added to the channel's protocol number to form v.poll in polling mode. The rest of the view
// tests v.poll against zero to tell polling from streaming.
constexpr int kPolledOffset = 100;
// 250 ms per poll, matching graph_time_step's 0.25 s and the "ca 4.0 Hz" of cycle_text.
constexpr int kGraphPollCycleMs = 250;
// A unit whose software version is below 250 and whose interval is below 25 counts that interval
// in ticks. The cycle is then interval × kTickFactor ms, and "sync" is shown.
constexpr int kOldUnitVersion = 250;
constexpr int kTickIntervalBelow = 25;
// Up to six channel variables give one graph each; more give five graphs, the sixth place showing
// the variable list.
constexpr int kPlainShownMax = 6;  // more channel variables: five graphs and the list
constexpr int kListGraphs = 5;
constexpr int kAnswerMax = 60;
constexpr int kIdleWaitMs = 10;
// run makes at most 50 receive passes before it looks at the keys, the note and the silence notice
// again.
constexpr int kPassesPerKeyLook = 50;
constexpr int kNoteMs = 5000;  // the auto note stays this long
// Variable numbers whose I32 value also updates the unit status word and the shown date
// (store_values).
constexpr int kVarStatus = 173;
constexpr int kVarDateTime = 188;
constexpr int kTimeColumn = 52, kTimeRow = 5;
constexpr int kStatusBitsColumn = 40;
constexpr int kRightBasic = 1;
// A streaming channel is called silent after the longer of these; the
// notice takes the cycle text's place up to the blank before the label.
constexpr int64_t kSilenceMinMs = 1000;
constexpr int kSilenceCycles = 3;
constexpr int kSilenceWidth = kLabelColumn - kNoticeColumn - 1;
constexpr int kSilenceShownMax = 999;  // seconds: more are shown as this
constexpr int kLogFirstMax = kLiveLogFirstMax;

// Buttons: 12 characters wide, 14 pixels high, at x = 12 + 104 i, y = 130.
constexpr int kButtonX = 12, kButtonStep = 104, kButtonY = 130;
constexpr int kButtonChars = 12, kButtonHeight = 14;
// Index i of both arrays is button i. Clicking the zone of button i sends kButtonKeys[i], which
// button_key maps back to the same button.
constexpr const char* kButtonLabels[kButtonCount] = {" Graph scale", " Log 2 file ", " Fullfill   ",
                                                     "    Quit    ", "    Stop    ", "    Run     "};
constexpr int kButtonKeys[kButtonCount] = {'g', 'l', 'f', 'q', 's', 'r'};

constexpr uint32_t kDarkFg = 0x80FFFF, kDarkBg = 0x202020;
constexpr uint32_t kLightFg = 0x00007F, kLightBg = 0xF0F0F0;

// A live-data port that could not be bound takes the label's place on the
// status row for the whole run.
void show_label(GraphView& v);
// Because the text is kept in v.label, every later show_label repeats it.
void port_in_use(GraphView& v, int port) {
  v.label = "Port " + std::to_string(port) + " in use";
  show_label(v);
}

// How this view starts: a channel without a protocol may still run after
// 'c', the status query before the output command, the log's messages on
// the prompt row.
constexpr ViewStart kStart = {false, true, true, kPromptRow};

// Step 1: the gain file's setting for this configuration becomes the saved
// scale, and its graphs the graph list.
void find_saved_setting(GraphView& v) {
  UnitSession& s = v.session;
  // Without the basic right nothing is looked up, and the saved scale and list stay as they were.
  if (v.live.require_access && !v.live.require_access(kRightBasic)) return;
  GraphState& g = v.live.graph;
  const int found = gain_file_find(g, s.options->config_dir, s.config.annotation, v.slot,
                                   s.info.type_code);
  // Only a match, also one for another unit type, takes effect. "None" or "unreadable" leaves the
  // state alone.
  if (found < kGainFileFound) return;
  console_print(s.con, "Saved Graph setting found :)");
  // A saved variable of −1 is copied too; choose_graphs turns it into 0.
  if (g.saved.graphs > 0)
    for (int i = 0; i < kGraphMax; ++i) g.list[i] = g.saved.vars[i];
}

std::string cycle_text(const GraphView& v) {
  if (v.poll != 0) return "Data polled,ca 4.0 Hz";
  // The same test as in draw_header, so the text shows "sync" exactly when the cycle was
  // multiplied by the tick factor.
  const bool sync = v.session.info.sw_version < kOldUnitVersion && v.desc.interval < kTickIntervalBelow;
  char text[32];
  // %5d pads the cycle to five places. Example: "Cycle time:    40 ms".
  std::snprintf(text, sizeof text, "Cycle time: %s%5d ms", sync ? "sync " : "", v.cycle);
  return text;
}

// The label's column: its own, or one blank after a longer cycle text.
int label_column(const GraphView& v) {
  // A cycle text long enough to reach kLabelColumn pushes the label right, so the two never
  // overlap.
  return std::max<int>(kLabelColumn, kCycleColumn + static_cast<int>(cycle_text(v).size()) + 1);
}

void show_cycle(GraphView& v) {
  status_at(v, kCycleColumn, kStatusRow, (cycle_text(v) + " ").c_str());
}

// A text at the label's place, blanked to the end of the row; the overrun
// warning stays shown once it came.
void label_text(GraphView& v, const std::string& text) {
  const int column = label_column(v);
  // The row is taken as 80 columns wide. The text is cut or padded with blanks to exactly that
  // width, so a longer earlier label is wiped.
  const size_t room = static_cast<size_t>(80 - column);
  std::string shown = text.substr(0, room);
  shown.resize(room, ' ');
  status_at(v, column, kStatusRow, shown.c_str());
  // The padded label can cover the overrun column, so the warning is written again after it.
  if (v.overrun_shown) status_at(v, kOverrunColumn, kStatusRow, "-overrun");
}

void show_label(GraphView& v) { label_text(v, v.label); }

void draw_header(GraphView& v) {
  if (v.desc.interval == 0) {
    v.poll = v.desc.protocol + kPolledOffset;
    v.cycle = kGraphPollCycleMs;
    // Interval 0 gives the 0.25 s polling step.
    v.dt = graph_time_step(0, 1);
  } else {
    const bool old = v.session.info.sw_version < kOldUnitVersion && v.desc.interval < kTickIntervalBelow;
    // Example: an interval of 10 on an old unit gives a cycle of 10 × kTickFactor ms and a
    // matching step.
    const int tick = old ? kTickFactor : 1;
    v.cycle = v.desc.interval * tick;
    v.dt = graph_time_step(v.desc.interval, tick);
  }
  show_cycle(v);
  show_label(v);
  status_at(v, kChannelColumn, kStatusRow,
            ("Channel " + std::string(v.slot <= kLastSerialSlot ? "COM " : "UDP ") +
             std::to_string(v.slot <= kLastSerialSlot ? v.slot + 1 : v.slot - kLastSerialSlot) + " ")
                .c_str());
}

void draw_buttons(GraphView& v) {
  Console& con = v.session.con;
  // Zones are rebuilt on every call. A button's pressed state lives in v.buttons[i].state and is
  // carried over into its fresh init.
  zones_clear(con);
  for (int i = 0; i < kButtonCount; ++i) {
    const int x = kButtonX + kButtonStep * i;
    const uint8_t state = v.buttons[i].state;
    button_init(v.buttons, 0, i, x, kButtonY, kButtonLabels[i], kButtonChars, 0, state);
    button_op(con, v.buttons, i, i == v.selected ? kButtonFrame1 : kButtonFrame0);
    button_op(con, v.buttons, i, kButtonLabel);
    zone_set(con, i, x, kButtonY, kButtonChars * kCellWidth, kButtonHeight, kButtonKeys[i], true);
  }
}

void press(GraphView& v, int b) { button_op(v.session.con, v.buttons, b, kButtonPress); }
void release(GraphView& v, int b) { button_op(v.session.con, v.buttons, b, kButtonRelease); }
int64_t now_ms(const GraphView& v) { return v.session.clock->monotonic_ms(); }
// The first panel's span stands for the view's time window. It is 1 when no panel is laid out.
double span(const GraphView& v) { return v.panels > 0 ? v.panel[0].span : 1.0; }

void select(GraphView& v, int b) {
  // Selection stops at the first and last button rather than wrapping.
  b = std::clamp(b, 0, kButtonCount - 1);
  if (b == v.selected) return;
  button_op(v.session.con, v.buttons, v.selected, kButtonFrame0);
  button_op(v.session.con, v.buttons, b, kButtonFrame1);
  v.selected = b;
}

// Steps 4 and 5: how many graphs of which variables.
bool choose_graphs(GraphView& v) {
  GraphState& g = v.live.graph;
  Console& con = v.session.con;
  const int shown = v.desc.shown;
  v.n = shown <= kPlainShownMax ? shown : kListGraphs;
  if (v.run.mode == kGraphPlain) {
    // In plain mode nothing is asked. A kept graph count overrides the default.
    if (g.saved.graphs > 0) v.n = g.saved.graphs;
  } else {
    if (g.display_answer.empty()) {
      // The first default lists the first channel variables. Example: three shown variables give
      // "0,1,2,".
      const int asked = std::min(shown, kPlainShownMax);
      for (int i = 0; i < asked; ++i) g.display_answer += std::to_string(i) + ",";
    }
    std::string answer;
    console_blank(con, 1, kPromptRow, 80);
    console_goto(con, 1, kPromptRow);
    prompt_string(con, "Graphs to display (0,1..): ", g.display_answer, answer, kAnswerMax);
    // Escape leaves the view before the link is set up; show_graphs returns 1 at once.
    if (con.prompt.escape_flag) return false;
    g.display_answer = answer;
    // An answer starting with 'o' first asks for the overlay graphs; parse_graph_list later
    // ignores that 'o'.
    if (!answer.empty() && answer[0] == 'o') {
      std::string overlay;
      console_blank(con, 1, kPromptRow, 80);
      console_goto(con, 1, kPromptRow);
      prompt_string(con, "Graphs to overlay(0)(1,2..): ", g.overlay_answer, overlay, kAnswerMax);
      if (con.prompt.escape_flag) return false;
      g.overlay_answer = overlay;
      parse_overlay(overlay, v.count, v.overlay);
    }
    // The graph count is how many numbers were read. An answer without numbers gives 0 graphs and
    // the "No source" line.
    v.n = parse_graph_list(answer, v.count, g.list);
  }
  // Covers plain mode too, where the list may still hold −1 from a saved setting or a variable
  // past count.
  for (int& var : g.list)
    if (var < 0 || var >= v.count) var = 0;
  return true;
}

void panel_draw(GraphView& v, int flags) {
  // The clear-screen flag is stripped so a panel redraw never wipes the graphs.
  panel_update(v.session, 1, flags & ~kPanelClearScreen);
}

void gain_file_note(GraphView& v) {
  const GainFileTable& t = v.live.graph.gain_file;
  // Shown only when the file matched, also for another unit type.
  if (t.association < kGainFileFound) return;
  console_print_at(v.session.con, 1, kPromptRow, "Associated gain file: %s,%s%s", t.path.c_str(),
                   t.association == kGainFileOtherType ? "wrong type," : "",
                   data_channel_name(v.slot).c_str());
}

// The scale in use becomes the saved scale.
void keep_scale(GraphView& v) {
  SavedScale& s = v.live.graph.saved;
  // A graph count of 0 leaves the kept count unchanged.
  if (v.n > 0) s.graphs = v.n;
  s.timeline = v.timeline;
  // Only laid-out panels are copied. The other places keep their earlier saved values.
  for (int i = 0; i < v.panels; ++i) {
    s.vars[i] = v.panel[i].var;
    s.gains[i] = v.panel[i].gain;
    s.offsets[i] = v.panel[i].offset;
  }
}

void respan(GraphView& v) {
  for (int i = 0; i < v.panels; ++i) panel_window(v, v.panel[i]);
}

// A change of the scales: drawn again at once from the history.
void scales_changed(GraphView& v) {
  respan(v);
  // When running, the redraw reaches the sweep position but at most one step short of the window's
  // end. When stopped, it covers the whole window.
  const double length = v.stopped ? span(v) : std::min(v.tpos, span(v) - v.dt);
  redraw_history(v, std::max(length, 0.0));
}

void show_auto_note(GraphView& v) {
  std::string note = "- auto ";
  if (v.auto_offset_once || v.auto_offset_always) note += " offs ";
  if (v.auto_gain_once || v.auto_gain_always) note += " gain ";
  label_text(v, note);
  // clear_auto_note_when_due puts the label back after five seconds.
  v.auto_note_until = now_ms(v) + kNoteMs;
}

void clear_auto_note_when_due(GraphView& v) {
  // 0 means no note is showing.
  if (v.auto_note_until == 0 || now_ms(v) < v.auto_note_until) return;
  v.auto_note_until = 0;
  // While Fullfill waits, its message stays in place of the label.
  if (!v.fullfill) show_label(v);
}

void run_auto_scaling(GraphView& v) {
  const bool gain = v.auto_gain_once || v.auto_gain_always;
  const bool offset = v.auto_offset_once || v.auto_offset_always;
  auto_scale(v, gain, offset);
  // The once flags serve a single scaling. The always flags stay until Ctrl-E clears them.
  v.auto_gain_once = v.auto_offset_once = false;
  v.auto_due = false;
}

void set_auto(GraphView& v, bool gain, bool offset, bool always) {
  if (always) {
    v.auto_gain_always = gain;
    v.auto_offset_always = offset;
  } else {
    v.auto_gain_once = gain;
    v.auto_offset_once = offset;
  }
  // auto_due makes the next sweep end scale, even when only the once flags are set.
  v.auto_due = true;
  show_auto_note(v);
}

void stop(GraphView& v) {
  press(v, kStopButton);
  log_close(v.session, v.live.log, kPromptRow);
  // Stopping releases every other button, so only Stop shows pressed.
  for (int b : {kLogButton, kQuitButton, kRunButton, kFullfillButton}) release(v, b);
  v.stopped = true;
  // A pending Fullfill is dropped.
  v.fullfill = false;
  show_label(v);
}

void start_log(GraphView& v) {
  UnitSession& s = v.session;
  press(v, kLogButton);
  // Any open log is closed first. Ring recording ends, since on_telegram logs instead of recording
  // while a log is active.
  log_close(s, v.live.log, kPromptRow);
  v.ring_recording = false;
  // A log that fails to open leaves the button released.
  if (!log_open(s, v.live, v.desc, kPromptRow, kLogFirstMax)) release(v, kLogButton);
  // Resetting both times keeps the time spent opening the log from counting as silence or as a
  // late poll.
  v.mark_ms = v.data_ms = now_ms(v);
  link_purge(*s.link);
}

void save_gain_setting(GraphView& v) {
  UnitSession& s = v.session;
  // Available only in production mode.
  if (!s.options->production_mode) return;
  Console& con = s.con;
  console_blank(con, 1, kPromptRow, 80);
  console_goto(con, 1, kPromptRow);
  // Only the answer 1 saves.
  if (prompt_yes_no(con, "Save gain setting to file ?", 0) != 1) return;
  // The current scale is kept first, so the file receives what is on screen.
  keep_scale(v);
  const bool ok = gain_file_save(v.live.graph, s.options->config_dir, s.config.annotation, v.slot,
                                 s.info.type_code);
  console_print(con, ok ? " OK" : " NOT OK");
}

void activate(GraphView& v) {
  UnitSession& s = v.session;
  switch (v.selected) {
    case kScaleButton:
      press(v, kScaleButton);
      scale_editor(v);
      v.data_ms = now_ms(v);  // the editor's wait for keys is no silence of the unit
      release(v, kScaleButton);
      respan(v);
      // When stopped, the redraw ends half a step before the window's end.
      redraw_history(v, v.stopped ? span(v) - v.dt / 2 : span(v));
      break;
    case kLogButton:
      start_log(v);
      break;
    case kFullfillButton:
      press(v, kFullfillButton);
      // The sweep then runs to the window's end and chooses Stop (see sweep).
      v.fullfill = true;
      label_text(v, "- wait for end of graph..");
      break;
    case kQuitButton:
      press(v, kQuitButton);
      log_close(s, v.live.log, kPromptRow);
      // Ends the loop in run; show_graphs then keeps the scale.
      v.quit = true;
      break;
    case kStopButton:
      stop(v);
      break;
    // Run: the sweep goes on and the polling and silence clocks restart from now.
    default:
      press(v, kRunButton);
      release(v, kStopButton);
      v.stopped = false;
      v.mark_ms = v.data_ms = now_ms(v);
      link_purge(*s.link);
      break;
  }
}

void choose(GraphView& v, int b) {
  select(v, b);
  activate(v);
}

void apply_preset(GraphView& v, int preset) {
  const auto& gains = v.live.graph.presets.gains[preset];
  // Preset gains are clamped into the gain table before use.
  for (int i = 0; i < v.panels; ++i) v.panel[i].gain = std::clamp(gains[i], 0, kGainMax);
  scales_changed(v);
}

void change_timeline(GraphView& v, int dir) {
  v.timeline = std::clamp(v.timeline + dir, 0, kTimelineMax);
  scales_changed(v);
}

void set_colours(GraphView& v, uint32_t fg, uint32_t bg) {
  v.run.fg = fg;
  v.run.bg = bg;
  scales_changed(v);
}

void toggle_status_bits(GraphView& v, bool& shown) {
  shown = !shown;
  Console& con = v.session.con;
  // Columns 40..79 of the prompt row are blanked in both directions of the toggle.
  console_blank(con, kStatusBitsColumn, kPromptRow, 79);
  if (!shown) return;
  char bits[40];
  console_print_at(con, kStatusBitsColumn, kPromptRow, "%s",
                   status_bits_line(v.session.info.unit_status_word, bits));
}

void ring_key(GraphView& v, int key) {
  // Ring keys do nothing while a log is being written.
  if (v.live.log.active) return;
  // 'y' writes the ring out and resets it. '-' resets it and starts recording.
  if (key == 'y') ring_dump(v.session, v.live, v.desc, v.ring, kPromptRow);
  ring_reset(v.ring, v.desc.shown);
  if (key == '-') v.ring_recording = true;
}

bool navigation_key(GraphView& v, int key) {
  switch (key) {
    case key::kTab:
    case key::kDown:
    case key::kRight:
      select(v, v.selected + 1);
      return true;
    case key::kUp:
    case key::kLeft:
    // Keypad Enter moves the selection back rather than activating it.
    case key::kKeypadEnter:
      select(v, v.selected - 1);
      return true;
    case key::kHome:
      select(v, kScaleButton);
      return true;
    case key::kEnd:
      select(v, kRunButton);
      return true;
    case key::kReturn:
      activate(v);
      return true;
    default:
      return false;
  }
}

bool button_key(GraphView& v, int key) {
  switch (key) {
    case 'G':
    case 'g':
      choose(v, kScaleButton);
      return true;
    case 'L':
    case 'l':
      choose(v, kLogButton);
      return true;
    case 'F':
    case 'f':
      choose(v, kFullfillButton);
      return true;
    case key::kEscape:
    case '.':
    case 'Q':
    case 'q':
      choose(v, kQuitButton);
      return true;
    case 'S':
    case 's':
      choose(v, kStopButton);
      return true;
    case 'R':
    case 'r':
      choose(v, kRunButton);
      return true;
    default:
      return false;
  }
}

bool scaling_key(GraphView& v, int key) {
  switch (key) {
    case key::ctrl('a'):
      set_auto(v, true, false, false);
      return true;
    case key::ctrl('o'):
      set_auto(v, false, true, false);
      return true;
    case key::ctrl('b'):
      set_auto(v, true, true, false);
      return true;
    case key::alt('a'):
      set_auto(v, true, false, true);
      return true;
    case key::alt('o'):
      set_auto(v, false, true, true);
      return true;
    case key::alt('b'):
      set_auto(v, true, true, true);
      return true;
    case key::ctrl('e'):
      v.auto_gain_always = v.auto_offset_always = false;
      return true;
    case key::ctrl('n'):
      run_auto_scaling(v);
      redraw_history(v, v.dt / 2);
      return true;
    case key::ctrl('x'):
      change_timeline(v, 1);
      return true;
    case key::ctrl('z'):
      change_timeline(v, -1);
      return true;
    case key::ctrl('u'):
    case key::alt('u'):
      scales_changed(v);
      return true;
    case key::ctrl('y'):
      set_colours(v, kDarkFg, kDarkBg);
      return true;
    case key::alt('y'):
      set_colours(v, kLightFg, kLightBg);
      return true;
    default:
      return false;
  }
}

void handle_key(GraphView& v, int key, bool& status_bits) {
  // The first handler that claims the key wins. Ring keys, presets, save and the status bits are
  // looked at only when none did. Every key, claimed or not, redraws the buttons and the ring
  // mark.
  if (navigation_key(v, key) || button_key(v, key) || scaling_key(v, key)) {
  } else if (key == '-' || key == 'y') {
    ring_key(v, key);
  } else if (key >= '1' && key <= '6') {
    apply_preset(v, key - '1');
  } else if (key == 'w') {
    save_gain_setting(v);
  } else if (key == key::alt('s')) {
    toggle_status_bits(v, status_bits);
  }
  draw_buttons(v);
  status_at(v, kRingMarkColumn, kStatusRow, v.ring_recording ? "R" : " ");
}

int describe(GraphView& v, int result) {
  // Only results whose telegram item was copied are described; others pass through unchanged.
  if (!telegram_item_copied(result)) return result;
  UnitSession& s = v.session;
  ProtocolContext& proto = *s.proto;
  const int code = describe_frame(proto, proto.last_answer, sizeof proto.last_answer);
  panel_draw(v, code);
  // A status description becomes kOtherFrame, so receive_pass reads on for the next frame.
  return code == kDescribeStatus ? tg::kOtherFrame : result;
}

int receive(GraphView& v, int poll) {
  UnitSession& s = v.session;
  // The forced state word is set only for this call. The unit status word is put back afterwards,
  // so it changes only through store_values.
  s.rx.forced_state_word = v.desc.protocol;
  const uint32_t word = s.info.unit_status_word;
  const int result = telegram_receive(*s.proto, v.desc, v.slots, poll, v.slot, v.run.start_time);
  s.info.unit_status_word = word;
  s.rx.forced_state_word = 0;
  return result;
}

// The values of every channel variable into the history, in shown units.
void store_values(GraphView& v) {
  const VarCatalogue& cat = v.live.catalogue;
  const int unit = v.session.options->angle_unit;
  // Angle unit 0 leaves values as they are, 3 multiplies by 1018.5916, and any other unit by
  // 57.29578.
  const double factor = unit == 0 ? 1.0 : unit == 3 ? 1018.5916 : 57.29578;
  // One history sample is opened, then every variable is stored into it.
  v.history.advance();
  for (int i = 0; i < v.count; ++i) {
    const ChannelVar cv = v.desc.vars[i];
    const VarEntry& entry = cat.at(cv.number);
    double value;
    if (entry.native_type == kNativeReal) {
      value = telegram_value_real(cat, v.desc, v.slots, i);
      // The factor applies only to real variables scaled as angles or rates.
      if (entry.scale & (kScaleAngle | kScaleRate)) value *= factor;
    } else {
      value = static_cast<double>(telegram_value_integer(v.desc, v.slots, i));
    }
    v.values[i] = value;
    v.history.store(i, value);
    // A change of the status variable redraws the panel's status line.
    if (cv.number == kVarStatus && cv.type == tg::kTypeI32) {
      const uint32_t word = static_cast<uint32_t>(v.slots.get<int32_t>(i));
      if (word != v.session.info.unit_status_word) {
        v.session.info.unit_status_word = word;
        panel_draw(v, kPanelStatusLine);
      }
    }
    if (cv.number == kVarDateTime && cv.type == tg::kTypeI32) {
      const int64_t seconds = v.slots.get<int32_t>(i);
      // The date is rewritten only when its seconds change.
      if (seconds != v.shown_time) {
        v.shown_time = seconds;
        status_at(v, kTimeColumn, kTimeRow, date_text(seconds).c_str());
      }
    }
  }
}

void show_counter(GraphView& v, int result) {
  char text[16];
  // The counter is right-aligned in six places.
  std::snprintf(text, sizeof text, "%6ld", v.counter);
  status_at(v, kCounterColumn, kStatusRow, text);
  // The notice comes on the first reduced telegram. The cycle text returns on the first telegram
  // that is not reduced.
  if (result == tg::kReduced && !v.reduced_shown) {
    status_at(v, kNoticeColumn, kStatusRow, " Reduced accuracy   ");
    v.reduced_shown = true;
  } else if (result != tg::kReduced && v.reduced_shown) {
    show_cycle(v);
    v.reduced_shown = false;
  }
}

// Plain and selective modes: the sweep moves on, and at its end stops
// (Fullfill) or starts again from the middle.
void sweep(GraphView& v) {
  v.tpos += v.dt;
  // Example: a span of 75 s and dt 0.1 plot each telegram until tpos reaches 74.95. Then the sweep
  // either stops (Fullfill) or scales and redraws from half the window.
  if (v.tpos < span(v) - v.dt / 2) {
    plot_newest(v);
    return;
  }
  if (v.fullfill) {
    plot_newest(v);
    choose(v, kStopButton);
    return;
  }
  if (v.auto_due || v.auto_gain_always || v.auto_offset_always) run_auto_scaling(v);
  redraw_history(v, span(v) / 2);
}

void on_telegram(GraphView& v, int result) {
  UnitSession& s = v.session;
  // Counting and the data time run for every telegram, even while stopped.
  ++v.counter;
  v.data_ms = now_ms(v);
  // The first telegram after a silence blanks the notice and restores the cycle text.
  if (v.silence_shown >= 0) {
    status_at(v, kNoticeColumn, kStatusRow, std::string(kSilenceWidth, ' ').c_str());
    show_cycle(v);
    v.silence_shown = -1;
  }
  if (v.live.log.active) {
    // When the log ends for any reason, its button is released and Run is chosen.
    if (log_step(s, v.live, v.desc, v.slots, kPromptRow) != kLogGoing) {
      release(v, kLogButton);
      choose(v, kRunButton);
    }
  } else if (v.ring_recording) {
    ring_store(v.ring, v.slots);
  }
  const int backlog = link_queued(*s.link);
  // The warning is shown once and kept for the rest of the view.
  if (backlog >= kGraphOverrunBacklog && !v.overrun_shown) {
    status_at(v, kOverrunColumn, kStatusRow, "-overrun");
    v.overrun_shown = true;
  }
  // While stopped, or while too much is queued, telegrams are only counted, logged or recorded,
  // not stored or drawn.
  if (v.stopped || backlog >= kGraphDrawBacklog) return;
  store_values(v);
  show_counter(v, result);
  draw_list_values(v);
  if (v.run.mode != kGraphScrolling) {
    sweep(v);
    return;
  }
  // The whole window moves: drawn once per frame the console presents.
  if (now_ms(v) - v.scrolled_ms < s.con.refresh_interval) return;
  v.scrolled_ms = now_ms(v);
  draw_scrolled(v);
}

void receive_pass(GraphView& v) {
  UnitSession& s = v.session;
  if (v.poll != 0) {
    // The poll mark advances by one cycle. If it lags a full cycle or more, it jumps to now, so
    // missed polls are not repeated in a burst. Example: cycle 250, mark 1000 and now 1600 give
    // 1250; 350 ≥ 250, so the mark becomes 1600.
    v.mark_ms += v.cycle;
    if (now_ms(v) - v.mark_ms >= v.cycle) v.mark_ms = now_ms(v);
    link_purge(*s.link);
  }
  int poll = v.poll;
  int result;
  for (;;) {
    result = receive(v, poll);
    // Only the first read of a pass sends the poll. Later reads just wait for frames.
    poll = 0;
    if (result != tg::kTimeout && result != tg::kGood && result != tg::kReduced)
      result = describe(v, result);
    // Other frames are read past until a telegram, a timeout or an error comes, or a key is
    // waiting.
    if (result != tg::kOtherFrame || key_poll(s.con)) break;
  }
  if (result == tg::kGood || result == tg::kReduced) {
    on_telegram(v, result);
    return;
  }
  // After a timeout or error, the next poll waits a full cycle from now.
  v.mark_ms = now_ms(v);
}

bool receive_due(GraphView& v) {
  // Polling is due once a cycle has passed since the mark. Streaming is due whenever input is
  // waiting.
  if (v.poll != 0) return now_ms(v) - v.mark_ms >= v.cycle;
  return link_available(*v.session.link) > 0;
}

void idle_wait(GraphView& v) {
  UnitLink& link = *v.session.link;
  if (v.poll == 0) {
    pause_for_input(link, kIdleWaitMs);
    return;
  }
  const int64_t left = v.mark_ms + v.cycle - now_ms(v);
  // The wait is what remains of the cycle, held within 1..10 ms. Example: 3 ms left gives 3; 200
  // ms left gives 10.
  pause_ms(link, static_cast<int>(std::clamp<int64_t>(left, 1, kIdleWaitMs)));
}

// A streaming channel that brought no telegram for longer than
// kSilenceMinMs or three cycles says so, in the error colour, in the cycle
// text's place until one comes.
void show_silence(GraphView& v) {
  if (v.poll != 0) return;
  const int64_t quiet = now_ms(v) - v.data_ms;
  // Example: a 500 ms cycle is called silent after 1500 ms, and a 100 ms cycle after 1000 ms.
  if (quiet <= std::max<int64_t>(kSilenceMinMs, int64_t{kSilenceCycles} * v.cycle)) return;
  const int seconds = static_cast<int>(std::min<int64_t>(quiet / 1000, kSilenceShownMax));
  // The notice is rewritten only when the shown second changes.
  if (seconds == v.silence_shown) return;
  v.silence_shown = seconds;
  std::string text = " - no data for " + std::to_string(seconds) + " s";
  text.resize(kSilenceWidth, ' ');
  status_at(v, kNoticeColumn, kStatusRow, text.c_str(), true);
}

void run(GraphView& v) {
  UnitSession& s = v.session;
  bool status_bits = false;
  // Starts the silence clock, so the time before the first telegram counts from here.
  v.data_ms = now_ms(v);
  while (!v.quit) {
    if (receive_due(v)) {
      for (int n = 0; n < kPassesPerKeyLook && receive_due(v); ++n) receive_pass(v);
    } else {
      // The log is flushed only when no receiving is due.
      log_flush(s, v.live.log, true, kPromptRow);
      idle_wait(v);
    }
    clear_auto_note_when_due(v);
    show_silence(v);
    // A key is read only when one is waiting, so the loop never blocks on the keyboard.
    if (key_poll(s.con)) handle_key(v, key_wait(s.con), status_bits);
  }
}

}  // namespace
}  // namespace gview

int show_graphs(UnitSession& session, LiveData& live, GraphHistory& history, GraphRun& run) {
  using namespace gview;
  int slot = 0;
  // Returns 0 when the view cannot start or the history has no memory. Every other way out returns
  // 1.
  if (!view_may_start(session, live, kStart, slot)) return 0;
  Console& con = session.con;
  if (!history.ensure()) {
    console_print(con, "\nNo memory for the graph history (%d x %d values)", history.variables(),
                  history.samples());
    return 0;
  }
  GraphView v(session, live, history, run);
  v.slot = slot;
  // This runs before choose_graphs, so a matched setting supplies the default list and graph
  // count.
  find_saved_setting(v);
  v.label = telegram_spec_from_channel(session.config, slot, v.desc);
  // Graphs can use only as many variables as the history holds.
  v.count = std::min<int>(v.desc.count, history.variables());
  v.timeline = live.graph.saved.timeline;
  log_set_defaults(session, live.log, session.config);
  console_set_window(con, 1, 1, 80, 40);
  console_scrolling(con, false);
  colour_pair1(con, 1);
  console_clear(con);
  panel_draw(v, kPanelWhole | kPanelStatusLine);
  // Escape at a question leaves before the link guard is made.
  if (!choose_graphs(v)) return 1;
  panel_draw(v, kPanelWhole | kPanelStatusLine);
  draw_header(v);
  layout_panels(v);
  if (v.n == 0) console_print_at(con, 1, kPromptRow, "No source on current channel :(");
  gain_file_note(v);
  draw_list_names(v);
  draw_buttons(v);
  v.format_counters.fill(20);
  ring_reset(v.ring, v.desc.shown);
  {
    // The guard's scope covers the whole run. Leaving the block puts the link, receiver and
    // console back before the scale is kept.
    ViewLinkGuard guard(session, live, slot, kStart);
    if (guard.port_in_use() != 0) port_in_use(v, guard.port_in_use());
    v.tpos = 0;
    v.mark_ms = session.clock->monotonic_ms();
    gview::run(v);
  }
  keep_scale(v);
  return 1;
}

}  // namespace vorn
