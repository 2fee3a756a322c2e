// The main-menu commands of the module panel (F10) and the analogue output
// test (F11).
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_remote_module(App& app, MenuState& menu);  // F10
void cmd_analog_test(App& app, MenuState& menu);    // F11

}  // namespace vorn
