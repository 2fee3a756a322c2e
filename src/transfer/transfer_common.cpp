// Shared pieces of the transfers: see transfer_common.h.
#include "transfer/transfer_common.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "frame/app.h"

namespace vorn {

int file_request(App& app, CommandFrame& frame, int wait_s) {
  RxFrame answer{};
  int result = exchange_frame(*app.proto, frame, wait_s, answer);
  const int again = -std::max(std::abs(wait_s), 1);  // receive only, same first-byte wait
  for (int i = 0; i < kUnaskedItemsPassed && result == 2; ++i)
    result = exchange_frame(*app.proto, frame, again, answer);
  return result;
}

bool await_first_byte(App& app, int ms) {
  UnitLink& link = *app.link;
  for (int i = 0; i < kQuickPolls; ++i)
    if (link_available(link) != 0) return true;
  const int64_t end = link.clock->monotonic_ms() + ms;
  while (link_available(link) == 0) {
    if (link.clock->monotonic_ms() >= end) return false;
    pause_for_input(link, 1);
  }
  return true;
}

int file_request_quick(App& app, CommandFrame& frame, int wait_s) {
  send_frame(*app.link, frame);
  if (!await_first_byte(app, wait_s * 1000)) return -1;
  return file_request(app, frame, -1);
}

Progress::Progress(App& app, int64_t size) : app_(app), size_(size) {
  console_print(app.con, "\n - send file to MRU: %d bytes\n", static_cast<int>(size));
  console_print(app.con, "%s\r", std::string(kProgressMarks + 1, '-').c_str());
}

void Progress::advance(int64_t sent) {
  if (size_ <= 0) return;
  sent = std::min(sent, size_);
  while (sent * kProgressMarks / size_ > marks_) {
    console_print(app_.con, "=>\b");
    ++marks_;
  }
}

void Progress::finish() { console_print(app_.con, "\b:)"); }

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
