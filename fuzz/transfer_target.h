// Inputs of the transfer fuzz target, shared by the libFuzzer entry point and
// the corpus replay test.
//
// transfer_one_input: the input is a byte stream from the unit, whose "$"
// lines (as the receiver cuts them) are answers of the line transfer; the
// same bytes are also taken as one received frame as it lies in memory, zero
// or not. Each line of the input is also a unit address for the dotted
// address check of the configuration warning.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/fuzz_common.h"
#include "protocol/receiver.h"
#include "transfer/file_transfer.h"
#include "transfer/line_transfer.h"

namespace vorn::fuzz {

constexpr int kAnswerFieldsLooked = 6;

inline void check_answer(const RxFrame& answer) {
  for (int n = 0; n <= kAnswerFieldsLooked; ++n) {
    const std::string field = answer_field(answer, n);
    require(field.size() <= answer.size());
    require(field.find_first_of(",*\r\n") == std::string::npos);
    require(field.find('\0') == std::string::npos);
  }
  if (line_answer_accepted(answer)) require(!answer_field(answer, 4).empty());
}

inline int transfer_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  RxFrame frame{};
  for (size_t i = 0; i < size; ++i)
    if (rx_step(rx, link, kRxFeedBit | data[i], frame) == kRxDollarLine) check_answer(frame);
  RxFrame raw;
  raw.fill('1');
  std::memcpy(raw.data(), data, std::min(size, raw.size()));
  check_answer(raw);

  for (const std::string& line : pieces_of_lines(data, size)) {
    if (!dotted_address(line)) continue;
    const std::string shown = line.substr(0, line.find('\0'));
    require(std::count(shown.begin(), shown.end(), '.') == 3);
  }
  return 0;
}

}  // namespace vorn::fuzz
