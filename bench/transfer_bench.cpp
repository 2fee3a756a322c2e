// Speed of the file transfer: a 2 MiB program to a simulated unit over UDP
// loopback (the datagram stream, one block per acknowledgement) and over a
// pseudo-terminal at 921600 baud (link frames of 192 bytes). The unit runs
// in its own thread on the real clock, as a unit would.
//
// Reported beside the time: over UDP the protocol's own bound (the prescribed
// pauses plus one block round trip per block, measured with a bare stream of
// blocks) and the ratio to it, also for the blocks alone; over the terminal,
// paced by the simulator as a real line would be, the line time of the
// file's bytes and of every byte that crossed the line (frames and
// acknowledgements), and the ratios to both.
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
constexpr int kBitsPerByte = 11;  // start, eight data, two stop: the tool's framing
constexpr int kCom = 7;
constexpr int kOutputSwitches = 3;
constexpr int kSettlePauseMs = 3;  // the transfer's pause after its second output switch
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
    d.paced_line = true;  // the terminal carries bytes no faster than the line would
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

  // Seconds the bare protocol needs for the blocks of one transfer: a file
  // is opened on the unit and as many full-size blocks as the program has
  // are sent the way the transfer sends them, each waiting only for its
  // acknowledgement (polled), with no file to read and nothing to show. The
  // unit stores them as it would the program; the file is then dropped.
  double blocks_round_trips_s(int blocks) {
    uint8_t block[kDatagramBigBlock] = {};
    RxFrame answer{};
    CommandFrame open = file_open_write("bound.bin");
    if (file_request_quick(app, open, 2) != 0) throw std::runtime_error("open refused");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < blocks; ++i) {
      udp_send_file_datagram(*app.link, kUdpLinkEndpoint, block, kDatagramBigBlock);
      if (!await_first_byte(app, 1000)) throw std::runtime_error("no acknowledgement");
      rx_receive(app.rx, *app.link, answer);
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    CommandFrame clear = file_clear_writing();
    file_request_quick(app, clear, 2);
    return spent.count();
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
  const int blocks = static_cast<int>((kFileBytes + kDatagramBigBlock - 1) / kDatagramBigBlock);
  // The transfer switches the output off twice and on once, each followed by
  // the command pause the unit needs, and waits a few milliseconds more
  // before the first block: the protocol's bound is those pauses plus the
  // blocks' round trips, measured right before every transfer.
  const double pauses_s = (kOutputSwitches * kCommandPauseUdpMs + kSettlePauseMs) / 1000.0;
  double spent_s = 0;
  double blocks_bound_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    blocks_bound_s += rig.blocks_round_trips_s(blocks);
    rig.script = KeyScript::parse("<Return>\n");
    rig.app.con.script = &rig.script;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (send_program_udp(rig.app, 1) != kTransferDone) state.SkipWithError("transfer failed");
    spent_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["block_round_trip_us"] = blocks_bound_s / n / blocks * 1e6;
  state.counters["pauses_s"] = pauses_s;
  state.counters["bound_s"] = pauses_s + blocks_bound_s / n;
  state.counters["ratio"] = spent_s / (n * pauses_s + blocks_bound_s);
  state.counters["ratio_blocks_only"] = (spent_s - n * pauses_s) / blocks_bound_s;
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_ProgramOverUdp)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_FileOverSerial921600(benchmark::State& state) {
  Rig rig(false);
  const sim::PtyPort& line = *rig.server.pty(0);
  const uint64_t before = line.bytes_in() + line.bytes_out();
  for (auto _ : state) {
    if (send_file_to_unit(rig.app, kProgram, "run1.bex") != kTransferDone)
      state.SkipWithError("transfer failed");
  }
  const double n = static_cast<double>(state.iterations());
  const double byte_s = static_cast<double>(kBitsPerByte) / kLineBaud;
  const double line_s = static_cast<double>(kFileBytes) * byte_s;
  const double wire_bytes = static_cast<double>(line.bytes_in() + line.bytes_out() - before) / n;
  state.counters["line_rate_s"] = line_s;
  state.counters["wire_s"] = wire_bytes * byte_s;
  state.counters["ratio"] = benchmark::Counter(
      state.iterations() * line_s, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["ratio_to_wire"] =
      benchmark::Counter(state.iterations() * wire_bytes * byte_s,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.SetBytesProcessed(state.iterations() * kFileBytes);
}
BENCHMARK(BM_FileOverSerial921600)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
}  // namespace vorn
