// The live-data commands of the main menu (see livedata_commands.h).
#include "frame/livedata_commands.h"

#include "console/prompts.h"
#include "frame/app.h"
#include "frame/main_menu.h"
#include "livedata/graph_view.h"
#include "livedata/text_view.h"

namespace vorn {

namespace {

constexpr int kHitKeyRow39 = 1;
// UDP channels 1..7 of the unit are data channels 9..15.
constexpr int kUdpChannelFirst = 1, kUdpChannelLast = 7;
// UDP channel n becomes data channel n + 8: channel 1 gives 9, channel 7 gives 15.
constexpr int kUdpChannelBase = 8;

// With a UDP link the channel is asked first; false when the user escaped.
bool ask_udp_channel(App& app) {
  // On a link that is not UDP (udp_mode 0) nothing is asked and the data channel stays as it is.
  if (app.link->udp_mode == 0) return true;
  const long channel = prompt_int(app.con, "\nSelect UDP channel(1..7): ", kUdpChannelFirst,
                                  kUdpChannelLast, kUdpChannelFirst);
  if (app.con.prompt.escape_flag) return false;
  app.data_channel = static_cast<int>(channel) + kUdpChannelBase;
  return true;
}

void run_graphs(App& app, MenuState& menu, int mode) {
  // The graphs get the full 80x40 window, without scrolling, on a cleared screen.
  console_set_window(app.con, 1, 1, 80, 40);
  console_scrolling(app.con, false);
  console_clear(app.con);
  // The colours go into the run and are read back afterwards, so colour changes made in the graph
  // view last into the next run.
  GraphRun run{mode, app.graph.fg, app.graph.bg, app.start_time};
  // The key wait follows only when show_graphs answers 0.
  if (show_graphs(app, app.live, app.graph_history, run) == 0) hit_a_key(app.con, kHitKeyRow39);
  app.graph = GraphColours{run.fg, run.bg};
  // The graph view cleared the screen, so the next pass redraws everything.
  menu.panel_code = kPanelEverything;
}

}  // namespace

void cmd_live_data(App& app, MenuState& menu) {
  if (show_live_data(app, app.live, app.start_time) == 0) hit_a_key(app.con, kHitKeyRow39);
  menu.panel_code = kPanelEverything;
}

void cmd_live_data_udp(App& app, MenuState& menu) {
  if (ask_udp_channel(app)) cmd_live_data(app, menu);
}

// The plain graphs use the current data channel without asking, even on a UDP link.
void cmd_graphs(App& app, MenuState& menu) { run_graphs(app, menu, kGraphPlain); }

void cmd_graphs_scrolling(App& app, MenuState& menu) {
  if (ask_udp_channel(app)) run_graphs(app, menu, kGraphScrolling);
}

void cmd_graphs_selective(App& app, MenuState& menu) {
  if (ask_udp_channel(app)) run_graphs(app, menu, kGraphSelective);
}

}  // namespace vorn
