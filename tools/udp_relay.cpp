// udp_relay: a bad network between the tool and a unit, on loopback only. It
// listens on one loopback address and port for the tool's datagrams and
// passes each on to the unit from a socket of its own per tool-side sender
// (so the unit's answers to each of the tool's sockets find their way
// back), and passes the unit's datagrams back to that sender. On the way,
// each datagram in either direction may be lost, doubled, held back so that
// later ones overtake it, and delayed, with the given percentages and delay
// range, from a seeded generator: the same seed and the same traffic give
// the same faults.
//
// Delays keep the order of a direction (a datagram never leaves before the
// one ahead of it) except for the datagrams chosen for reordering, which
// wait a further kReorderHoldMs. Runs until SIGINT or SIGTERM and then prints
// its counts on standard output. Refuses any address outside 127.0.0.0/8.
//
// Usage: udp_relay --listen A.B.C.D:PORT --unit A.B.C.D:PORT [--loss PCT]
//        [--duplicate PCT] [--reorder PCT] [--delay MIN-MAX] [--seed N]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kMaxPeers = 16;         // tool-side senders; more are dropped
constexpr int kMaxDatagram = 65536;   // the largest UDP payload
constexpr int kReorderHoldMs = 60;    // longer than the delay range: overtaken for sure
constexpr int kDuplicateGapMs = 1;    // the copy of a doubled datagram follows this much later

volatile sig_atomic_t g_stop = 0;
void on_signal(int) { g_stop = 1; }

int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool parse_address(const std::string& text, sockaddr_in& out) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::memset(&out, 0, sizeof out);
  out.sin_family = AF_INET;
  if (inet_pton(AF_INET, text.substr(0, colon).c_str(), &out.sin_addr) != 1) return false;
  const long port = std::strtol(text.c_str() + colon + 1, nullptr, 10);
  if (port < 0 || port > 65535) return false;
  out.sin_port = htons(static_cast<uint16_t>(port));
  return (ntohl(out.sin_addr.s_addr) >> 24) == 127;
}

struct Faults {
  double loss = 0, duplicate = 0, reorder = 0;  // percent
  int delay_min = 0, delay_max = 0;             // ms
  unsigned seed = 1;
};

struct Counts {
  long passed = 0, lost = 0, doubled = 0, reordered = 0;
};

struct Pending {
  int64_t due_ms;
  int socket;
  sockaddr_in to;
  std::vector<char> data;
};

class Relay {
 public:
  Relay(const Faults& f, sockaddr_in unit) : faults_(f), unit_(unit), random_(f.seed) {}

  bool listen_on(const sockaddr_in& at) {
    listen_ = open_socket(&at);
    return listen_ >= 0;
  }

  void run() {
    std::vector<char> buffer(kMaxDatagram);
    while (!g_stop) {
      std::vector<pollfd> fds{{listen_, POLLIN, 0}};
      for (const auto& [socket, peer] : peers_) fds.push_back({socket, POLLIN, 0});
      if (poll(fds.data(), fds.size(), wait_ms()) < 0) continue;
      for (const pollfd& p : fds)
        if (p.revents & POLLIN) receive(p.fd, buffer);
      send_due();
    }
  }

  void report() const {
    std::printf("to unit: passed %ld lost %ld doubled %ld reordered %ld\n", up_.passed, up_.lost,
                up_.doubled, up_.reordered);
    std::printf("to tool: passed %ld lost %ld doubled %ld reordered %ld\n", down_.passed,
                down_.lost, down_.doubled, down_.reordered);
    std::fflush(stdout);
  }

 private:
  static int open_socket(const sockaddr_in* at) {
    const int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    if (s < 0) return -1;
    // The tool binds its port on every address; the relay's own address
    // must share the port number with it, as the simulator's does.
    const int on = 1;
    setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const sockaddr_in& where = at ? *at : any;
    if (bind(s, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
      close(s);
      return -1;
    }
    return s;
  }

  int wait_ms() const {
    if (pending_.empty()) return 100;
    int64_t first = pending_.front().due_ms;
    for (const Pending& p : pending_) first = std::min(first, p.due_ms);
    return static_cast<int>(std::max<int64_t>(0, first - now_ms()));
  }

  // The socket that speaks to the unit for this tool-side sender.
  int upstream_for(const sockaddr_in& from) {
    for (const auto& [socket, peer] : peers_)
      if (peer.sin_addr.s_addr == from.sin_addr.s_addr && peer.sin_port == from.sin_port)
        return socket;
    if (static_cast<int>(peers_.size()) >= kMaxPeers) return -1;
    const int s = open_socket(nullptr);
    if (s >= 0) peers_[s] = from;
    return s;
  }

  void receive(int socket, std::vector<char>& buffer) {
    sockaddr_in from{};
    socklen_t length = sizeof from;
    const ssize_t n = recvfrom(socket, buffer.data(), buffer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &length);
    if (n < 0) return;
    std::vector<char> data(buffer.begin(), buffer.begin() + n);
    if (socket == listen_) {
      const int up = upstream_for(from);
      if (up >= 0) pass(up, unit_, std::move(data), up_, last_up_ms_);
      return;
    }
    pass(listen_, peers_[socket], std::move(data), down_, last_down_ms_);
  }

  bool chance(double percent) { return std::uniform_real_distribution<double>(0, 100)(random_) < percent; }

  void pass(int socket, const sockaddr_in& to, std::vector<char> data, Counts& c, int64_t& last_due) {
    if (chance(faults_.loss)) {
      ++c.lost;
      return;
    }
    const int delay = std::uniform_int_distribution<int>(faults_.delay_min, faults_.delay_max)(random_);
    int64_t due = now_ms() + delay;
    if (chance(faults_.reorder)) {
      ++c.reordered;
      due = std::max(due, last_due) + kReorderHoldMs;
    } else {
      due = std::max(due, last_due);
      last_due = due;
    }
    if (chance(faults_.duplicate)) {
      ++c.doubled;
      pending_.push_back({due + kDuplicateGapMs, socket, to, data});
    }
    ++c.passed;
    pending_.push_back({due, socket, to, std::move(data)});
  }

  void send_due() {
    const int64_t now = now_ms();
    // In due order; among equals, in arrival order.
    for (;;) {
      auto next = pending_.end();
      for (auto it = pending_.begin(); it != pending_.end(); ++it)
        if (it->due_ms <= now && (next == pending_.end() || it->due_ms < next->due_ms)) next = it;
      if (next == pending_.end()) return;
      sendto(next->socket, next->data.data(), next->data.size(), 0,
             reinterpret_cast<const sockaddr*>(&next->to), sizeof next->to);
      pending_.erase(next);
    }
  }

  Faults faults_;
  sockaddr_in unit_;
  std::mt19937 random_;
  int listen_ = -1;
  std::map<int, sockaddr_in> peers_;  // upstream socket -> tool-side sender
  std::vector<Pending> pending_;
  Counts up_, down_;
  int64_t last_up_ms_ = 0, last_down_ms_ = 0;
};

int usage() {
  std::fprintf(stderr,
               "usage: udp_relay --listen A.B.C.D:PORT --unit A.B.C.D:PORT [--loss PCT] "
               "[--duplicate PCT] [--reorder PCT] [--delay MIN-MAX] [--seed N]\n"
               "(loopback addresses only)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  sockaddr_in listen_at{}, unit{};
  bool have_listen = false, have_unit = false;
  Faults f;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string key = argv[i], value = argv[i + 1];
    if (key == "--listen") have_listen = parse_address(value, listen_at);
    else if (key == "--unit") have_unit = parse_address(value, unit);
    else if (key == "--loss") f.loss = std::atof(value.c_str());
    else if (key == "--duplicate") f.duplicate = std::atof(value.c_str());
    else if (key == "--reorder") f.reorder = std::atof(value.c_str());
    else if (key == "--seed") f.seed = static_cast<unsigned>(std::strtoul(value.c_str(), nullptr, 10));
    else if (key == "--delay") {
      if (std::sscanf(value.c_str(), "%d-%d", &f.delay_min, &f.delay_max) != 2 ||
          f.delay_min < 0 || f.delay_max < f.delay_min)
        return usage();
    } else
      return usage();
  }
  if (argc % 2 == 0 || !have_listen || !have_unit) return usage();
  Relay relay(f, unit);
  if (!relay.listen_on(listen_at)) {
    std::fprintf(stderr, "udp_relay: cannot listen there\n");
    return 1;
  }
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  std::printf("relay listening\n");
  std::fflush(stdout);
  relay.run();
  relay.report();
  return 0;
}
