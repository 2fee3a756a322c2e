// The production bench in the frame (see bench_commands.h).
#include "frame/bench_commands.h"

#include "frame/app.h"
#include "frame/main_menu.h"
#include "platform/udp_socket.h"
#include "production/board_tests.h"
#include "production/power_supply.h"

namespace vorn {

namespace {

constexpr int kFailurePauseMs = 3000;
constexpr int kFoundPauseMs = 1000;
constexpr int kScannerBaudHundreds = 96;  // the scanner's fixed 9600 bit/s
constexpr int kNoParity = 0;
constexpr int kPortCouldNotOpen = -2;

}  // namespace

void take_bench_options(App& app) {
  const Settings& s = app.settings;
  ProductionOptions& o = app.production.options;
  o.supply_port = s.power_supply_port;
  o.supply_model = s.power_supply_model;
  o.scanner_port = s.scanner_port;
  o.bdi_address = s.bdi_address;
  o.monitor_file = s.monitor_file;
  o.report_dir = s.hw_path;
}

void power_supply_start(App& app) {
  Settings& s = app.settings;
  s.com_port = -1;
  s.com_port_given = 1;
  console_print(app.con, "\n\nDetecting Power Supply ...");
  std::string reply;
  const int found = detect_power_supply(app, reply);
  if (found > 0) {
    console_print(app.con, "\nOK  -> ");
    console_puts_plain(app.con, data_text(reply).c_str());
    pause_ms(app.con, kFoundPauseMs);
  } else {
    if (found == kPortCouldNotOpen)
      console_print(app.con, "\ncould not open COM%d for Power Supply control", s.power_supply_port);
    else if (found == 0)
      console_print(app.con, "\nNo Power Supply found :(");
    else
      console_print(app.con, "\nerror in Power Supply setting");
    pause_ms(app.con, kFailurePauseMs);
  }
  if (s.scanner_port > 0 && !app.link->scanner->open(kScannerBaudHundreds, kNoParity, s.scanner_port)) {
    console_print(app.con, "\ncould not open COM%d for QR scan", s.scanner_port);
    pause_ms(app.con, kFailurePauseMs);
  }
  app.command_pause = kCommandPauseUdpMs;
  app.data_channel = kUdpDataChannel;
  app.link->udp.system_port = s.udp_system_port;
  udp_startup(app.link->udp);
  link_open(*app.link, 0, 0, kUdpLinkPortSwitch);
}

void cmd_board_test_7(App& app, MenuState&) { board_test(app, 7); }
void cmd_board_test_8(App& app, MenuState&) { board_test(app, 8); }
void cmd_board_test_9(App& app, MenuState&) { board_test(app, 9); }

}  // namespace vorn
