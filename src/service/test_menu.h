// The service engineer's test menu and the commands it shares with the
// production menus: setting the unit's clock and the gyro module report.
#pragma once

#include "session/unit_session.h"

namespace vorn {

// Runs the test menu until Enter, Esc or "."; answers the last command's result.
int test_menu(UnitSession& session);
// Writes the computer's UTC second into the unit's clock. Mode 1 shows the
// time and asks, 2 shows it and writes, 0 or less writes silently. 0 success.
int set_unit_clock(UnitSession& session, int mode);
// Prints the unit's three gyro module records (serial, status, type, version, time).
void mrg_info(UnitSession& session);

}  // namespace vorn
