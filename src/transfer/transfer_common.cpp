// Shared pieces of the transfers: see transfer_common.h.
#include "transfer/transfer_common.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "session/unit_session.h"

namespace vorn {

int file_request(UnitSession& session, CommandFrame& frame, int wait_s) {
  RxFrame answer{};
  int result = exchange_frame(*session.proto, frame, wait_s, answer);
  const int again = -std::max(std::abs(wait_s), 1);  // receive only, same first-byte wait
  for (int i = 0; i < kUnaskedItemsPassed && result == 2; ++i) {
    pass_unasked(*session.proto, kRxBinary, answer);
    result = exchange_frame(*session.proto, frame, again, answer);
  }
  return result;
}

bool await_first_byte(UnitSession& session, int ms) {
  UnitLink& link = *session.link;
  for (int i = 0; i < kQuickPolls; ++i)
    if (rx_input_waiting(session.rx, link)) return true;
  const int64_t end = link.clock->monotonic_ms() + ms;
  while (!rx_input_waiting(session.rx, link)) {
    if (link.clock->monotonic_ms() >= end) return false;
    pause_for_input(link, 1);
  }
  return true;
}

int file_request_quick(UnitSession& session, CommandFrame& frame, int wait_s) {
  send_frame(*session.link, frame);
  if (!await_first_byte(session, wait_s * 1000)) return -1;
  return file_request(session, frame, -1);
}

Progress::Progress(UnitSession& session, int64_t size) : session_(session), size_(size) {
  console_print(session.con, "\n - send file to MRU: %d bytes\n", static_cast<int>(size));
  console_print(session.con, "%s\r", std::string(kProgressMarks + 1, '-').c_str());
}

void Progress::advance(int64_t sent) {
  if (size_ <= 0) return;
  sent = std::min(sent, size_);
  while (sent * kProgressMarks / size_ > marks_) {
    console_print(session_.con, "=>\b");
    ++marks_;
  }
}

void Progress::finish() { console_print(session_.con, "\b:)"); }

std::string base_name(const std::string& path) {
  const size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

int64_t file_size(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

}  // namespace vorn
