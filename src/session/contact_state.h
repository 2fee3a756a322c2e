// What a contact learnt of the unit, kept for the rest of the run: its
// identity answer and kind, the last unit number, the last restart order and
// the parity search width.
//
// Kept true: unit_identity is empty until an identity answer came and is
// emptied by every contact; parity_tries is 1 or 3; restart_time_ms is
// kNoRestart until the first restart order.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

constexpr int64_t kNoRestart = -1;
constexpr int kParityTriesOne = 1;
constexpr int kParityTriesAll = 3;  // after the operator pressed "p"
constexpr int kParityCount = 3;     // none, odd, even

struct ContactState {
  std::string unit_identity;             // the "I" answer's text; empty until contact
  bool imu_unit = false;                 // identity begins "Duv6"
  bool remote_module_unit = false;       // identity begins "DeRu"
  int last_unit_number = 0;              // serial number of the last contacted unit
  int64_t restart_time_ms = kNoRestart;  // clock (monotonic ms) of the last restart order
  int parity_tries = kParityTriesOne;    // parities per rate in the second search pass
  int backup_checked_unit = 0;           // unit number whose backup folder was checked last
};

}  // namespace vorn
