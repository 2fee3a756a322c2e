// The production bench of the simulator: a laboratory supply on a
// pseudo-terminal whose output powers the simulated units, and a JTAG
// target behind a GDB remote server on loopback TCP. Both are optional and
// given on the command line (--tenma or --pl601, --jtag).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gdb_target_server.h"
#include "lab_supply.h"
#include "platform/clock.h"
#include "pty_port.h"

namespace vorn::sim {

struct BenchSetup {
  std::string jtag;            // "address:port", empty for none
  std::string supply_pty;      // symlink path, empty for none
  SupplyModel supply_model = SupplyModel::Pl601;
  int supply_delay_ms = 0;
  TargetFaults faults;
  bool jtag_silent = false;  // the debugger hangs after the target set-up
};

// Reads a bench option at args[i] (advancing i past its value); answers
// nullopt when the word is not a bench option, else an error text or "".
std::optional<std::string> parse_bench_option(const std::vector<std::string>& args, size_t& i,
                                              BenchSetup& out);
std::string bench_usage_text();

class Bench {
 public:
  explicit Bench(Clock& clock) : clock_(clock) {}
  // Opens what the setup asks for; answers what went wrong. Each opened
  // port is announced through listen.
  std::optional<std::string> open(const BenchSetup& setup,
                                  const std::function<void(const std::string&)>& listen);
  bool empty() const { return !supply_ && !jtag_; }
  // Descriptors to poll, into fds (at most capacity); answers the count.
  int fds(int* out, int capacity) const;
  // Handles what came on the bench's ports.
  void serve();
  // The unit has power: no supply on the bench, or its output powers it.
  bool powers_unit() const { return !supply_ || supply_->powers_unit(); }

  LabSupply* supply() { return supply_.get(); }
  GdbTargetServer* jtag() { return jtag_.get(); }
  std::function<void(const std::string&)> on_log;

 private:
  Clock& clock_;
  std::unique_ptr<LabSupply> supply_;
  std::unique_ptr<PtyPort> supply_pty_;
  std::unique_ptr<GdbTargetServer> jtag_;
};

}  // namespace vorn::sim
