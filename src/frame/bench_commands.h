// The production bench in the frame: the bench options handed to the
// production layer and the main-menu board tests 7, 8 and 9.
#pragma once

namespace vorn {

struct App;
struct MenuState;
// Copies the settings the bench reads into the production record.
void take_bench_options(App& app);

void cmd_board_test_7(App& app, MenuState& state);
void cmd_board_test_8(App& app, MenuState& state);
void cmd_board_test_9(App& app, MenuState& state);

}  // namespace vorn
