// The main-menu command that asks the unit for its information record and
// prints it (key I).
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_unit_info(App& app, MenuState& menu);

}  // namespace vorn
