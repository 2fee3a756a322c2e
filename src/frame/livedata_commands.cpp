// The live-data commands of the main menu (see livedata_commands.h).
#include "frame/livedata_commands.h"

#include "console/prompts.h"
#include "frame/app.h"
#include "frame/main_menu.h"
#include "livedata/text_view.h"

namespace vorn {

namespace {

constexpr int kHitKeyRow39 = 1;
// UDP channels 1..7 of the unit are data channels 9..15.
constexpr int kUdpChannelFirst = 1, kUdpChannelLast = 7;
constexpr int kUdpChannelBase = 8;

}  // namespace

void cmd_live_data(App& app, MenuState& menu) {
  if (show_live_data(app, app.live, app.start_time) == 0) hit_a_key(app.con, kHitKeyRow39);
  menu.panel_code = kPanelEverything;
}

void cmd_live_data_udp(App& app, MenuState& menu) {
  if (app.link->udp_mode != 0) {
    const long channel = prompt_int(app.con, "\nSelect UDP channel(1..7): ", kUdpChannelFirst,
                                    kUdpChannelLast, kUdpChannelFirst);
    if (app.con.prompt.escape_flag) return;
    app.data_channel = static_cast<int>(channel) + kUdpChannelBase;
  }
  cmd_live_data(app, menu);
}

}  // namespace vorn
