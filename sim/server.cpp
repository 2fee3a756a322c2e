// The simulator's server loop and command line (see server.h). The loop
// waits in poll() on every port and on a signalfd for SIGINT and SIGTERM,
// never longer than the units' next due time.
#include "server.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/install_paths.h"
#include "protocol/catalogue.h"
#include "session/options.h"

namespace vorn::sim {
namespace {

constexpr int kLoopWaitMaxMs = 50;  // a pass at least this often, whatever is due
// This bounds how many datagrams are taken from one UDP port in a pass, so the other units and
// ports are still served in the same pass.
constexpr int kDatagramsPerPass = 64;
// Descriptors past this count are not added to the poll set.
constexpr int kPollFdsMax = 64;
constexpr int64_t kNsPerMs = 1000000;
constexpr int64_t kNsPerSecond = 1000000000;
// This is 0.3 ms: the stretch before a paced byte's due time that is spent polling without a
// timeout.
constexpr int64_t kPacedSpinNs = 300000;  // well above a loaded machine's wake-up delay
// The sample units under the installation's data directory.
constexpr const char* kSampleUnitsDir = "units";
constexpr const char* kUnitSuffix = ".unit";

// Command-line words that take a value and the fault line each one makes.
struct FaultOption {
  const char* option;
  const char* fault;
};
// Each option's value becomes the fault line's argument: unit_option pushes {fault, value}, and
// apply_setup later hands it to apply_fault.
constexpr FaultOption kFaultOptions[] = {
    {"--silent-command", "silence"},
    {"--drop-every", "drop_every"},
    {"--delay", "delay"},
    {"--refuse", "refuse"},
    {"--garbage", "garbage"},
    {"--bad-checksum-every", "bad_checksum_every"},
    {"--image-fault", "image"},
    {"--file-silence-after", "file_silence_after"},
    {"--wrong-block", "wrong_block"},
    {"--lose-ack", "lose_ack"},
    {"--drop-block", "drop_block"},
    {"--refuse-write", "refuse_write"},
    {"--slow-close", "slow_close"},
    {"--frozen-slot", "frozen_slot"},
    {"--lose-channel", "lose_channel"},
    {"--counter-back", "counter_back"},
    {"--dac-step", "dac_step"},
    {"--module-silent-after", "module_silent_after"},
};

// Command-line words without a value and the fault line each one makes.
constexpr FaultOption kFaultFlags[] = {
    {"--silent", "silence"},
    {"--status-before-ack", "status_before_ack"},
};

const FaultOption* fault_flag(const std::string& word) {
  for (const FaultOption& f : kFaultFlags)
    if (word == f.option) return &f;
  return nullptr;
}

// Only plain digits are accepted, so a sign or a space fails. Nine digits at most keep stoi below
// 2^31, so it cannot overflow. Example: "0012" with range 1..921600 gives 12, and "-5" gives
// nullopt.
std::optional<int> to_int(const std::string& s, int lo, int hi) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int v = std::stoi(s);
  if (v < lo || v > hi) return std::nullopt;
  return v;
}

// Fault options are checked first. The answer is the error text, or nullopt once the value is
// stored in u.
std::optional<std::string> unit_option(const std::string& opt, const std::string& value,
                                       UnitSetup& u) {
  for (const FaultOption& f : kFaultOptions) {
    if (opt == f.option) {
      u.faults.push_back({f.fault, value});
      return std::nullopt;
    }
  }
  if (opt == "--udp") {
    u.udp = value;
  } else if (opt == "--pty") {
    u.pty = value;
  } else if (opt == "--baud") {
    // The value must be a number within 1..921600 and also one of the unit's table rates.
    u.baud = to_int(value, 1, 921600);
    if (!u.baud || !is_unit_baud(*u.baud)) return "not a rate of the baud table: " + value;
  } else if (opt == "--parity") {
    if (parity_code(value) < 0) return "parity is none, odd or even: " + value;
    u.parity = parity_code(value);
  } else if (opt == "--status-interval") {
    // The assignment stores the parsed optional; the test fails only when it is empty, so an
    // interval of 0 is accepted.
    if (!(u.status_interval_ms = to_int(value, 0, kIntervalMaxMs))) return "bad interval: " + value;
  } else if (opt == "--mix-messages") {
    if (!(u.mix_messages = to_int(value, 0, 1000000))) return "bad count: " + value;
  } else if (opt == "--keep-files") {
    std::error_code ec;
    if (!std::filesystem::is_directory(value, ec)) return "not a directory: " + value;
    u.keep_dir = value;
  } else if (opt == "--restart-silence") {
    if (!(u.restart_silence_ms = to_int(value, 0, kIntervalMaxMs))) return "bad time: " + value;
  } else {
    return "unknown option: " + opt;
  }
  return std::nullopt;
}

}  // namespace

std::string version_text() { return std::string("vorn-sim (") + kVersionText + ")\n"; }

// Resolution order: an empty word or an existing file is returned unchanged, and so is any word
// with a slash. Otherwise the word is tried under <data_dir>/units, first as is and then with
// ".unit" added. Example: "imu" becomes <data_dir>/units/imu.unit. A word found nowhere comes back
// unchanged, so the loader reports it under its own name.
std::string find_unit_description(const std::string& word, const std::string& data_dir) {
  std::error_code ec;
  if (word.empty() || std::filesystem::is_regular_file(word, ec)) return word;
  if (word.find('/') != std::string::npos) return word;
  const std::filesystem::path units = std::filesystem::path(data_dir) / kSampleUnitsDir;
  for (const std::string& name : {word, word + kUnitSuffix}) {
    const std::filesystem::path candidate = units / name;
    if (std::filesystem::is_regular_file(candidate, ec)) return candidate.string();
  }
  return word;
}

std::string usage_text() {
  return "usage: vorn-sim --unit <description file> [--udp <address>:<port>] [--pty <symlink>]\n"
         "                [--baud <rate>] [--parity none|odd|even] [--strict-line] [--paced-line]\n"
         "                [--status-interval <ms>] [--restart-silence <ms>]\n"
         "                [--mix-messages <n>] [--test-telegram] [--frozen-slot <slot>]\n"
         "                [--silent] [--silent-command <code>[/<argument>]] [--drop-every <n>]\n"
         "                [--delay <ms>] [--refuse <code>|all] [--garbage <n>]\n"
         "                [--bad-checksum-every <n>] [--image-fault crc|marker|serial|short]\n"
         "                [--file-silence-after <n>] [--wrong-block <block>]\n"
         "                [--keep-files <directory>] [--lose-ack <n>] [--drop-block <n>]\n"
         "                [--refuse-write <sub-code>] [--status-before-ack] [--slow-close <ms>]\n"
         "                [--lose-channel <port or counter>] [--counter-back <counter>]\n"
         "                [--dac-step <step>] [--module-silent-after <n>]\n"
         "                [--unit <file> ...] [--scanner <symlink> [--scan-file <file>]] [--quiet]\n"
         "                [--record <trace>]\n"
         "       vorn-sim --replay <trace> --udp <address>:<port> | --pty <symlink>\n" +
         bench_usage_text() +
         "Options after a --unit apply to that unit. Runs until SIGINT or SIGTERM.\n"
         "A --unit named without a path (current, imu, module, remote, second, ...) is one\n"
         "of the sample units installed in " + installed_data_dir() + "/" + kSampleUnitsDir + ".\n"
         "--help and --version print this text or the version. Manual page: vorn-sim(1).\n";
}

// The result is built in a local Options, and out is assigned only when every check passes, so on
// an error out keeps its old value.
std::optional<std::string> parse_options(const std::vector<std::string>& args, Options& out) {
  Options o;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // parse_bench_option answers nullopt for a word that is not a bench option, an empty string
    // when it consumed the word (it may advance i), and error text otherwise.
    if (auto bench = parse_bench_option(args, i, o.bench)) {
      if (!bench->empty()) return bench;
      continue;
    }
    if (a == "--help" || a == "-h") {
      o.help = true;
      continue;
    }
    if (a == "--version") {
      o.version = true;
      continue;
    }
    if (a == "--quiet") {
      o.quiet = true;
      continue;
    }
    // A trailing --record without a value skips this branch and fails below with "missing value
    // after".
    if (a == "--record" && i + 1 < args.size()) {
      o.record = args[++i];
      continue;
    }
    // An empty unit is pushed so that the --udp or --pty that follows is parsed by the per-unit
    // code below.
    if (a == "--replay" && i + 1 < args.size()) {
      // The replay's --udp or --pty follow as a unit's would.
      o.replay = args[++i];
      o.units.push_back({});
      continue;
    }
    if ((a == "--scanner" || a == "--scan-file") && i + 1 < args.size()) {
      (a == "--scanner" ? o.scanner : o.scan_file) = args[++i];
      continue;
    }
    const FaultOption* flag_fault = fault_flag(a);
    const bool flag = flag_fault != nullptr || a == "--strict-line" || a == "--paced-line" ||
                      a == "--test-telegram";
    // This test runs before --unit is recognised, so a trailing --unit also fails here.
    if (!flag && i + 1 >= args.size()) return "missing value after " + a;
    if (a == "--unit") {
      o.units.push_back({});
      o.units.back().description_path = args[++i];
      continue;
    }
    if (o.units.empty()) return a + " before the first --unit";
    UnitSetup& u = o.units.back();
    if (flag_fault != nullptr)
      u.faults.push_back({flag_fault->fault});
    else if (a == "--strict-line")
      u.strict_line = true;
    else if (a == "--paced-line")
      u.paced_line = true;
    else if (a == "--test-telegram")
      u.test_telegram = true;
    else if (auto e = unit_option(a, args[++i], u))
      return e;
  }
  // The full argument list is kept for the header of a recorded trace.
  o.words = args;
  // Any --unit given together with --replay makes a second unit, which is rejected here.
  if (!o.replay.empty() && o.units.size() != 1) return std::string("--replay plays one unit");
  const bool bench = !o.bench.jtag.empty() || !o.bench.supply_pty.empty();
  // A run with only bench ports or only a scanner is allowed without a unit.
  if (o.units.empty() && o.scanner.empty() && !o.help && !o.version && !bench)
    return std::string("no --unit given");
  if (!o.scan_file.empty() && o.scanner.empty()) return std::string("--scan-file without --scanner");
  for (const UnitSetup& u : o.units) {
    // udp.empty() == pty.empty() holds both when neither port is given and when both are, so a
    // replay needs exactly one of them.
    if (!o.replay.empty() && u.udp.empty() == u.pty.empty())
      return std::string("--replay: give --udp or --pty");
    // An ordinary unit needs at least one port and may have both.
    if (u.udp.empty() && u.pty.empty()) return u.description_path + ": give --udp or --pty";
  }
  out = std::move(o);
  return std::nullopt;
}

// Only the fields the command line set override the description. The first fault that fails to
// apply stops the loop, and faults applied before it stay in d.
std::optional<std::string> apply_setup(const UnitSetup& s, UnitDescription& d) {
  if (s.baud) d.baud = *s.baud;
  if (s.parity) d.parity = *s.parity;
  if (s.strict_line) d.strict_line = true;
  if (s.paced_line) d.paced_line = true;
  if (s.status_interval_ms) d.status_interval_ms = *s.status_interval_ms;
  if (s.restart_silence_ms) d.restart_silence_ms = *s.restart_silence_ms;
  if (s.mix_messages) d.mix_messages = *s.mix_messages;
  if (s.test_telegram) d.test_telegram.on = true;
  if (!s.keep_dir.empty()) d.keep_dir = s.keep_dir;
  for (const auto& words : s.faults)
    if (auto e = apply_fault(words, d.faults)) return e;
  return std::nullopt;
}

// The length checks come before any byte is compared or indexed, so a short datagram is never read
// past its end.
bool is_discovery_request(const uint8_t* data, int length) {
  const size_t on_length = std::strlen(cat::kRawBinaryOn);
  if (length >= static_cast<int>(on_length) && std::memcmp(data, cat::kRawBinaryOn, on_length) == 0)
    return true;
  return length >= 5 && data[0] == cat::kKindCommand && data[2] == cat::kCmdService &&
         data[3] == cat::kServiceGuard && data[4] == cat::kSvcAnnounce;
}

std::optional<std::string> Server::add_unit(const UnitSetup& setup) {
  UnitDescription d;
  const std::string path = find_unit_description(setup.description_path, installed_data_dir());
  if (auto e = load_description(path, d)) return e;
  if (auto e = apply_setup(setup, d)) return setup.description_path + ": " + *e;
  return add_unit(std::move(d), setup.udp, setup.pty);
}

std::optional<std::string> Server::add_unit(UnitDescription d, const std::string& udp,
                                            const std::string& pty) {
  // These are copied before d is moved into the SimUnit; afterwards d can no longer be read.
  Entry e;
  const int baud = d.baud;
  const bool paced = d.paced_line;
  const uint32_t serial = d.serial;
  e.unit = std::make_unique<SimUnit>(std::move(d), clock_);
  if (!udp.empty()) {
    auto where = split_address(udp);
    if (!where) return "not <address>:<port>: " + udp;
    e.udp = std::make_unique<UdpPort>();
    // Returning here drops e, so a unit whose port fails to open is never added to entries_.
    if (auto err = e.udp->open(where->first, where->second)) return err;
    e.home_port = e.udp->port();
    e.unit->attach(*e.udp);
  }
  if (!pty.empty()) {
    e.pty = std::make_unique<PtyPort>();
    if (auto err = e.pty->open(pty, baud)) return err;
    e.pty->set_paced(paced);
    e.unit->attach(*e.pty);
  }
  e.unit->on_log = [this, serial](const std::string& line) {
    if (on_log) on_log("unit " + std::to_string(serial) + ": " + line);
  };
  const size_t index = entries_.size();
  // The index is captured because e is a local that is moved into entries_, and a reference to it
  // would be left dangling. The entry is looked up only when the callback runs.
  e.unit->on_address_change = [this, index](int aux) { move_address(entries_[index], aux); };
  e.unit->powered = [this] { return bench_.powers_unit(); };
  entries_.push_back(std::move(e));
  Entry& added = entries_.back();
  if (added.udp) announce_listening("udp " + added.udp->where());
  if (added.pty) announce_listening("pty " + added.pty->link_path() + " -> " + added.pty->device());
  return std::nullopt;
}

std::optional<std::string> Server::add_scanner(const std::string& link,
                                               const std::string& codes_file) {
  auto scanner = std::make_unique<Scanner>(clock_);
  if (auto e = scanner->open(link, codes_file)) return e;
  scanner->on_log = [this](const std::string& line) {
    if (on_log) on_log(line);
  };
  scanner_ = std::move(scanner);
  announce_listening("scanner " + link + " -> " + scanner_->port().device());
  return std::nullopt;
}

std::optional<std::string> Server::open_bench(const BenchSetup& setup) {
  bench_.on_log = [this](const std::string& line) {
    if (on_log) on_log(line);
  };
  return bench_.open(setup, [this](const std::string& line) { announce_listening(line); });
}

// The header's link names the first entry that has a port; when that entry has both, the pty's
// line replaces the UDP one. The tap is then set on every port of every unit, so any units added
// after this call are not recorded.
std::optional<std::string> Server::record(const std::string& path,
                                          const std::vector<std::string>& words) {
  TraceHeader header;
  header.program = "vorn-sim";
  header.options = words;
  for (const Entry& e : entries_) {
    if (!header.link.empty()) break;
    if (e.udp) header.link = "udp " + e.udp->where();
    if (e.pty) header.link = "serial " + e.pty->link_path();
  }
  if (!trace_open(record_, clock_, path, header, kTraceDefaultLimit)) return "cannot write " + path;
  for (Entry& e : entries_) {
    if (e.udp) e.udp->tap = trace_tap(record_);
    if (e.pty) e.pty->tap = trace_tap(record_);
  }
  return std::nullopt;
}

void Server::announce_listening(const std::string& line) {
  if (on_listen) on_listen(line);
}

// Aux address 0 returns the socket to the port it first opened on; any other address n moves it to
// kAuxPortBase + n. When the rebind fails, the error is logged and the socket stays where it was.
void Server::move_address(Entry& e, int aux_address) {
  if (!e.udp) return;
  const int port = aux_address == 0 ? e.home_port : kAuxPortBase + aux_address;
  if (auto err = e.udp->rebind(port)) {
    if (on_log) on_log(*err);
    return;
  }
  announce_listening("udp " + e.udp->where());
}

// A discovery reaching one unit is also fed to every other unit whose UDP socket has the same port
// number, each with the sender set as its peer, so all of them can answer. from.udp is always set
// here, because only the UDP loop of take_datagrams calls this.
void Server::share_discovery(const Entry& from, const uint8_t* data, int length) {
  for (Entry& other : entries_) {
    if (&other == &from || !other.udp || other.udp->port() != from.udp->port()) continue;
    other.udp->set_peer(from.udp->peer());
    other.unit->take_input(*other.udp, data, length);
  }
}

// Room for the largest datagram a unit takes: a program-stream datagram of
// 16 header and up to 1097 data bytes.
constexpr int kDatagramBufferSize = 2048;

void Server::take_datagrams(Entry& e) {
  uint8_t buffer[kDatagramBufferSize];
  for (int i = 0; e.udp && i < kDatagramsPerPass; ++i) {
    const int n = e.udp->receive(buffer, sizeof buffer);
    if (n <= 0) break;
    e.unit->take_input(*e.udp, buffer, n);
    if (is_discovery_request(buffer, n)) share_discovery(e, buffer, n);
  }
  // The pseudo-terminal is read in at most kReceiveRounds chunks a pass, and each chunk goes
  // straight to the unit as stream input.
  for (int i = 0; e.pty && i < kReceiveRounds; ++i) {
    const int n = e.pty->receive(buffer, sizeof buffer);
    if (n <= 0) break;
    e.unit->take_input(*e.pty, buffer, n);
  }
}

// A paced line's next byte is due within microseconds; a poll timer wakes
// some tens of microseconds late, so the last stretch before a due byte is
// spent polling without a wait, as a UART keeps time to the bit.
int64_t Server::paced_wait_ns(int64_t wait_ns) const {
  // Example: a 50 ms wait with a pty byte due in 1,000,000 ns shrinks to 700,000 ns. A byte due in
  // 200,000 ns gives 0, so ppoll returns at once and the loop spins until the byte is sent.
  for (const Entry& e : entries_) {
    const int64_t due = e.pty ? e.pty->due_in_ns() : -1;
    if (due >= 0) wait_ns = std::min(wait_ns, std::max<int64_t>(0, due - kPacedSpinNs));
  }
  return wait_ns;
}

// The wait starts at wait_ms and is shortened by each unit's, the scanner's and the paced lines'
// due times. ppoll takes a timespec, so sub-millisecond waits survive. After waking, every unit
// takes its input, ticks and flushes whether or not its descriptor was ready, because the poll
// only ends the wait. A stop signal ends the loop before anything is served.
bool Server::step(int wait_ms) {
  pollfd fds[kPollFdsMax];
  nfds_t count = 0;
  for (const Entry& e : entries_) {
    if (e.udp && count < kPollFdsMax) fds[count++] = {e.udp->fd(), POLLIN, 0};
    if (e.pty && count < kPollFdsMax) fds[count++] = {e.pty->fd(), POLLIN, 0};
    wait_ms = e.unit->due_in_ms(wait_ms);
  }
  if (scanner_ && scanner_->source_fd() >= 0 && count < kPollFdsMax)
    fds[count++] = {scanner_->source_fd(), POLLIN, 0};
  if (scanner_) wait_ms = scanner_->due_in_ms(wait_ms);
  const int64_t wait_ns = paced_wait_ns(int64_t{wait_ms} * kNsPerMs);
  int bench_fds[kWaitFdsMax];
  const int bench_count = bench_.fds(bench_fds, kWaitFdsMax);
  for (int i = 0; i < bench_count && count < kPollFdsMax; ++i) fds[count++] = {bench_fds[i], POLLIN, 0};
  // The stop descriptor goes last, so its index is known after the variable number of bench
  // descriptors.
  const nfds_t stop_index = count;
  if (stop_fd_ >= 0) fds[count++] = {stop_fd_, POLLIN, 0};
  const timespec wait{static_cast<time_t>(wait_ns / kNsPerSecond),
                      static_cast<long>(wait_ns % kNsPerSecond)};
  ::ppoll(fds, count, &wait, nullptr);
  if (stop_fd_ >= 0 && (fds[stop_index].revents & POLLIN)) return false;
  bench_.serve();
  for (Entry& e : entries_) {
    take_datagrams(e);
    e.unit->tick();
    if (e.pty) e.pty->flush();
  }
  if (scanner_) scanner_->step();
  return true;
}

// SIGINT and SIGTERM are blocked, so they arrive through the signalfd that step() polls instead of
// ending the process. The answer is 1 when this setup fails and 0 after a signal stops the loop.
int Server::run() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  if (::sigprocmask(SIG_BLOCK, &stop, nullptr) != 0) return 1;
  stop_fd_ = ::signalfd(-1, &stop, SFD_CLOEXEC);
  if (stop_fd_ < 0) return 1;
  while (step(kLoopWaitMaxMs)) {
  }
  ::close(stop_fd_);
  stop_fd_ = -1;
  return 0;
}

}  // namespace vorn::sim
