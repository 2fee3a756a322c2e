// The production bench in the frame (see bench_commands.h).
#include "frame/bench_commands.h"

#include "frame/app.h"
#include "frame/main_menu.h"
#include "production/board_tests.h"
#include "session/power_supply.h"

namespace vorn {

// Copies the bench settings (supply port and model, scanner port, BDI address, monitor file) into
// app.production.options; the report directory takes hw_path, not hw_dir.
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

// Keys 7, 8 and 9 each run board_test with their own number; the menu state is not used.
void cmd_board_test_7(App& app, MenuState&) { board_test(app, 7); }
void cmd_board_test_8(App& app, MenuState&) { board_test(app, 8); }
void cmd_board_test_9(App& app, MenuState&) { board_test(app, 9); }

}  // namespace vorn
