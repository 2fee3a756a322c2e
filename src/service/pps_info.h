// The unit's PPS and time information: duty pictures and status.
#pragma once

#include "session/unit_session.h"

namespace vorn {

// Shows the PPS and time information until a key ends it; answers that key.
int pps_info(UnitSession& session);

}  // namespace vorn
