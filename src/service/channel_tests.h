// Checks of the unit's external interfaces: its serial and network channels
// and the analogue outputs of the unit or of a connected junction box.
#pragma once

#include "session/unit_session.h"

namespace vorn {

// The communication test; sets session.info.comm_result. Answers the number
// of failed items (0 passed) or -1 when the unit did not answer.
int comm_test(UnitSession& session);
// The communication check of every channel's status. Answers 0.
int comm_check(UnitSession& session);
// The analogue output self-test; answers the number of failed steps.
int dac_channel_test(UnitSession& session);
// Runs the analogue output sequence. Answers 0.
int dac_output_sequence(UnitSession& session);
// Sets the junction box DACs. Answers 0.
int set_jb_dacs(UnitSession& session);

}  // namespace vorn
