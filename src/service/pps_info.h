// The unit's PPS and time information: duty pictures and status.
#pragma once

#include <cstdint>

#include "protocol/receiver.h"
#include "session/unit_session.h"

namespace vorn {

// Shows the PPS and time information until a key ends it; answers that key.
int pps_info(UnitSession& session);

// The parts of the view, kept apart so that they can be checked on their own.
struct PpsReport {
  int32_t duty = 0;
  uint32_t status = 0;
};
// True, with the report filled in, for the unit's PPS answer ("c", 32, 137).
bool pps_report(int result, const RxFrame& answer, PpsReport& report);
// The pulse picture of a duty value.
const char* pps_picture(int32_t duty);
// The PPS count: bits 16..30 of the status word.
int pps_count(uint32_t status);
// The nine status rows in screen order, each a text or its width of blanks.
constexpr int kPpsStatusRows = 9;
const char* pps_status_text(uint32_t status, int row);

}  // namespace vorn
