// The simulated bar-code scanner (see scanner.h).
#include "scanner.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vorn::sim {

namespace {

constexpr int kReadChunk = 512;
// The trailing space is part of the word, so sizeof kWaitWord - 1 counts the five characters of
// "wait " and the number is parsed from just after them.
constexpr const char kWaitWord[] = "wait ";
constexpr long kWaitMaxMs = 3600000;  // an hour: longer holds are cut
constexpr char kCodeEnd = '\r';

}  // namespace

// Only a codes file that open() itself opened is closed; standard input is left open.
Scanner::~Scanner() {
  if (own_source_ && source_ >= 0) ::close(source_);
}

std::optional<std::string> Scanner::open(const std::string& link_path,
                                         const std::string& codes_file) {
  if (auto e = pty_.open(link_path, kScannerBaud)) return e;
  if (codes_file.empty()) {
    source_ = STDIN_FILENO;
    return std::nullopt;
  }
  source_ = ::open(codes_file.c_str(), O_RDONLY | O_CLOEXEC);
  if (source_ < 0) return "cannot read the scan codes in " + codes_file;
  own_source_ = true;
  return std::nullopt;
}

// With nothing queued the loop may wait the full cap; otherwise it waits until the hold ends, at
// zero once it has passed. Example: hold until 12000 ms, now 11980 ms, cap 50 gives 20.
int Scanner::due_in_ms(int cap) const {
  if (lines_.empty()) return cap;
  const int64_t wait = std::max<int64_t>(0, hold_until_ms_ - clock_.monotonic_ms());
  return static_cast<int>(std::min<int64_t>(cap, wait));
}

// A line may span several calls: partial_ keeps its start until a '\n' arrives. Characters past
// kScannerLineMax are dropped, a trailing '\r' is stripped so CRLF files work, and empty lines or
// lines beyond the queue limit are discarded.
void Scanner::take(const std::string& text) {
  for (char c : text) {
    if (c != '\n') {
      if (partial_.size() < kScannerLineMax) partial_.push_back(c);
      continue;
    }
    if (!partial_.empty() && partial_.back() == '\r') partial_.pop_back();
    if (!partial_.empty() && lines_.size() < kScannerQueueMax) lines_.push_back(partial_);
    partial_.clear();
  }
}

void Scanner::read_source() {
  if (source_ < 0) return;
  pollfd p{source_, POLLIN, 0};
  // A zero timeout means step() never blocks here; it only reads when the source already has
  // input.
  if (::poll(&p, 1, 0) <= 0) return;
  char buffer[kReadChunk];
  const ssize_t n = ::read(source_, buffer, sizeof buffer);
  if (n > 0) {
    take(std::string(buffer, static_cast<size_t>(n)));
    return;
  }
  // A read of zero (end of file) or an error ends the source. The newline flushes an unterminated
  // last line, and source_ = -1 tells the loop to stop polling it.
  take("\n");  // the last line, even without its line end
  if (own_source_) ::close(source_);
  source_ = -1;
}

void Scanner::type_due() {
  // Every due line is handled in one pass. A wait line pushes hold_until_ms_ forward, and the loop
  // condition then stops typing until it passes. Example: "wait 2000" taken at 10000 ms holds the
  // next code until 12000 ms.
  while (!lines_.empty() && clock_.monotonic_ms() >= hold_until_ms_) {
    const std::string line = lines_.front();
    lines_.pop_front();
    if (line.rfind(kWaitWord, 0) == 0) {
      // strtol yields 0 for text that is not a number, so "wait x" holds nothing; negative values
      // clamp to 0, and values over an hour clamp to 3600000.
      const long ms = std::clamp(std::strtol(line.c_str() + sizeof kWaitWord - 1, nullptr, 10), 0L,
                                 kWaitMaxMs);
      hold_until_ms_ = clock_.monotonic_ms() + ms;
      continue;
    }
    const std::string typed = line + kCodeEnd;
    pty_.send(reinterpret_cast<const uint8_t*>(typed.data()), static_cast<int>(typed.size()));
    if (on_log) on_log("scanner typed " + line);
  }
}

void Scanner::step() {
  read_source();
  type_due();
  uint8_t drained[kReadChunk];
  // The scanner never answers the tool, so whatever the tool writes to the terminal is read and
  // discarded.
  while (pty_.receive(drained, sizeof drained) > 0) {
  }
}

}  // namespace vorn::sim
