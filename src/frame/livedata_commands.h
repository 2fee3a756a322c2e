// The main-menu commands of the live data: the text view with logging (L)
// and the same on a UDP channel chosen first (Alt-l); the graph view plain
// (G), scrolling (Ctrl-G) and selective (Alt-g), the last two on a UDP
// channel chosen first.
#pragma once

namespace vorn {

struct App;
struct MenuState;

void cmd_live_data(App& app, MenuState& menu);      // L
void cmd_live_data_udp(App& app, MenuState& menu);  // Alt-l
void cmd_graphs(App& app, MenuState& menu);            // G
void cmd_graphs_scrolling(App& app, MenuState& menu);  // Ctrl-G
void cmd_graphs_selective(App& app, MenuState& menu);  // Alt-g

}  // namespace vorn
