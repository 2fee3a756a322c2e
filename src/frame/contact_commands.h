// The main-menu commands around the contact: reconnect (?), COM port change
// (3), serial baud and parity (B), restart (M), auxiliary address (Alt-i)
// and the unit's baud change (Alt-b); and the two waits other commands use
// around a restart.
#pragma once

#include <cstdint>

namespace vorn {

struct App;
struct MenuState;

// Units below this software version need time after a restart.
constexpr int kRestartWaitVersion = 5200;
constexpr int kRestartWaitSeconds = 10;

// For units below software 5200: waits, counting down, until 10 s have passed
// since the last restart order. Nothing when no restart was ordered.
void wait_after_restart(App& app);
// Up to five status queries; answers the status word, or -1 when none came.
int64_t poll_unit_ready(App& app);

void cmd_reconnect(App& app, MenuState& menu);
void cmd_change_com_port(App& app, MenuState& menu);
void cmd_baud_parity(App& app, MenuState& menu);
void cmd_restart(App& app, MenuState& menu);
void cmd_aux_address(App& app, MenuState& menu);
void cmd_unit_baud(App& app, MenuState& menu);

// Fetches and reads the unit's configuration after a reconnect; 0 when both
// went well. Defined with the configuration commands (config_commands.cpp).
int reconnect_config(App& app);

}  // namespace vorn
