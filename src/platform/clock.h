// The one clock of the program: millisecond pauses, a steady millisecond
// process clock, calendar seconds and the wait for input on descriptors.
// Every wait in the program goes through a Clock, so tests can swap in
// VirtualClock and let minutes pass at no cost.
#pragma once

#include <cstdint>

namespace vorn {

// Descriptors one wait_input watches at most: the link's two UDP sockets and
// the window system's connection, with one to spare.
constexpr int kWaitFdsMax = 4;

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds on a steady clock; only differences are meaningful.
  virtual int64_t monotonic_ms() const = 0;
  // Calendar time, seconds since 1970 (UTC).
  virtual int64_t calendar_seconds() const = 0;
  // Sleeps (or, virtually, advances) the given milliseconds; ms <= 0 returns at once.
  virtual void sleep_ms(int ms) = 0;
  // Sleeps as sleep_ms does; the real clock returns early once one of the
  // count descriptors (at most kWaitFdsMax) has input to read, so a wait for
  // an answer ends when the answer is there instead of at the end of its
  // pause. Answers which descriptors have input, bit i for fds[i]; 0 when the
  // time ran out (always, on a clock that only advances).
  virtual unsigned wait_input(const int* fds, int count, int ms) {
    (void)fds;
    (void)count;
    sleep_ms(ms);
    return 0;
  }
};

// The real clock: steady_clock, system_clock and nanosleep.
class SystemClock final : public Clock {
 public:
  int64_t monotonic_ms() const override;
  int64_t calendar_seconds() const override;
  void sleep_ms(int ms) override;
  unsigned wait_input(const int* fds, int count, int ms) override;
};

// A clock for tests: sleeping advances time at once. The calendar follows the
// steady clock from a settable start.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(int64_t calendar_start = 1711411200 /* 2024-03-26 00:00 UTC */)
      : calendar_start_(calendar_start) {}
  int64_t monotonic_ms() const override { return now_ms_; }
  int64_t calendar_seconds() const override { return calendar_start_ + now_ms_ / 1000; }
  void sleep_ms(int ms) override {
    if (ms > 0) now_ms_ += ms;
  }
  void advance_ms(int64_t ms) { now_ms_ += ms; }
  void set_calendar(int64_t seconds) { calendar_start_ = seconds - now_ms_ / 1000; }

 private:
  int64_t now_ms_ = 0;
  int64_t calendar_start_;
};

}  // namespace vorn
