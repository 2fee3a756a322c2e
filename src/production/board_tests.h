// Board tests of new boards and the production reports filed for them.
#pragma once

#include "production/board_defaults.h"
#include "session/unit_session.h"

namespace vorn {

// The board test of a kind (7, 8 or 9) with the laboratory power supply;
// 0 when the run reached its end, -1 when abandoned.
int board_test(UnitSession& session, int kind);
// The sensor interface board test; sets six_result; answers the failed checks.
int six_test(UnitSession& session);
// The controller's sensor interface test; sets board_test_result.
int scx_test(UnitSession& session);
// Files the sensor interface board report; 1 written, 0 the operator declined to overwrite.
int write_six_report(UnitSession& session, const BoardDefault& interface_board);
// Files the unit's hardware configuration report (.cfg). Answers 0.
int write_hw_report(UnitSession& session);

}  // namespace vorn
