// What the service commands keep between two runs: the junction box DAC
// values last given, which the next set-up offers as its defaults.
//
// Kept true: each value lies in the range the set-up accepts (-10 .. 10 V).
#pragma once

#include <array>

namespace vorn {

constexpr int kJbDacCount = 4;

struct ServiceState {
  std::array<float, kJbDacCount> jb_dacs{};  // volts; 0 until the operator gives values
};

}  // namespace vorn
