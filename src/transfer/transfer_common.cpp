// Shared pieces of the transfers: see transfer_common.h.
#include "transfer/transfer_common.h"

#include <algorithm>
#include <filesystem>

#include "session/unit_session.h"

namespace vorn {

// Builds the answer test from the frame's own code byte, bytes[2], and keeps only the exchange's
// result; the answer itself is dropped.
int file_request(UnitSession& session, CommandFrame& frame, int wait_s) {
  RxFrame answer{};
  return exchange_answer(*session.proto, frame, wait_s, ack_answer(frame.bytes[2]), answer);
}

bool await_first_byte(UnitSession& session, int ms) {
  UnitLink& link = *session.link;
  // Counted polls come first so a loopback answer is caught without any pause; only then does the
  // timed loop with 1 ms input pauses start.
  for (int i = 0; i < kQuickPolls; ++i)
    if (link_available(link) != 0) return true;
  const int64_t end = link.clock->monotonic_ms() + ms;
  while (link_available(link) == 0) {
    if (link.clock->monotonic_ms() >= end) return false;
    pause_for_input(link, 1);
  }
  return true;
}

int file_request_quick(UnitSession& session, CommandFrame& frame, int wait_s) {
  const int wait_ms = wait_s * kMsPerSecond;
  // The deadline is taken before the send, so the first-byte wait and the item wait share one
  // wait_s window that starts at the send.
  const int64_t begin_by = session.link->clock->monotonic_ms() + wait_ms;
  send_frame(*session.link, frame);
  if (!await_first_byte(session, wait_ms)) return -1;
  RxFrame answer{};
  const AnswerTest its_ack = ack_answer(frame.bytes[2]);
  if (await_item_by(*session.proto, its_ack, kExchangeItemTries, begin_by, answer) != kRxBinary)
    return -1;
  return payload_byte(answer, 0) == 0 ? 0 : -3;
}

Progress::Progress(UnitSession& session, int64_t size) : session_(session), size_(size) {
  console_print(session.con, "\n - send file to MRU: %d bytes\n", static_cast<int>(size));
  console_print(session.con, "%s\r", std::string(kProgressMarks + 1, '-').c_str());
}

void Progress::advance(int64_t sent) {
  if (size_ <= 0) return;
  sent = std::min(sent, size_);
  // Example: size 1000 and sent 224 give 224*50/1000 = 11 marks. Clamping sent keeps the count at
  // 50 or below, and a size of 0 or -1 draws nothing.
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
  // The error_code overload reports failure through ec and does not throw.
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? -1 : static_cast<int64_t>(size);
}

}  // namespace vorn
