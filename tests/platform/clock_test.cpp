// The real clock's wait for input on descriptors (pipes stand in for the
// link and the window system): which descriptors it reports, and that one
// that hung up neither ends the wait nor hides another's input.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace vorn {
namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A pipe whose read end is waited on; closes what is still open.
struct Pipe {
  Pipe() { EXPECT_EQ(::pipe(fds), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) ::close(fd);
  }
  void write_byte() { EXPECT_EQ(::write(fds[1], "x", 1), 1); }
  void hang_up() {
    ::close(fds[1]);
    fds[1] = -1;
  }
  int read_end() const { return fds[0]; }
  int fds[2] = {-1, -1};
};

// Far from both the waits below and any machine's wake-up delay.
constexpr int kLongWaitMs = 20000;
constexpr auto kFarBelowTheWait = milliseconds(kLongWaitMs / 4);

TEST(ClockWait, AnswersWhichDescriptorsHaveInput) {
  SystemClock clock;
  Pipe quiet, talking;
  talking.write_byte();
  const int fds[] = {quiet.read_end(), talking.read_end()};
  EXPECT_EQ(clock.wait_input(fds, 2, kLongWaitMs), 0b10u);
  EXPECT_EQ(clock.wait_input(fds, 1, 1), 0u) << "time up, nothing to read";
}

// A device that hung up reports itself at once and for ever; the wait goes
// on watching the others, so the window's input still ends it.
TEST(ClockWait, AHungUpDescriptorIsLeftOutOfTheWait) {
  SystemClock clock;
  Pipe gone, window;
  gone.hang_up();
  const int fds[] = {gone.read_end(), window.read_end()};
  std::thread typist([&window] {
    std::this_thread::sleep_for(milliseconds(30));
    window.write_byte();
  });
  const auto start = steady_clock::now();
  const unsigned ready = clock.wait_input(fds, 2, kLongWaitMs);
  const auto spent = steady_clock::now() - start;
  typist.join();
  EXPECT_EQ(ready, 0b10u);
  EXPECT_GE(spent, milliseconds(25)) << "the hang-up did not end the wait";
  EXPECT_LT(spent, kFarBelowTheWait);
}

TEST(ClockWait, VirtualClockAdvancesInsteadOfWaiting) {
  VirtualClock clock;
  Pipe window;
  window.write_byte();
  const int fds[] = {window.read_end()};
  EXPECT_EQ(clock.wait_input(fds, 1, kLongWaitMs), 0u);
  EXPECT_EQ(clock.monotonic_ms(), kLongWaitMs);
}

}  // namespace
}  // namespace vorn
