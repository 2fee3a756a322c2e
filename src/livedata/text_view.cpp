// The text data view (see text_view.h): the header and buttons, the receive
// loop with its polling clock, the keys and the buttons' actions. Its start
// checks and the guard that puts the link and the receiver back on every way
// out are the ones the graph view shares (view_start.h).
#include "livedata/text_view.h"

#include <algorithm>
#include <cstdio>

#include "console/keycodes.h"
#include "livedata/live_data.h"
#include "livedata/text_view_parts.h"
#include "livedata/view_start.h"
#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "session/panel_state.h"
#include "session/unit_session.h"

namespace vorn {
namespace view {
namespace {

constexpr int kPolledOffset = 100;    // the poll word: protocol + 100
constexpr int kOldUnitVersion = 250;  // units below count short intervals in ticks
constexpr int kTickIntervalBelow = 25;
constexpr int kHeaderColumn = 2;
constexpr int kUdpRow = 1;
constexpr int kMessageSeconds = 5;  // a described message stays this long
constexpr int kIdleWaitMs = 10;     // a wait for input between passes
// Telegrams taken one after another before the keys are looked at: a look
// at the keys may sleep a little, and a loaded machine makes that longer,
// so one telegram per look would let a fast channel's backlog grow.
constexpr int kPassesPerKeyLook = 50;
constexpr int kHelpRow = 5;
constexpr int kHelpLastColumn = 65;
constexpr int kStatusLastColumn = 79;
// A streaming channel is called silent after the longer of these.
constexpr int64_t kSilenceMinMs = 1000;
constexpr int kSilenceCycles = 3;

// The buttons: 10 characters wide, 14 pixels high, at x = 12 + 104 i, y = 162.
constexpr int kButtonX = 12, kButtonStep = 104, kButtonY = 162;
constexpr int kButtonChars = 10, kButtonHeight = 14;
constexpr const char* kButtonLabels[kButtonCount] = {"Log 2 file", "   Quit   ", "   Stop   ",
                                                     "   Run    "};
constexpr int kButtonKeys[kButtonCount] = {'l', 'q', 's', 'r'};

// How this view starts: nothing of a unit in virgin configuration, the
// output command before the status query, the log's messages on its row.
constexpr ViewStart kStart = {true, false, false, kLogRow};

void draw_header(TextView& v, const std::string& label) {
  Console& con = v.session.con;
  if (v.desc.interval == 0) {
    v.poll = v.desc.protocol + kPolledOffset;
    v.cycle = kPollCycleMs;
    console_print_at(con, kHeaderColumn, kHeaderRow, "Data polled,ca 5.0 Hz ");
  } else {
    int interval = v.desc.interval;
    console_print_at(con, kHeaderColumn, kHeaderRow, "Cycle time: ");
    if (v.session.info.sw_version < kOldUnitVersion && interval < kTickIntervalBelow) {
      interval *= kTickFactor;
      console_print(con, "sync ");
    }
    v.cycle = interval;
    colour_pair2(con, 1);
    console_print(con, "%5d ms", interval);
    colour_pair1(con, 1);
  }
  console_goto(con, kTimeColumn, kHeaderRow);
  console_puts_plain(con, label.c_str());
  if (v.slot > kLastSerialSlot)
    console_print_at(con, kHeaderColumn, kUdpRow, "UDP channel %d ", v.slot - kLastSerialSlot);
}

void draw_buttons(TextView& v) {
  Console& con = v.session.con;
  zones_clear(con);
  for (int i = 0; i < kButtonCount; ++i) {
    const int x = kButtonX + kButtonStep * i;
    button_init(v.buttons, 0, i, x, kButtonY, kButtonLabels[i], kButtonChars, 0, kButtonNormal);
    button_op(con, v.buttons, i, kButtonFrame0);
    zone_set(con, i, x, kButtonY, kButtonChars * kCellWidth, kButtonHeight, kButtonKeys[i], true);
  }
  button_op(con, v.buttons, kRunButton, kButtonFrame1);
  button_op(con, v.buttons, kRunButton, kButtonPress);
  for (int i = 0; i < kButtonCount; ++i) button_op(con, v.buttons, i, kButtonLabel);
}

void press(TextView& v, int b) { button_op(v.session.con, v.buttons, b, kButtonPress); }
void release(TextView& v, int b) { button_op(v.session.con, v.buttons, b, kButtonRelease); }
int64_t now_ms(const TextView& v) { return v.session.clock->monotonic_ms(); }

void select(TextView& v, int b) {
  b = std::clamp(b, 0, kButtonCount - 1);
  if (b == v.selected) return;
  button_op(v.session.con, v.buttons, v.selected, kButtonFrame0);
  button_op(v.session.con, v.buttons, b, kButtonFrame1);
  v.selected = b;
}

void start_log(TextView& v) {
  UnitSession& s = v.session;
  press(v, kLogButton);
  log_close(s, v.live.log, kLogRow);
  v.ring_recording = false;
  if (!log_open(s, v.live, v.desc, kLogRow, kLiveLogFirstMax)) release(v, kLogButton);
  v.counter = 0;
  v.mark_ms = v.data_ms = now_ms(v);
  link_purge(*s.link);
}

void activate(TextView& v) {
  UnitSession& s = v.session;
  switch (v.selected) {
    case kLogButton:
      start_log(v);
      break;
    case kQuitButton:
      press(v, kQuitButton);
      for (int b : {kLogButton, kStopButton, kRunButton}) release(v, b);
      log_close(s, v.live.log, kLogRow);
      v.quit = true;
      break;
    case kStopButton:
      press(v, kStopButton);
      log_close(s, v.live.log, kLogRow);
      for (int b : {kLogButton, kQuitButton, kRunButton}) release(v, b);
      v.paused = true;
      link_purge(*s.link);
      break;
    default:
      press(v, kRunButton);
      release(v, kStopButton);
      v.paused = false;
      v.mark_ms = v.data_ms = now_ms(v);
      link_purge(*s.link);
      break;
  }
  for (int b = 0; b < kButtonCount; ++b) button_op(s.con, v.buttons, b, kButtonLabel);
}

void choose(TextView& v, int b) {
  select(v, b);
  activate(v);
}

// F1: the help line stands where the buttons are drawn, so once its key
// came it is blanked and the buttons are drawn again as they were.
void show_help(TextView& v) {
  Console& con = v.session.con;
  console_blank(con, 1, kHelpRow, kHelpLastColumn);
  console_print_at(con, 1, kHelpRow, "Use LEFT, RIGHT arrows to navigate, 'Enter' to select");
  key_wait(con);
  v.data_ms = now_ms(v);  // the wait for the key is no silence of the unit
  console_blank(con, 1, kHelpRow, kHelpLastColumn);
  for (int b = 0; b < kButtonCount; ++b) {
    button_op(con, v.buttons, b, kButtonErase);
    button_op(con, v.buttons, b, v.buttons[b].frame_style != 0 ? kButtonFrame1 : kButtonFrame0);
    button_op(con, v.buttons, b, kButtonLabel);
  }
}

void toggle_status_bits(TextView& v) {
  v.status_bits = !v.status_bits;
  console_blank(v.session.con, kStatusBitsColumn, 1, kStatusLastColumn);
  console_blank(v.session.con, kStatusBitsColumn, 2, kStatusLastColumn);
  v.status_redraw = v.status_bits;
}

// Alt-x: the hex columns come and go, so the rows are drawn afresh.
void toggle_hex(TextView& v) {
  v.live.hex_mode = !v.live.hex_mode;
  for (int row = kFirstValueRow; row < kFirstValueRow + kRowsPerHalf; ++row)
    console_blank(v.session.con, 1, row, kStatusLastColumn);
  v.time_drawn.fill(false);
  draw_row_names(v);
}

// "-": the ring starts recording afresh. "y": the ring is written out.
void ring_key(TextView& v, int key) {
  if (v.live.log.active) return;
  if (key == 'y') ring_dump(v.session, v.live, v.desc, v.ring, kLogRow);
  ring_reset(v.ring, v.desc.shown);
  v.counter = 0;
  if (key == '-') v.ring_recording = true;
}

void handle_key(TextView& v, int key) {
  switch (key) {
    case key::kTab:
    case key::kDown:
    case key::kRight:
      select(v, v.selected + 1);
      break;
    case key::kUp:
    case key::kLeft:
    case key::kKeypadEnter:
      select(v, v.selected - 1);
      break;
    case key::kHome:
      select(v, kLogButton);
      break;
    case key::kEnd:
      select(v, kRunButton);
      break;
    case key::kReturn:
      activate(v);
      break;
    case key::kEscape:
    case '.':
    case 'Q':
    case 'q':
      choose(v, kQuitButton);
      break;
    case 'L':
    case 'l':
      choose(v, kLogButton);
      break;
    case 'S':
    case 's':
      choose(v, kStopButton);
      break;
    case 'R':
    case 'r':
      choose(v, kRunButton);
      break;
    case '-':
    case 'y':
      ring_key(v, key);
      break;
    case key::fkey(1):
      show_help(v);
      break;
    case key::alt('s'):
      toggle_status_bits(v);
      break;
    case key::alt('x'):
      toggle_hex(v);
      break;
    default:
      break;
  }
}

// A result that is no telegram: the item described on the panel when the
// decoder kept it. A status message counts as another frame.
int describe(TextView& v, int result) {
  if (!telegram_item_copied(result)) return result;
  UnitSession& s = v.session;
  ProtocolContext& proto = *s.proto;
  const int code = describe_frame(proto, proto.last_answer, sizeof proto.last_answer);
  if (s.panel_update) s.panel_update(s, code);
  if (code & kDescribeMessage) v.clear_time = s.clock->calendar_seconds() + kMessageSeconds;
  if (code & kPanelStatusLine) v.status_redraw = true;
  return code == kDescribeStatus ? tg::kOtherFrame : result;
}

int receive(TextView& v, int poll) {
  UnitSession& s = v.session;
  s.rx.forced_state_word = v.desc.protocol;
  const uint32_t word = s.info.unit_status_word;
  const int result = telegram_receive(*s.proto, v.desc, v.slots, poll, v.slot, v.start_time);
  s.info.unit_status_word = word;
  s.rx.forced_state_word = 0;
  return result;
}

void on_telegram(TextView& v, int result) {
  UnitSession& s = v.session;
  ++v.counter;
  v.data_ms = now_ms(v);
  if (v.silence_shown >= 0) {
    console_print_at(s.con, kNoticeColumn, kHeaderRow, "%*s", kSilenceWidth, "");
    v.silence_shown = -1;
  }
  if (v.waiting_shown) {
    console_print_at(s.con, kNoticeColumn, kHeaderRow, "%*s", kNoticeWidth, "");
    v.waiting_shown = false;
  }
  if (v.live.log.active) {
    if (log_step(s, v.live, v.desc, v.slots, kLogRow) != kLogGoing) {
      release(v, kLogButton);
      choose(v, kRunButton);
    }
  } else if (v.ring_recording && ring_store(v.ring, v.slots)) {
    v.counter = v.ring.stored;
  }
  if (link_pending(*s.link) < kRedrawBacklog) draw_telegram(v, result);
}

// What the view waits for: data, or a live-data port it could not take.
void show_waiting(TextView& v) {
  Console& con = v.session.con;
  if (v.port_in_use == 0) {
    console_print_at(con, kNoticeColumn, kHeaderRow, " - wait for data..");
    return;
  }
  colour_pair4(con, 1);
  console_print_at(con, kNoticeColumn, kHeaderRow, " - port %d in use", v.port_in_use);
  colour_pair1(con, 1);
}

// One receive pass: telegrams are counted, logged and drawn; other frames
// are described, and while they keep coming and no key waits the view
// receives again.
void receive_pass(TextView& v) {
  UnitSession& s = v.session;
  if (v.poll != 0) {
    v.mark_ms += v.cycle;
    if (now_ms(v) - v.mark_ms >= v.cycle) v.mark_ms = now_ms(v);  // no burst after a stall
    link_purge(*s.link);
  }
  int poll = v.poll;
  int result;
  for (;;) {
    result = receive(v, poll);
    poll = 0;  // another frame is not asked for again
    if (v.status_redraw) draw_status(v);
    if (result != tg::kTimeout && result != tg::kGood && result != tg::kReduced)
      result = describe(v, result);
    if (result != tg::kOtherFrame || key_poll(s.con)) break;
  }
  if (result == tg::kGood || result == tg::kReduced) {
    on_telegram(v, result);
    return;
  }
  show_waiting(v);
  v.waiting_shown = true;
  v.mark_ms = now_ms(v);
}

bool receive_due(TextView& v) {
  if (v.paused) return false;
  if (v.poll != 0) return now_ms(v) - v.mark_ms >= v.cycle;
  return link_available(*v.session.link) > 0;
}

// Waits a little for input between passes. Only a streaming view that is
// not paused wakes on the link's input: otherwise the bytes it leaves
// waiting would end every wait at once.
void idle_wait(TextView& v) {
  UnitLink& link = *v.session.link;
  if (v.paused) {
    pause_ms(link, kIdleWaitMs);
    return;
  }
  if (v.poll == 0) {
    pause_for_input(link, kIdleWaitMs);
    return;
  }
  const int64_t left = v.mark_ms + v.cycle - now_ms(v);
  pause_ms(link, static_cast<int>(std::clamp<int64_t>(left, 1, kIdleWaitMs)));
}

void clear_message_when_due(TextView& v) {
  UnitSession& s = v.session;
  if (v.clear_time == 0 || s.clock->calendar_seconds() < v.clear_time) return;
  v.clear_time = 0;
  s.proto->frame_text[0] = 0;
  if (s.panel_update) s.panel_update(s, kPanelMessageLine);
}

// "R" while the ring records, else a blank; drawn only when it changes, so
// an idle view leaves the screen as it is.
void show_ring_mark(TextView& v) {
  const int mark = v.ring_recording ? 1 : 0;
  if (v.ring_mark_shown == mark) return;
  v.ring_mark_shown = mark;
  console_print_at(v.session.con, kRingMarkColumn, kHeaderRow, v.ring_recording ? "R" : " ");
}

// A streaming channel that brought no telegram for longer than
// kSilenceMinMs or three cycles says so, in the error colour, until one
// comes. A poll and a paused view have their own notices.
void show_silence(TextView& v) {
  // A port in use explains the silence: its notice stays.
  if (v.poll != 0 || v.paused || v.port_in_use != 0) return;
  const int64_t quiet = now_ms(v) - v.data_ms;
  if (quiet <= std::max<int64_t>(kSilenceMinMs, int64_t{kSilenceCycles} * v.cycle)) return;
  const int seconds = static_cast<int>(std::min<int64_t>(quiet / 1000, kSilenceShownMax));
  if (seconds == v.silence_shown) return;
  v.silence_shown = seconds;
  Console& con = v.session.con;
  char text[48];
  std::snprintf(text, sizeof text, " - no data for %d s", seconds);
  colour_pair4(con, 1);
  console_print_at(con, kNoticeColumn, kHeaderRow, "%-*s", kSilenceWidth, text);
  colour_pair1(con, 1);
}

void run(TextView& v) {
  UnitSession& s = v.session;
  v.data_ms = now_ms(v);
  while (!v.quit) {
    if (receive_due(v)) {
      for (int n = 0; n < kPassesPerKeyLook && receive_due(v); ++n) receive_pass(v);
    } else {
      log_flush(s, v.live.log, true, kLogRow);
      idle_wait(v);
    }
    clear_message_when_due(v);
    show_silence(v);
    if (key_poll(s.con)) handle_key(v, key_wait(s.con));
    show_ring_mark(v);
  }
}

}  // namespace
}  // namespace view

int show_live_data(UnitSession& session, LiveData& live, int64_t start_time) {
  using namespace view;
  int slot = 0;
  if (!view_may_start(session, live, kStart, slot)) return 0;
  TextView v(session, live, start_time);
  v.slot = slot;
  const std::string label = telegram_spec_from_channel(session.config, slot, v.desc);
  log_set_defaults(session, live.log, session.config);
  console_clear(session.con);
  draw_header(v, label);
  draw_row_names(v);
  draw_buttons(v);
  v.format_counters.fill(kFormatCounterStart);
  v.test_counters.fill(kTestCounterStart);
  ring_reset(v.ring, v.desc.shown);
  ViewLinkGuard guard(session, live, slot, kStart);
  v.port_in_use = guard.port_in_use();
  if (v.port_in_use != 0) show_waiting(v);
  v.mark_ms = session.clock->monotonic_ms();
  run(v);
  return 1;
}

}  // namespace vorn
