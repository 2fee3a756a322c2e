// Inputs of the service folder's fuzz targets, shared by the libFuzzer entry
// points and the corpus replay test.
//
// module_sentence_one_input: the input is a datagram of the remote module;
// its text after each sentence prefix goes to the status and load cell
// readers. The state and the flags stay within their sizes, the counts
// within the fields there are.
//
// service_answer_one_input: the input is a received item, as the frame
// receiver holds it and as the frames the receiver cuts from the bytes; the
// counter report, channel status, self-test and PPS readers must stay inside
// the frame and give values in their ranges.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "platform/clock.h"
#include "protocol/receiver.h"
#include "service/channel_tests.h"
#include "service/pps_info.h"
#include "service/remote_module.h"

namespace vorn::fuzz {

inline int module_sentence_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (size_t at : {size_t{0}, std::min<size_t>(size, 9)}) {
    ModuleStatus status;
    const int fields = parse_module_status(text.substr(at), status);
    require(fields >= 0 && fields <= 11);
    require(status.state.size() <= kModuleStateMax && status.flags.size() <= kModuleFlagsMax);
    require(status.state.find_first_of(",*\r\n") == std::string::npos);
    require(status.flags.find_first_of(",*\r\n") == std::string::npos);
    std::array<double, 3> cells{};
    const int cell_fields = parse_load_cells(text.substr(at), cells);
    require(cell_fields >= 0 && cell_fields <= 4);
  }
  return 0;
}

inline void check_answer(int result, const RxFrame& frame) {
  const CounterReport report = counter_report(frame);
  (void)counter_difference(report.xin, report.ein);
  std::array<uint16_t, kDacTestWords> words{};
  for (int i = 0; i < kDacTestWords; ++i) words[i] = dac_test_word(frame, i);
  require(dac_test_failures(words) < (1u << kDacTestWords));
  if (is_channel_status(result, frame))
    for (int i = 0; i < kChannelWords; ++i) (void)channel_status_word(frame, i);
  PpsReport pps;
  if (!pps_report(result, frame, pps)) return;
  require(pps_count(pps.status) >= 0 && pps_count(pps.status) <= 0x7FFF);
  require(std::strlen(pps_picture(pps.duty)) == 23);
  for (int row = 0; row < kPpsStatusRows; ++row)
    require(std::strlen(pps_status_text(pps.status, row)) <= 20);
}

inline int service_answer_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  RxFrame raw{};
  std::memcpy(raw.data(), data, std::min(size, raw.size()));
  check_answer(kRxBinary, raw);
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  RxFrame frame{};
  for (size_t i = 0; i < size; ++i) {
    const int result = rx_step(rx, link, kRxFeedBit | data[i], frame);
    if (result >= 0) check_answer(result, frame);
  }
  return 0;
}

}  // namespace vorn::fuzz
