// What the simulated unit shows to the service tests: its channel counters
// and port bytes, the status words of its channels, the analogue output
// self-test, its PPS state, and, for a remote module, the module persona
// that reports its state in sentences 20, 30 and 31 and obeys sentence 29.
// Plain data here; SimUnit's handlers live in service_persona.cpp.
//
// Kept true: a fault names one existing channel, counter or test step; the
// module reports at 100 or 1000 ms (or as described) and never faster than
// kModuleReportMinMs.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vorn::sim {

constexpr int kSimChannels = 8;   // status bytes and words: COM1..COM4, COM5, .., UDP last
constexpr int kSimCounters = 4;   // xin, ein, alrt, dp2
constexpr int kDacSteps = 19;     // steps of the analogue self-test after the initial state
constexpr int kModuleReportMinMs = 50;

struct ChannelSim {
  std::array<uint8_t, kSimChannels> ports{1, 1, 1, 1, 1, 0, 0, 1};
  std::array<uint16_t, kSimChannels> status{0x01, 0x01, 0x01, 0x01, 0x01, 0, 0, 0x01};
  std::array<uint32_t, kSimCounters> counters{};  // readings before the counting starts
  int32_t pps_duty = 998;
  uint32_t pps_status = 0x00050031;  // count 5, PPS used, time and clock synchronised
};

// The remote module persona: off unless report_ms is above 0.
struct ModulePersona {
  int report_ms = 0;
  int power = 1;           // a charger is connected
  int operation_mode = 0;  // 2: a snooze is obeyed
};

// Fault switches of the service tests.
struct ServiceFaults {
  int lost_channel = -1;        // this port (0..3 for COM1..COM4) loses bytes
  int lost_counter = -1;        // this counter (0 xin .. 3 dp2) does not count
  int backward_counter = -1;    // this counter runs backwards
  int dac_step = 0;             // this self-test step (1..19) reports the wrong comparator
  int module_silent_after = -1; // the module stops reporting after this many reports
};

// Reads the description keywords "channel_counters", "pps" and "module";
// nullopt when the keyword is none of them, else "" or what is wrong.
std::optional<std::string> read_service_keyword(const std::vector<std::string>& words,
                                                ChannelSim& channels, ModulePersona& module);
// The fault switches "lose_channel", "counter_back", "dac_step" and
// "module_silent_after"; nullopt when the switch is none of them.
std::optional<std::string> apply_service_fault(const std::vector<std::string>& words,
                                               ServiceFaults& faults);

// The module's flags, as the letters of its status sentence name them.
enum ModuleFlag : uint8_t {
  kFlagLed = 1, kFlagMbr = 2, kFlagEth = 4, kFlagMru = 8,
  kFlagSpt = 16, kFlagLoc = 32, kFlagChg = 64, kFlagHea = 128,
};

// The persona while it runs.
struct ModuleRun {
  int interval_ms = 0;
  int64_t next_ms = 0;
  int64_t asleep_until_ms = 0;  // snoozing: no reports before this
  std::string state = "SYSON";
  uint8_t flags = kFlagLed | kFlagMbr | kFlagEth | kFlagMru;
  int active = 1;
  int counter = 0;
  int operation_mode = 0;
  int temp_limit_tenths = 305;
  int reports = 0;
};

// The service state of a running unit.
struct ServiceRun {
  std::optional<int64_t> counting_since_ms;  // set by the "d" order
  std::array<uint32_t, kSimCounters> counting_base{};
  ModuleRun module;
};

// The flags as the module's sentence writes them ("LED_MBR_ETH_MRU"; "-" for none).
std::string module_flags_text(uint8_t flags);

}  // namespace vorn::sim
