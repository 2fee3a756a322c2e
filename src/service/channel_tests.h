// Checks of the unit's external interfaces: its serial and network channels
// and the analogue outputs of the unit or of a connected junction box.
#pragma once

#include <array>
#include <cstdint>

#include "protocol/receiver.h"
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

// The pieces of the unit's answers that the tests read, kept apart so that
// they can be checked on their own.
constexpr int kChannelBytes = 8;    // status bytes of the counter report
constexpr int kChannelWords = 8;    // status words of the channel status answer
constexpr int kDacTestWords = 20;   // initial state and nineteen steps
struct CounterReport {
  std::array<uint8_t, kChannelBytes> ports{};  // COM1..COM4 first
  uint32_t xin = 0, ein = 0, alrt = 0, dp2 = 0;
};
// The counter report ("e") of a data answer; missing bytes read as 0.
CounterReport counter_report(const RxFrame& answer);
// How far a counter moved between two readings: the difference modulo 2^32
// read as signed, so a counter that wrapped past 2^32 moved forward and one
// that went back shows as negative.
int32_t counter_difference(uint32_t now, uint32_t start);
// True for the answer to the channel status request ("c", 32, 138).
bool is_channel_status(int result, const RxFrame& answer);
// Status word i (0..7) of the channel status answer.
uint16_t channel_status_word(const RxFrame& answer, int i);
// Word i (0..19) of the analogue self-test answer ("i").
uint16_t dac_test_word(const RxFrame& answer, int i);
// The self-test's verdict on its words: bit i set when step i failed
// (bit 0 the initial state).
uint32_t dac_test_failures(const std::array<uint16_t, kDacTestWords>& words);

}  // namespace vorn
