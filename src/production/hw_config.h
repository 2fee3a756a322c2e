// The hardware configuration menu of a unit being built, and the system
// configuration commands it and the checkout share.
#pragma once

#include "session/unit_session.h"

namespace vorn {

// Runs the menu with the copy record until Enter, Esc or "."; returns at once
// when the controller kind is not 7, 8, 9 or 50.
void hw_config_menu(UnitSession& session, UnitConfig& copy);
// Writes the system configuration. 0 written, -1 abandoned, -2 write failure.
int system_hw_config(UnitSession& session, int no_numcheck);
// 0, or -2 when the exchange fails.
int set_kvs_variant(UnitSession& session, int variant);
int set_unit_options(UnitSession& session, int options);
// 0 when acknowledged, 1 when not.
int clear_event_log(UnitSession& session);

}  // namespace vorn
