// Shared pieces of the configuration tests: a scratch working directory
// (the exchange writes its local files there), a simulated unit on an
// in-memory link with the tool's exchange and a console on the other end,
// all on one virtual clock, and unit descriptions serving the fixture files.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "config/config_exchange.h"
#include "console/console.h"
#include "console/frontend.h"
#include "console/key_script.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "platform/clock.h"
#include "sim/description.h"
#include "sim/port.h"
#include "sim/sim_unit.h"

namespace vorn::test {

namespace fs = std::filesystem;

struct ScriptSpent {};  // a prompt wanted more keys than the test gave

inline fs::path data_path(const std::string& name) {
  return fs::path(VORN_SOURCE_DIR) / "tests/config/data" / name;
}

inline std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// A unit that answers binary commands at once, says nothing unasked and
// serves the fixture files: mru.cfu (one block), mru.sys (700 bytes, four
// blocks of 200), empty.txt; no mrub.cfu.
inline sim::UnitDescription store_unit() {
  sim::UnitDescription d;
  const std::string path = std::string(VORN_SOURCE_DIR) + "/sim/units/current.unit";
  if (auto e = sim::load_description(path, d)) ADD_FAILURE() << *e;
  d.binary_gate = false;
  d.status_interval_ms = 0;
  for (sim::Channel& ch : d.channels) ch.interval_ms = 0;
  d.files = {{"mru.cfu", data_path("store/one.cfu").string()},
             {"mru.sys", data_path("store/multi.sys").string()},
             {"empty.txt", data_path("store/empty.txt").string()}};
  d.file_block = 200;
  return d;
}

// A scratch directory that is the working directory while the test runs.
class ScratchDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vorn_config_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  // Files of the scratch directory other than those named.
  bool only_files(std::initializer_list<const char*> names) const {
    size_t count = 0;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      ++count;
      bool named = false;
      for (const char* n : names) named |= entry.path().filename() == n;
      if (!named) return false;
    }
    return count == names.size();
  }

  fs::path dir_, old_cwd_;
};

// The unit's end of an in-memory link; meddle, when set, sends each item the
// unit sends in its place (twice, behind something else ...) through the
// port it is given.
class MeddledPort final : public sim::SimPort {
 public:
  explicit MeddledPort(MemoryEnd& end) : inner_(end) {}
  int receive(uint8_t* buffer, int capacity) override { return inner_.receive(buffer, capacity); }
  bool send(const uint8_t* data, int length) override {
    if (!meddle) return inner_.send(data, length);
    meddle(sim::Bytes(data, data + length), inner_);
    return true;
  }
  std::function<void(const sim::Bytes& item, sim::SimPort& out)> meddle;

 private:
  sim::MemoryPort inner_;
};

// The simulated unit on an in-memory link; every pause of the tool lets it run.
class UnitOnMemory {
 public:
  explicit UnitOnMemory(sim::UnitDescription d) : port(pipe.unit()), unit(std::move(d), clock) {
    stack.session.command_pause = kCommandPauseUdpMs;  // the in-memory link answers at once
    link_attach(link, pipe.tool());
    unit.attach(port);
    pipe.unit().on_receive = [this](MemoryEnd&) { unit.poll(); };
    link.pause_hook = [this](int ms) {
      clock.sleep_ms(ms);
      unit.poll();
    };
    con.on_script_end = [] { throw ScriptSpent{}; };
  }

  ConfigLink io(bool binary_config = false) {
    return ConfigLink{ctx, con, binary_config, static_cast<int32_t>(unit.description().serial),
                      config_state};
  }
  void keys(const std::string& text) {
    script = KeyScript::parse(text);
    con.script = &script;
  }
  bool screen_has(const std::string& text) const {
    for (int r = 1; r <= con.rows; ++r)
      if (console_row_text(con, r).find(text) != std::string::npos) return true;
    return false;
  }

  VirtualClock clock;
  MemoryPipe pipe;
  MeddledPort port;
  sim::SimUnit unit;
  vorn::testing::SessionStack stack{clock};
  UnitLink& link = *stack.session.link;
  RxState& rx = stack.session.rx;
  ProtocolContext& ctx = *stack.session.proto;
  ConfigState& config_state = stack.session.config_state;
  Console& con = stack.session.con;
  KeyScript script;
};

}  // namespace vorn::test
