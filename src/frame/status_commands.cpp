// The status and directory commands of the main menu (see status_commands.h).
#include "frame/status_commands.h"

#include <cstdint>
#include <string>

#include "console/prompts.h"
#include "frame/app.h"
#include "frame/main_menu.h"
#include "frame/unit_dirs.h"
#include "protocol/catalogue.h"
#include "unit/status_view.h"

namespace vorn {

namespace {

constexpr int kClearPauseMs = 100;  // the unit clears its log meanwhile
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

}  // namespace

void cmd_status_view(App& app, MenuState& menu) {
  full_screen(app);
  status_view(app, app.config);
  menu.panel_code = kPanelRedrawAll;
}

void cmd_backup_catalogue(App& app, MenuState&) {
  if (app.link_state != 0) {
    console_print(app.con, "\nMRU not connected...\n");
    return;
  }
  backup_catalogue(app, app.info.serial);
}

void cmd_copy_unit_files(App& app, MenuState&) { copy_unit_files(app); }

void cmd_clear_events(App& app, MenuState&) {
  Console& con = app.con;
  const int choice = prompt_choice(con, "\nSelect hidden code    : ", kClearNames, 0, kClearChoices,
                                   kClearChoices - 1);
  if (con.prompt.escape_flag) return;
  const uint8_t code = kClearCodes[choice >= 0 && choice < kClearChoices ? choice : 0];
  int number = 0;
  if (code == cat::kSvcClearEvent) {
    const char* names[kClearableTypes];
    std::string texts[kClearableTypes];
    for (int t = 0; t < kClearableTypes; ++t) names[t] = (texts[t] = event_type_name(t)).c_str();
    number = prompt_choice(con, "\nSelect event number   : ", names, 0, kClearableTypes,
                           kClearableTypes - 1);
    if (con.prompt.escape_flag) return;
  }
  if (code == 0) return;
  link_purge(*app.link);
  CommandFrame frame =
      command_frame({cat::kCmdService, cat::kServiceGuard, code, static_cast<uint8_t>(number)});
  send_frame(*app.link, frame);
  pause_ms(*app.link, kClearPauseMs);
  console_print(con, "\n");
}

void cmd_verbose_mask(App& app, MenuState& menu) {
  int& mask = app.config_state.verbose_mask;
  mask = static_cast<int>(prompt_int(app.con, "\nSet MRU verbose mask:", 0, kVerboseMaskMax, mask));
  CommandFrame frame = command_frame(
      {cat::kCmdService, cat::kServiceGuard, cat::kSvcVerboseMask, static_cast<uint8_t>(mask)});
  RxFrame answer{};
  if (exchange_frame(*app.proto, frame, kVerboseWaitS, answer) == 0)
    console_print(app.con, "\n - OK");
  menu.panel_code = kPanelRedrawAll;
}

void cmd_binary_commands(App& app, MenuState&) {
  if (prompt_yes_no(app.con, "\n - enable binary commands ?", 0) == 1) {
    console_print(app.con, "\n - enable binary commands to MRU...");
    send_text(*app.link, cat::kRawBinaryOn);
    return;
  }
  console_print(app.con, "\n - disable binary commands to MRU...");
  send_text(*app.link, cat::kRawBinaryOff);
}

}  // namespace vorn
