// The remote module panel: the module's reports, its commands and its log.
#pragma once

#include "session/unit_session.h"

namespace vorn {

// Runs the panel until Esc, "." or "q", or a snooze command in operation mode 2.
void remote_module_panel(UnitSession& session);

}  // namespace vorn
