// The watcher of the live-data bench (view_latency.sh): while vorn runs its
// text view, notes the wall-clock time at which each screen dump appears in
// the dump file with vorn's CPU time then, and the largest receive queue of
// the UDP sockets bound to the given local port (vorn's link: a queue that
// grows is a backlog).
//
// Usage: view_probe <dump file> <dumps> <seconds at most> <udp port> <pid>
// Prints "dump <n> <ms since 1970> <CPU clock ticks of pid>" per dump,
// "rx_queue_max <bytes>" and "rx_queue_waiting <% of the samples with
// bytes waiting>". Reads only; polls every millisecond; ends after
// the dumps or the time.
#include <time.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

constexpr long kPollNs = 1000000;     // 1 ms
constexpr int kQueueEveryPolls = 10;  // /proc/net/udp is read every 10 ms

int64_t wall_ms() {
  timespec t{};
  clock_gettime(CLOCK_REALTIME, &t);
  return static_cast<int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Dumps end with a line holding only a form feed.
int dumps_in(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  int n = 0;
  std::string line;
  while (std::getline(in, line))
    if (line == "\f") ++n;
  return n;
}

// The largest rx_queue of the sockets bound to the port (any address).
long rx_queue(int port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // the heading
  long most = 0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues;
    fields >> slot >> local >> remote >> state >> queues;
    const size_t colon = local.find(':');
    if (colon == std::string::npos || std::stol(local.substr(colon + 1), nullptr, 16) != port)
      continue;
    const size_t q = queues.find(':');
    if (q != std::string::npos) most = std::max(most, std::stol(queues.substr(q + 1), nullptr, 16));
  }
  return most;
}

// utime + stime (fields 14 and 15) of the process; its name holds no blank.
long cpu_ticks(const std::string& pid) {
  std::ifstream in("/proc/" + pid + "/stat");
  std::string field;
  long ticks = 0;
  for (int i = 1; i <= 15 && in >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return ticks;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: view_probe <dump file> <dumps> <seconds> <udp port> <pid>\n");
    return 2;
  }
  const std::string path = argv[1];
  const int wanted = std::atoi(argv[2]);
  const int64_t end = wall_ms() + 1000LL * std::atoi(argv[3]);
  const int port = std::atoi(argv[4]);
  const std::string pid = argv[5];
  int seen = dumps_in(path);
  long queue_max = 0;
  long queue_samples = 0, queue_waiting = 0;  // samples taken, samples with bytes waiting
  const timespec pause{0, kPollNs};
  for (int poll = 0; seen < wanted && wall_ms() < end; ++poll) {
    nanosleep(&pause, nullptr);
    // The queue counts from the first dump: before it vorn is still starting.
    if (seen > 0 && poll % kQueueEveryPolls == 0) {
      const long queue = rx_queue(port);
      queue_max = std::max(queue_max, queue);
      ++queue_samples;
      if (queue > 0) ++queue_waiting;
    }
    const int now = dumps_in(path);
    for (; seen < now; ++seen)
      std::printf("dump %d %lld %ld\n", seen + 1, static_cast<long long>(wall_ms()),
                  cpu_ticks(pid));
    std::fflush(stdout);
  }
  std::printf("rx_queue_max %ld\n", queue_max);
  std::printf("rx_queue_waiting %.1f\n",
              queue_samples ? 100.0 * queue_waiting / queue_samples : 0.0);
  return seen >= wanted ? 0 : 1;
}
