// The module panel and analogue output test commands (see channel_commands.h).
//
// Kept true: the panel leaves the unit's data output off and the live-data
// endpoint closed, as it found them before it switched them on.
#include "frame/channel_commands.h"

#include "frame/app.h"
#include "service/channel_tests.h"
#include "service/remote_module.h"

namespace vorn {

namespace {

constexpr int kSwitchPauseMs = 200;           // the unit's output settles
constexpr uint32_t kAnalogOutputsOn = 0x40;   // status word bit "AnaOn,"

}  // namespace

void cmd_remote_module(App& app, MenuState&) {
  set_unit_output(*app.proto, 1);
  pause_ms(app.con, kSwitchPauseMs);
  const bool udp = app.link->udp_mode != 0;
  if (udp) {
    const int chosen = cfg::data_channel_slot(app.data_channel);
    const int slot = chosen >= 0 && chosen < cfg::kChannels ? chosen : 0;
    udp_open_data_socket(app.link->udp, 1, app.config.unit_address.c_str(),
                         app.config.channels[slot].port);
  }
  pause_ms(app.con, kSwitchPauseMs);
  remote_module_panel(app);
  if (udp) udp_open_data_socket(app.link->udp, 0, "", 0);
  set_unit_output(*app.proto, 0);
}

void cmd_analog_test(App& app, MenuState&) {
  if ((app.info.unit_status_word & kAnalogOutputsOn) == 0) {
    console_print(app.con, "\nAnalog not enabled...\n");
    return;
  }
  dac_channel_test(app);
}

}  // namespace vorn
