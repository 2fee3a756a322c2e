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

// A device that hung up or failed reports itself at once and forever; such a
// wait sleeps out its time as a plain pause would, so bounded waits keep
// their length when the unit is gone.
void SystemClock::wait_input(const int* fds, int count, int ms) {
  constexpr int kFdsMax = 4;  // a link listens on at most two sockets
  if (ms <= 0) return;
  if (count <= 0 || count > kFdsMax) return sleep_ms(ms);
  pollfd polled[kFdsMax];
  for (int i = 0; i < count; ++i) polled[i] = {fds[i], POLLIN, 0};
  const int64_t start = monotonic_ms();
  if (::poll(polled, static_cast<nfds_t>(count), ms) <= 0) return;
  constexpr short kGone = POLLHUP | POLLERR | POLLNVAL;
  for (int i = 0; i < count; ++i)
    if ((polled[i].revents & POLLIN) && !(polled[i].revents & kGone)) return;
  sleep_ms(static_cast<int>(ms - (monotonic_ms() - start)));
}

}  // namespace vorn
