// The main-menu commands of the live data: the text view with logging (L)
// and the same on a UDP channel chosen first (Alt-l).
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_live_data(App& app, MenuState& menu);      // L
void cmd_live_data_udp(App& app, MenuState& menu);  // Alt-l

}  // namespace vorn
