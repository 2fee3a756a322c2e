// The real clock of the program (see clock.h).
#include "platform/clock.h"

#include <poll.h>

#include <chrono>
#include <thread>

namespace vorn {

int64_t SystemClock::monotonic_ms() const {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

int64_t SystemClock::calendar_seconds() const {
  using namespace std::chrono;
  return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep_ms(int ms) {
  if (ms <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// A descriptor that hung up or failed reports itself at once and forever; it
// is left out of the rest of the wait, and a wait left with none sleeps out
// its time as a plain pause would, so bounded waits keep their length when
// the unit is gone.
unsigned SystemClock::wait_input(const int* fds, int count, int ms) {
  if (ms <= 0) return 0;
  if (count <= 0 || count > kWaitFdsMax) {
    sleep_ms(ms);
    return 0;
  }
  pollfd polled[kWaitFdsMax];
  for (int i = 0; i < count; ++i) polled[i] = {fds[i], POLLIN, 0};
  const int64_t end = monotonic_ms() + ms;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  // A round ends the wait or leaves out at least one descriptor (poll skips
  // negative ones), so count + 1 rounds cover every outcome.
  for (int round = 0; round <= count; ++round) {
    const int64_t left = end - monotonic_ms();
    if (left <= 0 || ::poll(polled, static_cast<nfds_t>(count), static_cast<int>(left)) <= 0)
      return 0;
    unsigned ready = 0;
    for (int i = 0; i < count; ++i) {
      if (polled[i].revents & kGone)
        polled[i].fd = -1;
      else if (polled[i].revents & POLLIN)
        ready |= 1u << i;
    }
    if (ready != 0) return ready;
  }
  return 0;
}

}  // namespace vorn
