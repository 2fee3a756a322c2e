// The status and directory commands of the main menu (see status_commands.h).
#include "frame/status_commands.h"

#include <cstdint>
#include <string>

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/main_menu.h"
#include "frame/unit_dirs.h"
#include "protocol/catalogue.h"
#include "unit/status_view.h"

namespace vorn {

namespace {

constexpr int kClearPauseMs = 100;  // the unit clears its log meanwhile
// Seconds the unit has to acknowledge a clearing order (it may take a while
// over its log); after them the order counts as not done.
constexpr int kClearAckSeconds = 30;
constexpr int kSecondMs = 1000;
// Bytes looked at per second of that wait: more than a unit sends in one,
// so a stream of telegrams cannot keep the wait from its count.
constexpr int kArrivedBytesMax = 65536;
constexpr int kVerboseMaskMax = 64;
constexpr int kVerboseWaitS = 5;

constexpr int kClearableTypes = 47;  // event types 0..46 can be cleared one by one

// The clearing choices and the code each sends (0: nothing).
const char* const kClearNames[] = {"None           ", "Clr all Event  ", "Clr Event no.  "};
constexpr uint8_t kClearCodes[] = {0, cat::kSvcClearEvents, cat::kSvcClearEvent};
constexpr int kClearChoices = 3;

void full_screen(App& app) {
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
}

// The clearing order's acknowledgement among the bytes that have come:
// 0 done, 1 refused, -1 not (yet). Reads no more than has arrived; item
// keeps a frame that is still arriving for the next look.
int arrived_clear_ack(App& app, RxFrame& item) {
  for (int i = 0; i < kArrivedBytesMax; ++i) {
    const int result = rx_step(app.rx, *app.link, kRxFromLink, item);
    if (result == kRxNoByte) return -1;
    if (result != kRxBinary || item[0] != cat::kKindAck) continue;
    if ((payload_byte(item, 1) & cat::kAckCodeMask) != cat::kCmdService) continue;
    return payload_byte(item, 0) == 0 ? 0 : 1;
  }
  return -1;
}

// Escape typed during a wait; other keys are dropped.
bool escape_typed(Console& con) {
  if (key_poll(con) == 0 || key_wait(con) != key::kEscape) return false;
  con.prompt.escape_flag = 1;
  return true;
}

// Counts down the seconds the unit has for its acknowledgement; true when
// it acknowledged. Escape or a refusal ends the wait early.
bool await_clear_ack(App& app) {
  RxFrame item{};
  for (int left = kClearAckSeconds; left > 0; --left) {
    if (escape_typed(app.con)) return false;
    pause_ms(*app.link, kSecondMs);
    console_print(app.con, " %02d\b\b\b", left);
    const int ack = arrived_clear_ack(app, item);
    if (ack >= 0) return ack == 0;
  }
  return false;
}

}  // namespace

void cmd_status_view(App& app, MenuState& menu) {
  full_screen(app);
  status_view(app, app.config);
  menu.panel_code = kPanelEverything;
}

void cmd_backup_catalogue(App& app, MenuState&) {
  if (app.link_state != kLinkContact) {
    console_print(app.con, "\nMRU not connected...\n");
    return;
  }
  backup_catalogue(app, app.info.serial);
}

void cmd_copy_unit_files(App& app, MenuState&) { copy_unit_files(app); }

void cmd_clear_events(App& app, MenuState& menu) {
  Console& con = app.con;
  const int choice = prompt_choice(con, "\nSelect hidden code    : ", kClearNames, 0, kClearChoices,
                                   menu.clear_choice);
  if (con.prompt.escape_flag) return;
  menu.clear_choice = choice;
  const uint8_t code = kClearCodes[choice >= 0 && choice < kClearChoices ? choice : 0];
  if (code == cat::kSvcClearEvent) {
    const char* names[kClearableTypes];
    std::string texts[kClearableTypes];
    for (int t = 0; t < kClearableTypes; ++t) names[t] = (texts[t] = event_type_name(t)).c_str();
    const int number = prompt_choice(con, "\nSelect event number   : ", names, 0, kClearableTypes,
                                     menu.clear_event);
    if (con.prompt.escape_flag) return;
    menu.clear_event = number;
  }
  if (code == 0) return;
  const uint8_t number = code == cat::kSvcClearEvent ? static_cast<uint8_t>(menu.clear_event) : 0;
  link_purge(*app.link);
  CommandFrame frame = command_frame({cat::kCmdService, cat::kServiceGuard, code, number});
  send_frame(*app.link, frame);
  pause_ms(*app.link, kClearPauseMs);
  console_print(con, "\n");
  console_print(con, "%s", await_clear_ack(app) ? "  OK " : "\n - Not OK ");
}

void cmd_verbose_mask(App& app, MenuState& menu) {
  int& mask = app.config_state.verbose_mask;
  const int answer =
      static_cast<int>(prompt_int(app.con, "\nSet MRU verbose mask:", 0, kVerboseMaskMax, mask));
  if (app.con.prompt.escape_flag) return;
  mask = answer;
  CommandFrame frame = command_frame(
      {cat::kCmdService, cat::kServiceGuard, cat::kSvcVerboseMask, static_cast<uint8_t>(mask)});
  RxFrame answer_frame{};
  if (exchange_frame(*app.proto, frame, kVerboseWaitS, answer_frame) == 0)
    console_print(app.con, "\n - OK");
  menu.panel_code = kPanelEverything;
}

void cmd_binary_commands(App& app, MenuState&) {
  const int enable = prompt_yes_no(app.con, "\n - enable binary commands ?", 0);
  if (app.con.prompt.escape_flag) return;
  if (enable == 1) {
    console_print(app.con, "\n - enable binary commands to MRU...");
    send_text(*app.link, cat::kRawBinaryOn);
    return;
  }
  console_print(app.con, "\n - disable binary commands to MRU...");
  send_text(*app.link, cat::kRawBinaryOff);
}

}  // namespace vorn
