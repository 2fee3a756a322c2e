// Replay of a link trace (see replay.h).
#include "replay.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "protocol/catalogue.h"
#include "protocol/file_store_codec.h"
#include "pty_port.h"
#include "udp_port.h"

namespace vorn::sim {
namespace {

constexpr int kInputChunk = 4096;
// Repeats of the last matched request skipped in a row, at most.
constexpr int kRepeatsMax = 8;
constexpr int kReadsPerStep = 64;  // a flood cannot hold the loop
constexpr size_t kShownBytesMax = 48;
constexpr int kLoopWaitMaxMs = 50;
constexpr int kReplayBaud = 115200;  // the pseudo-terminal's rate until the program sets one
constexpr int64_t kUsPerMs = 1000;
// A chunk due this soon goes out at once: the program read it this soon
// after its request, so it was there already (a trace tells when the
// program took bytes, not when they arrived), and a wait this short would
// only be lengthened by the wake-up of a loaded machine.
constexpr int64_t kAtOnceUs = 5000;

// The clock set: "C", 6, 17, 0, four bytes of seconds, checksum.
constexpr size_t kClockFrameSize = 9;
constexpr size_t kClockSecondsAt = 4;
constexpr size_t kClockSecondsSize = 4;
// A file datagram's running number: after the magic, the serial and the length.
constexpr size_t kFileSequenceAt = sizeof kFileDatagramMagic - 1 + 4 + 2;
constexpr size_t kFileSequenceSize = 2;

struct FreeField {
  size_t at;
  size_t size;
};

// The fields of a recorded request that may differ from run to run.
std::vector<FreeField> free_fields(const std::vector<uint8_t>& r) {
  if (r.size() == kClockFrameSize && r[0] == cat::kKindCommand && r[2] == cat::kCmdSetClock)
    return {{kClockSecondsAt, kClockSecondsSize}, {kClockFrameSize - 1, 1}};
  if (is_file_datagram(r.data(), static_cast<int>(r.size())))
    return {{kFileSequenceAt, kFileSequenceSize}};
  return {};
}

// Whether the first length bytes of got agree with the recording.
bool prefix_matches(const std::vector<uint8_t>& recorded, const uint8_t* got, size_t length) {
  if (length > recorded.size()) return false;
  const std::vector<FreeField> free = free_fields(recorded);
  for (size_t i = 0; i < length; ++i) {
    const bool is_free = std::any_of(free.begin(), free.end(), [i](const FreeField& f) {
      return i >= f.at && i < f.at + f.size;
    });
    if (!is_free && got[i] != recorded[i]) return false;
  }
  return true;
}

}  // namespace

bool request_matches(const std::vector<uint8_t>& recorded, const uint8_t* got, size_t length) {
  return length == recorded.size() && prefix_matches(recorded, got, length);
}

Replay::Replay(TraceFile trace, SimPort& port, Clock& clock)
    : trace_(std::move(trace)), port_(port), clock_(clock), anchor_now_us_(clock.monotonic_us()) {}

bool Replay::played(const TraceRecord& r) const {
  return r.channel == "link" || (r.channel == "data" && r.direction == kTraceFromDevice);
}

bool Replay::is_request(const TraceRecord& r) const {
  return r.channel == "link" && r.direction == kTraceToDevice;
}

void Replay::take_input() {
  uint8_t buffer[kInputChunk];
  for (int i = 0; i < kReadsPerStep; ++i) {
    const int n = port_.receive(buffer, sizeof buffer);
    if (n <= 0) return;
    if (port_.datagrams())
      datagrams_.emplace_back(buffer, buffer + n);
    else
      input_.insert(input_.end(), buffer, buffer + n);
  }
}

void Replay::send_due(bool all_before_request) {
  const int64_t now = clock_.monotonic_us();
  for (; next_ < trace_.records.size(); ++next_) {
    const TraceRecord& r = trace_.records[next_];
    if (!played(r)) continue;
    if (is_request(r)) return;
    const int64_t due = anchor_now_us_ + (r.us - anchor_recorded_us_);
    if ((!all_before_request && now + kAtOnceUs < due) || !port_.has_peer()) return;
    port_.send(r.bytes.data(), static_cast<int>(r.bytes.size()));
  }
}

void Replay::fail(const std::string& what, const uint8_t* got, size_t length) {
  failure_ = what + ": the program sent " + trace_hex(got, length, kShownBytesMax);
  if (next_ < trace_.records.size()) {
    const TraceRecord& r = trace_.records[next_];
    failure_ += "\n  it should have matched trace line " + std::to_string(r.line) + ": " + r.text;
  }
}

// Matches waiting input against the next recorded request; true when one
// request was matched and the replay can go on.
bool Replay::match_next() {
  const TraceRecord& r = trace_.records[next_];
  const std::string which = "request " + std::to_string(matched_ + 1) + " differs";
  if (port_.datagrams()) {
    if (datagrams_.empty()) return false;
    const std::vector<uint8_t> got = std::move(datagrams_.front());
    datagrams_.erase(datagrams_.begin());
    if (!request_matches(r.bytes, got.data(), got.size())) {
      if (is_repeat(got.data(), got.size())) return true;
      fail(which, got.data(), got.size());
      return false;
    }
  } else {
    if (input_.empty()) return false;
    const size_t n = std::min(input_.size(), r.bytes.size());
    if (!prefix_matches(r.bytes, input_.data(), n)) {
      const size_t repeat = last_request_.size();
      if (input_.size() >= repeat && is_repeat(input_.data(), repeat)) {
        input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(repeat));
        return true;
      }
      fail(which, input_.data(), input_.size());
      return false;
    }
    if (n < r.bytes.size()) return false;  // the rest is on its way
    input_.erase(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(n));
  }
  anchor_recorded_us_ = r.us;
  anchor_now_us_ = clock_.monotonic_us();
  last_request_ = r.bytes;
  repeats_ = 0;
  ++matched_;
  ++next_;
  return true;
}

// A poll the program sent once more than in the recording, because an
// answer reached it later: the last matched request again.
bool Replay::is_repeat(const uint8_t* got, size_t length) {
  if (last_request_.empty() || repeats_ >= kRepeatsMax ||
      !request_matches(last_request_, got, length))
    return false;
  ++repeats_;
  return true;
}

bool Replay::step() {
  if (failed()) return false;
  take_input();
  for (;;) {
    send_due(false);
    const bool waiting = !datagrams_.empty() || !input_.empty();
    if (!waiting) return true;
    send_due(true);
    if (next_ >= trace_.records.size()) {
      const std::vector<uint8_t>& got = datagrams_.empty() ? input_ : datagrams_.front();
      fail("request " + std::to_string(matched_ + 1) + " comes after the end of the trace",
           got.data(), got.size());
      return false;
    }
    if (!match_next()) return !failed();
  }
}

int Replay::due_in_ms(int limit_ms) const {
  for (size_t i = next_; i < trace_.records.size(); ++i) {
    const TraceRecord& r = trace_.records[i];
    if (!played(r)) continue;
    if (is_request(r)) return limit_ms;
    const int64_t due = anchor_now_us_ + (r.us - anchor_recorded_us_);
    const int64_t left_ms = (due - kAtOnceUs - clock_.monotonic_us() + kUsPerMs - 1) / kUsPerMs;
    return static_cast<int>(std::clamp<int64_t>(left_ms, 0, limit_ms));
  }
  return limit_ms;
}

bool Replay::complete() const {
  if (!input_.empty() || !datagrams_.empty()) return false;
  for (size_t i = next_; i < trace_.records.size(); ++i)
    if (is_request(trace_.records[i])) return false;
  return true;
}

std::string Replay::verdict() const {
  if (failed()) return failure_;
  for (size_t i = next_; i < trace_.records.size(); ++i) {
    const TraceRecord& r = trace_.records[i];
    if (!is_request(r)) continue;
    std::string text = "the program never sent request " + std::to_string(matched_ + 1) +
                       " of trace line " + std::to_string(r.line) + ": " + r.text;
    if (!input_.empty())
      text += "\n  it sent only " + trace_hex(input_.data(), input_.size(), kShownBytesMax);
    return text;
  }
  return "";
}

namespace {

// The signalfd for SIGINT and SIGTERM, or -1.
int stop_signals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  if (::sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) return -1;
  return ::signalfd(-1, &stop, SFD_CLOEXEC);
}

}  // namespace

int run_replay(const std::string& trace_path, const std::string& udp, const std::string& pty,
               const std::function<void(const std::string&)>& listen,
               const std::function<void(const std::string&)>& report) {
  TraceFile trace;
  std::string error;
  if (!read_trace_file(trace_path, trace, error)) {
    report(trace_path + ": " + error);
    return 2;
  }
  std::unique_ptr<SimPort> port;
  int fd = -1;
  if (!udp.empty()) {
    auto where = split_address(udp);
    if (!where) return report("not <address>:<port>: " + udp), 2;
    auto u = std::make_unique<UdpPort>();
    if (auto e = u->open(where->first, where->second)) return report(*e), 2;
    fd = u->fd();
    listen("udp " + u->where());
    port = std::move(u);
  } else {
    auto p = std::make_unique<PtyPort>();
    if (auto e = p->open(pty, kReplayBaud)) return report(*e), 2;
    fd = p->fd();
    listen("pty " + p->link_path() + " -> " + p->device());
    port = std::move(p);
  }
  SystemClock clock;
  Replay replay(std::move(trace), *port, clock);
  const int stop_fd = stop_signals();
  if (stop_fd < 0) return report("cannot watch for signals"), 2;
  bool stopped = false;
  while (!stopped && replay.step()) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
    ::poll(fds, 2, replay.due_in_ms(kLoopWaitMaxMs));
    stopped = (fds[1].revents & POLLIN) != 0;
  }
  ::close(stop_fd);
  if (replay.failed() || !replay.complete()) {
    report("replay: " + replay.verdict());
    return 1;
  }
  report("replay: all " + std::to_string(replay.requests_matched()) + " requests matched");
  return 0;
}

}  // namespace vorn::sim
