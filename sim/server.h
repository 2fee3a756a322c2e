// The simulator program's core: its command line, and the server that runs
// one or more simulated units on their UDP and pseudo-terminal ports until
// SIGINT or SIGTERM.
//
// Units served by one process share a network: a discovery request (the
// "$PQDV,88" sentence or the announce order) that reaches one unit's UDP
// port is heard by every unit listening on the same port number, as a
// broadcast would be, and each answers from its own address.
//
// Invariants: every unit has at least one port; the server owns its units
// and ports and closes them (and removes the symlinks) when it ends.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench.h"
#include "link/link_trace.h"
#include "platform/clock.h"
#include "pty_port.h"
#include "scanner.h"
#include "sim_unit.h"
#include "udp_port.h"

namespace vorn::sim {

// One unit as the command line gives it.
struct UnitSetup {
  std::string description_path;
  std::string udp;  // "address:port", empty for none
  std::string pty;  // symlink path, empty for none
  std::optional<int> baud;
  std::optional<int> parity;
  bool strict_line = false;
  bool paced_line = false;
  std::optional<int> status_interval_ms;
  std::optional<int> restart_silence_ms;
  std::optional<int> mix_messages;  // a status and an event message after every n-th telegram
  bool test_telegram = false;       // token-42 DAZOZA channels carry the test telegram
  std::vector<std::vector<std::string>> faults;  // words of "fault" lines
  std::string keep_dir;                          // --keep-files
};

struct Options {
  std::vector<UnitSetup> units;
  std::string scanner;    // symlink of the bar-code scanner's terminal; empty: none
  std::string scan_file;  // the scanner's codes; empty: standard input
  BenchSetup bench;    // bench supply and JTAG target
  std::string record;  // --record: the link trace of every unit's port; empty: none
  std::string replay;  // --replay: the trace to play (its --udp or --pty in units[0])
  std::vector<std::string> words;  // the command line, for the recording's header
  bool quiet = false;  // no log lines on standard error
  bool help = false;
  bool version = false;
};

// Reads the command line (argv[0] skipped); answers what is wrong.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& out);
std::string usage_text();
// What --version prints.
std::string version_text();
// The description file a --unit word names: the word itself when it names a
// file; else, for a bare name ("current" or "current.unit"), that unit of
// the installation's sample units (units/ under data_dir) when there is one;
// else the word unchanged (its load then tells what is wrong).
std::string find_unit_description(const std::string& word, const std::string& data_dir);
// Applies the command line's settings over a unit's description.
std::optional<std::string> apply_setup(const UnitSetup& setup, UnitDescription& d);

// The auxiliary address n of a unit listens on this port (0: its own port).
constexpr int kAuxPortBase = 57550;

class Server {
 public:
  explicit Server(Clock& clock) : clock_(clock), bench_(clock) {}
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Loads the unit and opens its ports; answers what went wrong.
  std::optional<std::string> add_unit(const UnitSetup& setup);
  // Adds a unit from a description in hand (tests).
  std::optional<std::string> add_unit(UnitDescription d, const std::string& udp,
                                      const std::string& pty);
  // Adds the bar-code scanner (scanner.h); answers what went wrong.
  std::optional<std::string> add_scanner(const std::string& link, const std::string& codes_file);
  Scanner* scanner() { return scanner_.get(); }
  // Opens the bench's supply and JTAG target; answers what went wrong.
  std::optional<std::string> open_bench(const BenchSetup& setup);
  Bench& bench() { return bench_; }
  // Records every unit port's chunks into a trace at path from now on, the
  // header naming the command line; answers what went wrong.
  std::optional<std::string> record(const std::string& path, const std::vector<std::string>& words);

  // One pass: waits up to wait_ms for input, handles it and sends what is due.
  // Answers false when a stop signal came.
  bool step(int wait_ms);
  // Runs until SIGINT or SIGTERM; answers the exit code.
  int run();

  int units() const { return static_cast<int>(entries_.size()); }
  SimUnit& unit(int i) { return *entries_.at(i).unit; }
  UdpPort* udp(int i) { return entries_.at(i).udp.get(); }
  PtyPort* pty(int i) { return entries_.at(i).pty.get(); }

  // Each "udp a.b.c.d:port" and "pty <link> -> <device>" line, when a port
  // opens (and again when a unit moves to an auxiliary address).
  std::function<void(const std::string& line)> on_listen;
  // The units' log lines.
  std::function<void(const std::string& line)> on_log;

 private:
  struct Entry {
    std::unique_ptr<SimUnit> unit;
    std::unique_ptr<UdpPort> udp;
    std::unique_ptr<PtyPort> pty;
    int home_port = 0;
  };
  void announce_listening(const std::string& line);
  void take_datagrams(Entry& e);
  void share_discovery(const Entry& from, const uint8_t* data, int length);
  void move_address(Entry& e, int aux_address);
  int64_t paced_wait_ns(int64_t wait_ns) const;

  Clock& clock_;
  LinkTrace record_;  // before the ports: their taps point at it while they live
  std::vector<Entry> entries_;
  std::unique_ptr<Scanner> scanner_;
  int stop_fd_ = -1;
  Bench bench_;
};

// Whether a datagram asks for discovery: "$PQDV,88" or the announce order.
bool is_discovery_request(const uint8_t* data, int length);

}  // namespace vorn::sim
