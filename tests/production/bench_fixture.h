// Shared pieces of the production bench tests: a unit session on a virtual
// clock with the simulator's laboratory supply on the supply channel and,
// when asked, a simulated unit on the unit link powered by that supply; the
// alive check the frame would bind; a scratch directory for the bench's
// files; and a TCP JTAG target served on its own thread.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "production/gyro_check.h"
#include "production/jtag_bringup.h"
#include "protocol/catalogue.h"
#include "sim/gdb_target_server.h"
#include "sim/lab_supply.h"
#include "sim/port.h"
#include "sim/sim_unit.h"
#include "tests/sim/sim_fixture.h"

namespace vorn::testing {

inline std::string screen_text(const Console& con) {
  std::string text;
  for (int row = 1; row <= 40; ++row) text += console_row_text(con, row) + "\n";
  return text;
}

// 0 when the unit answers the identity query.
inline int identity_answers(UnitSession& s) {
  send_text(*s.link, cat::kRawBinaryOn);
  CommandFrame f = command_frame({cat::kCmdIdentity});
  RxFrame answer{};
  const int r = exchange_frame(*s.proto, f, 1, answer);
  return r >= 0 && answer[0] == cat::kKindIdentity ? 0 : -1;
}

struct Scratch {
  Scratch() {
    dir = std::filesystem::temp_directory_path() /
          ("vorn-bench-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  ~Scratch() { std::filesystem::remove_all(dir); }
  static int& counter() {
    static int n = 0;
    return n;
  }
  std::string path(const std::string& name) const { return (dir / name).string(); }
  void write(const std::string& name, const std::string& bytes) const {
    std::filesystem::create_directories(std::filesystem::path(path(name)).parent_path());
    std::ofstream(path(name), std::ios::binary) << bytes;
  }
  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::filesystem::path dir;
};

// The session with a supply on its supply channel (and a unit, when given).
class Bench {
 public:
  explicit Bench(sim::SupplyModel model, bool with_unit = false)
      : supply(model, clock) {
    UnitSession& s = stack.session;
    s.link->supply = &supply_pipe.tool();
    supply_pipe.unit().on_receive = [this](MemoryEnd& end) { feed_supply(end); };
    s.link->pause_hook = [this](int ms) { tick(ms); };
    s.production.options.supply_port = 1;
    s.production.options.supply_model = model == sim::SupplyModel::Tenma ? 2550 : 601;
    if (!with_unit) return;
    unit = std::make_unique<sim::SimUnit>(sim::test::quiet(sim::test::sample("current.unit")), clock);
    unit_port = std::make_unique<sim::MemoryPort>(unit_pipe.unit());
    unit->attach(*unit_port);
    unit->powered = [this] { return supply.powers_unit(); };
    unit_pipe.unit().on_receive = [this](MemoryEnd&) { unit->poll(); };
    link_attach(*s.link, unit_pipe.tool());
    s.command_pause = kCommandPauseUdpMs;
    s.hooks.unit_alive = [&s] { return identity_answers(s); };
    s.hooks.gyro_check = [&s] { return mrg_frequency_check(s); };
  }

  void feed_supply(MemoryEnd& end) {
    uint8_t buffer[256];
    int n = 0;
    while (n < static_cast<int>(sizeof buffer) && end.available())
      buffer[n++] = static_cast<uint8_t>(end.read_byte());
    supply.take_input(buffer, n);
    send_reply();
  }
  void send_reply() {
    const std::string reply = supply.take_output();
    if (!reply.empty())
      supply_pipe.unit().write(reinterpret_cast<const uint8_t*>(reply.data()),
                               static_cast<int>(reply.size()));
  }
  void tick(int ms) {
    clock.sleep_ms(ms);
    send_reply();
    if (unit) unit->poll();
  }

  VirtualClock clock;
  SessionStack stack{clock};
  UnitSession& session = stack.session;
  MemoryPipe supply_pipe;
  sim::LabSupply supply;
  MemoryPipe unit_pipe;
  std::unique_ptr<sim::SimUnit> unit;
  std::unique_ptr<sim::MemoryPort> unit_port;
};

// The JTAG target on loopback TCP, served on its own thread while it lives.
class TargetOnTcp {
 public:
  TargetOnTcp() {
    if (auto e = server.open("127.0.0.1:0")) ADD_FAILURE() << *e;
    thread = std::thread([this] {
      while (!stop) server.step(5);
    });
  }
  ~TargetOnTcp() { finish(); }
  // Stops serving, so the test may look at the target.
  void finish() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
  std::string address() const { return "127.0.0.1:" + std::to_string(server.port()); }

  sim::GdbTargetServer server;
  std::atomic<bool> stop{false};
  std::thread thread;
};

// A DebugProbe straight onto the simulator's target, with the times of the
// board check's start and end seen on the clock.
class TargetProbe final : public DebugProbe {
 public:
  explicit TargetProbe(Clock& clock) : clock_(clock) { target.reset(); }
  int connect(const std::string&) override { return 0; }
  int reset_target() override { return target.reset(), 0; }
  int set_up(const ProbeSetup& s) override {
    entries = static_cast<int>(s.entries.size());
    return 0;
  }
  int read_word(uint32_t address, uint32_t& value) override {
    if (address == kMailCpld && check_start < 0) check_start = clock_.monotonic_ms();
    value = target.read_word(address);
    if (address == kMailMeasures + 16 && bad_measure) value = 0;
    return 0;
  }
  int write_word(uint32_t address, uint32_t value) override {
    if (address == 0x600014 && check_end < 0) check_end = clock_.monotonic_ms();
    target.write_word(address, value);
    return 0;
  }
  int load_image(const ProbeImage& image, uint32_t offset) override {
    for (const ImageChunk& c : image) target.write(c.address + offset, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    return 0;
  }
  int read_register(int n, uint32_t& v) override { return v = target.read_register(n), 0; }
  int write_register(int n, uint32_t v) override { return target.write_register(n, v), 0; }
  int run() override { return target.run(), 0; }
  int stop() override { return target.stop(), 0; }
  std::string error_text(int) const override { return "target probe error"; }

  sim::BoardTarget target;
  bool bad_measure = false;
  int entries = 0;
  int64_t check_start = -1, check_end = -1;

 private:
  Clock& clock_;
};

}  // namespace vorn::testing
