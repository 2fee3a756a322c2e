// The main menu's production commands that live in the frame: the build
// system menu (F8), and the start-up of a board initialisation run (option
// -7 and the power supply mode) with its code scanner port.
#pragma once

namespace vorn {

struct App;
struct MenuState;

// F8: the hardware configuration menu with the copy record, when the unit
// reported a main board; otherwise "\nNo CPU found".
void cmd_build_system(App& app, MenuState& state);
// Start-up in power supply mode: no unit link, the supply detected, the
// code scanner's port opened, the link switched to UDP.
void power_supply_start(App& app);
// Opens the code scanner's port at 9600 baud without parity, when one is set.
void open_scanner_port(App& app);

}  // namespace vorn
