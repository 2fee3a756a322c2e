// The frame's production commands (see production_commands.h).
#include "frame/production_commands.h"

#include <string>

#include "frame/app.h"
#include "frame/main_menu.h"
#include "production/hw_config.h"
#include "session/power_supply.h"

namespace vorn {

namespace {

constexpr int kAfterMenuPauseMs = 1000;
constexpr int kSupplyFailurePauseMs = 3000;
constexpr int kSupplyFoundPauseMs = 1000;
constexpr int kScannerFailurePauseMs = 3000;
constexpr int kScannerBaudHundreds = 96;
constexpr int kSupplyBadSetting = -1;
constexpr int kSupplyPortFailed = -2;
constexpr int kStartBaudIndex = 5;  // 38400, the rate start-up offers first

}  // namespace

void cmd_build_system(App& app, MenuState& state) {
  if (app.info.boards[0].code == 0) {
    console_print(app.con, "\nNo CPU found");
    return;
  }
  // The menu edits config_copy, which is taken fresh from the current configuration before each
  // run of the menu.
  app.config_copy = app.config;
  hw_config_menu(app, app.config_copy);
  state.panel_code = kPanelEverything;
  pause_ms(app.con, kAfterMenuPauseMs);
  // After the menu a status-word request is sent; its answer is not awaited here.
  CommandFrame f = command_frame({cat::kCmdStatusItem, cat::kStatusWordItem});
  send_frame(*app.link, f);
}

void open_scanner_port(App& app) {
  const int port = app.settings.scanner_port;
  // A port of 0 or less, including the -1 that opt_scanner stores for an out-of-range value, opens
  // nothing.
  if (port <= 0) return;
  if (app.link->scanner->open(kScannerBaudHundreds, kParityNone, port)) {
    // scanner_open is set only on success; a failure is printed, followed by a 3-second pause.
    app.production.scanner_open = 1;
    return;
  }
  console_print(app.con, "\ncould not open COM%d for QR scan", port);
  pause_ms(app.con, kScannerFailurePauseMs);
}

void power_supply_start(App& app) {
  Settings& s = app.settings;
  // The COM port is set to -1 and marked as given.
  s.com_port = -1;
  s.com_port_given = 1;
  // A baud is filled in only when none is set (-1), with baud_given cleared.
  if (s.baud_index == -1) {
    s.baud_index = kStartBaudIndex;
    s.baud_given = 0;
  }
  console_print(app.con, "\n\nDetecting Power Supply ...");
  std::string reply;
  const int found = detect_power_supply(app, reply);
  // detect_power_supply answers positive when a supply was found, -1 for a bad setting, -2 when
  // its port failed and 0 when none answered. Any other value prints nothing but still pauses.
  if (found > 0) {
    console_print(app.con, "\nOK  -> ");
    console_puts_data(app.con, reply);
    pause_ms(app.con, kSupplyFoundPauseMs);
  } else {
    if (found == kSupplyBadSetting) console_print(app.con, "\nerror in Power Supply setting");
    if (found == kSupplyPortFailed)
      console_print(app.con, "\ncould not open COM%d for Power Supply control", s.power_supply_port);
    if (found == 0) console_print(app.con, "\nNo Power Supply found :(");
    pause_ms(app.con, kSupplyFailurePauseMs);
  }
  open_scanner_port(app);
  // These are the same steps that switch_to_udp in contact_commands.cpp takes.
  app.command_pause = kCommandPauseUdpMs;
  app.data_channel = kUdpDataChannel;
  app.link->udp.system_port = s.udp_system_port;
  udp_startup(app.link->udp);
  link_open(*app.link, 0, 0, kUdpLinkPortSwitch);
}

}  // namespace vorn
