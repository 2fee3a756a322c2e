// Speed of the file transfer: a 2 MiB program to a simulated unit over UDP
// loopback (the datagram stream, one block per acknowledgement) and over a
// pseudo-terminal at 921600 baud (link frames of 192 bytes). The unit runs
// in its own thread on the real clock, as a unit would.
//
// Reported beside the time: over UDP the protocol's own bound (blocks times
// one measured request round trip) and the ratio to it; over the terminal
// the line rate's time for the bytes and the ratio to it.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "console/frontend.h"
#include "console/key_script.h"
#include "frame/app.h"
#include "frame/contact.h"
#include "platform/clock.h"
#include "sim/description.h"
#include "sim/server.h"
#include "transfer/file_transfer.h"
#include "transfer/transfer_common.h"

namespace vorn {
namespace {

constexpr int64_t kFileBytes = 2 << 20;
constexpr int kLineBaud = 921600;
constexpr int kBitsPerByte = 10;  // start, eight data, stop
constexpr int kRoundTripSamples = 200;
constexpr int kCom = 7;
constexpr int kOutputSwitches = 3;
constexpr const char* kProgram = "bench_prog.bex";

// The simulated unit in its own thread, started once contact can be made.
class UnitThread {
 public:
  explicit UnitThread(sim::Server& server) : server_(server) {
    thread_ = std::thread([this] {
      while (!stop_) server_.step(1);
    });
  }
  ~UnitThread() {
    stop_ = true;
    thread_.join();
  }

 private:
  sim::Server& server_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Rig {
  explicit Rig(bool udp) {
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    sim::UnitDescription d;
    const std::string path = std::string(VORN_SOURCE_DIR) + "/sim/units/current.unit";
    if (auto e = sim::load_description(path, d)) throw std::runtime_error(*e);
    d.status_interval_ms = 0;
    for (sim::Channel& ch : d.channels) ch.interval_ms = 0;
    d.baud = kLineBaud;
    app_reset(app, clock, frontend);
    app.con.on_script_end = [] { throw ProgramExit{0}; };
    if (udp) {
      if (auto e = server.add_unit(d, "127.0.0.1:0", "")) throw std::runtime_error(*e);
      Settings& s = app.settings;
      s.com_port = 0;
      s.unit_address_text = "127.0.0.1";
      s.udp_port = server.udp(0)->port();
      app.command_pause = kCommandPauseUdpMs;
      app.link->udp.system_port = true;
      udp_startup(app.link->udp);
      link_open(*app.link, 0, 0, kUdpLinkPortSwitch);
    } else {
      const std::string link = std::filesystem::temp_directory_path().string() + "/vorn-bench-com" +
                               std::to_string(::getpid());
      if (auto e = server.add_unit(d, "", link)) throw std::runtime_error(*e);
      setenv(("VORN_COM" + std::to_string(kCom)).c_str(), link.c_str(), 1);
      app.settings.com_port = kCom;
      app.settings.baud_index = baud_index_of(kLineBaud / 100);
      app.settings.parity = 0;
    }
    unit = std::make_unique<UnitThread>(server);
    if (udp) {
      Settings& s = app.settings;
      udp_discover(app, kDiscoverReopen, s.unit_address_text, s.udp_port);
    }
    if (contact_unit(app, kContactNormal) != kContactMade)
      throw std::runtime_error("no contact with the simulated unit");
    std::ofstream out(kProgram, std::ios::binary);
    for (int64_t i = 0; i < kFileBytes; ++i) out.put(static_cast<char>(i * 13 + i / 4099));
  }
  ~Rig() {
    unit.reset();
    std::filesystem::remove(kProgram);
  }

  // Mean seconds of one request and its answer, taken as the transfer takes
  // an acknowledgement (polled, no pause while the answer is on its way).
  double round_trip_s() {
    RxFrame answer{};
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRoundTripSamples; ++i) {
      CommandFrame f = command_frame({cat::kCmdStatusItem, cat::kStatusWordItem});
      send_frame(*app.link, f);
      if (!await_first_byte(app, 1000)) throw std::runtime_error("no answer to the status query");
      rx_receive(app.rx, *app.link, answer);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    return spent.count() / kRoundTripSamples;
  }

  SystemClock clock;
  NullFrontend frontend;
  App app;
  sim::Server server{clock};
  std::unique_ptr<UnitThread> unit;
  KeyScript script;
};

void BM_ProgramOverUdp(benchmark::State& state) {
  Rig rig(true);
  rig.app.settings.program_file = kProgram;
  const double rtt = rig.round_trip_s();
  double spent_s = 0;
  for (auto _ : state) {
    rig.script = KeyScript::parse("<Return>\n");
    rig.app.con.script = &rig.script;
    const auto start = std::chrono::steady_clock::now();
    if (send_program_udp(rig.app, 1) != kTransferDone) state.SkipWithError("transfer failed");
    spent_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The transfer switches the output off twice and on once, each followed by
  // the command pause; the bound counts blocks only.
  const double pauses_s = kOutputSwitches * kCommandPauseUdpMs / 1000.0;
  const double blocks =
      static_cast<double>((kFileBytes + kDatagramBigBlock - 1) / kDatagramBigBlock);
  state.counters["round_trip_us"] = rtt * 1e6;
  state.counters["pauses_s"] = pauses_s;
  const double per_transfer_s = spent_s / static_cast<double>(state.iterations());
  state.counters["ratio_without_pauses"] = (per_transfer_s - pauses_s) / (blocks * rtt);
  state.counters["bound_s"] = blocks * rtt;
  state.counters["ratio"] = benchmark::Counter(
      state.iterations() * blocks * rtt, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_ProgramOverUdp)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_FileOverSerial921600(benchmark::State& state) {
  Rig rig(false);
  for (auto _ : state) {
    if (send_file_to_unit(rig.app, kProgram, "run1.bex") != kTransferDone)
      state.SkipWithError("transfer failed");
  }
  const double line_s =
      static_cast<double>(kFileBytes) * kBitsPerByte / static_cast<double>(kLineBaud);
  state.counters["line_rate_s"] = line_s;
  state.counters["ratio"] = benchmark::Counter(
      state.iterations() * line_s, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileOverSerial921600)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vorn
