// The simulator's production bench (see bench.h).
#include "bench.h"

#include <cstdio>

namespace vorn::sim {

namespace {

// Line speed the supply's pseudo-terminal is opened with; serve reads at most kSupplyChunk bytes
// per call, and anything more waits for later calls.
constexpr int kSupplyBaud = 9600;
constexpr int kSupplyChunk = 256;
// With the five-digit limit on the text, this cap keeps std::stoi from throwing or overflowing.
constexpr int kDelayMaxMs = 60000;

// Bytes as a log line shows them: printable ones as they are, others as \xNN.
std::string shown_bytes(const uint8_t* data, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) {
    // A backslash is escaped as well, so a shown "\x" always starts an escape: bytes 'A', 0x0D,
    // '\\' show as "A\x0d\x5c".
    if (data[i] >= 0x20 && data[i] < 0x7F && data[i] != '\\') {
      text += static_cast<char>(data[i]);
    } else {
      char hex[5];
      // Four characters plus the terminator fit in hex[5].
      std::snprintf(hex, sizeof hex, "\\x%02x", data[i]);
      text += hex;
    }
  }
  return text;
}

}  // namespace

std::optional<std::string> parse_bench_option(const std::vector<std::string>& args, size_t& i,
                                              BenchSetup& out) {
  const std::string& a = args[i];
  // The comma operator sets the flag and then answers "", which means the option was taken and
  // there is no error.
  if (a == "--jtag-memory-fault") return out.faults.data_bit_stuck = true, "";
  if (a == "--jtag-never-runs") return out.faults.never_runs = true, "";
  if (a == "--jtag-burn-stall") return out.faults.burn_stalls = true, "";
  if (a == "--jtag-short-write") return out.faults.short_write = true, "";
  if (a == "--jtag-silent") return out.jtag_silent = true, "";
  // Any other word answers nullopt with i unchanged, so the caller can try its own options.
  if (a != "--jtag" && a != "--tenma" && a != "--pl601" && a != "--supply-delay") return std::nullopt;
  if (i + 1 >= args.size()) return "missing value after " + a;
  // Consumes the value, leaving i on it; the caller's loop steps past it.
  const std::string& value = args[++i];
  if (a == "--jtag") {
    out.jtag = value;
  } else if (a == "--supply-delay") {
    // Only one to five digits are accepted: "60001", "-5" and "060000" are refused; "00050" gives
    // 50.
    if (value.empty() || value.size() > 5 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) > kDelayMaxMs)
      return "bad delay: " + value;
    out.supply_delay_ms = std::stoi(value);
  } else {
    out.supply_pty = value;
    // --tenma and --pl601 share one slot, so the later of the two on the command line wins.
    out.supply_model = a == "--tenma" ? SupplyModel::Tenma : SupplyModel::Pl601;
  }
  return std::string();
}

std::string bench_usage_text() {
  return "                [--tenma <symlink> | --pl601 <symlink>] [--supply-delay <ms>]\n"
         "                [--jtag <address>:<port>] [--jtag-memory-fault] [--jtag-never-runs]\n"
         "                [--jtag-burn-stall] [--jtag-short-write] [--jtag-silent]\n";
}

std::optional<std::string> Bench::open(const BenchSetup& setup,
                                       const std::function<void(const std::string&)>& listen) {
  // Supply first, then JTAG; an error returns at once, and whatever was opened before it stays in
  // the members.
  if (!setup.supply_pty.empty()) {
    supply_ = std::make_unique<LabSupply>(setup.supply_model, clock_);
    supply_->reply_delay_ms = setup.supply_delay_ms;
    supply_pty_ = std::make_unique<PtyPort>();
    if (auto e = supply_pty_->open(setup.supply_pty, kSupplyBaud)) return e;
    const char* name = setup.supply_model == SupplyModel::Tenma ? "tenma" : "pl601";
    listen(std::string(name) + " " + supply_pty_->link_path() + " -> " + supply_pty_->device());
  }
  if (!setup.jtag.empty()) {
    jtag_ = std::make_unique<GdbTargetServer>();
    if (auto e = jtag_->open(setup.jtag)) return e;
    jtag_->target.faults = setup.faults;
    jtag_->silent_after_setup = setup.jtag_silent;
    // Goes through on_log at each call, so on_log may be set or changed after open; capturing this
    // is bounded by Bench owning jtag_.
    jtag_->on_log = [this](const std::string& line) {
      if (on_log) on_log(line);
    };
    listen("jtag " + jtag_->where());
  }
  return std::nullopt;
}

int Bench::fds(int* out, int capacity) const {
  int n = 0;
  // Supply descriptor first, then the JTAG wait descriptor only when it is non-negative; capacity
  // 0 gives 0.
  if (supply_pty_ && n < capacity) out[n++] = supply_pty_->fd();
  if (jtag_ && jtag_->wait_fd() >= 0 && n < capacity) out[n++] = jtag_->wait_fd();
  return n;
}

void Bench::serve() {
  if (supply_pty_) {
    uint8_t buffer[kSupplyChunk];
    const int n = supply_pty_->receive(buffer, sizeof buffer);
    if (n > 0) {
      supply_->take_input(buffer, n);
      if (on_log) on_log("supply <- " + shown_bytes(buffer, n));
    }
    // Output is collected on every call, not only after input, so replies the supply makes ready
    // later are still sent.
    const std::string reply = supply_->take_output();
    if (!reply.empty())
      supply_pty_->send(reinterpret_cast<const uint8_t*>(reply.data()), static_cast<int>(reply.size()));
    supply_pty_->flush();
  }
  if (jtag_) jtag_->step(0);
}

}  // namespace vorn::sim
