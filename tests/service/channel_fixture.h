// The channel tests, the module panel and the PPS view against the
// simulated unit: on an in-memory link (every pause of the tool lets the
// unit run, all on one virtual clock), or on UDP loopback with the
// simulator's server stepped from the tool's pauses. Keys come from a
// script; the screen is read through the text grid.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "platform/udp_socket.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "sim/description.h"
#include "sim/port.h"
#include "sim/server.h"
#include "sim/sim_unit.h"

namespace vorn::channel_test {

inline sim::UnitDescription sample(const std::string& name) {
  sim::UnitDescription d;
  if (auto e = sim::load_description(std::string(VORN_SOURCE_DIR) + "/sim/units/" + name, d))
    ADD_FAILURE() << *e;
  d.status_interval_ms = 0;
  for (sim::Channel& ch : d.channels) ch.interval_ms = 0;
  return d;
}

constexpr int kWorkTop = 10;  // work-area row r is console row r + 10

// What both benches share: the session, its keys and its screen.
class Screen {
 public:
  explicit Screen(Clock& clock) : stack(clock) {
    console_layout(s.con);
    // A command that asks for more keys than the script holds fails the test.
    s.con.on_script_end = [] { throw std::runtime_error("the key script is spent"); };
  }
  void keys(const std::string& text) {
    script = KeyScript::parse(text);
    s.con.script = &script;
  }
  std::string row(int r) const { return console_row_text(s.con, r); }
  std::string work_row(int r) const { return row(r + kWorkTop); }
  bool shows(const std::string& text) const {
    for (int r = 1; r <= s.con.rows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  // The colour of the cell where text first stands on a work-area row.
  uint32_t fg_of(int work_row_number, const std::string& text) const {
    const size_t col = work_row(work_row_number).find(text);
    if (col == std::string::npos) return 0;
    return console_cell(s.con, static_cast<int>(col) + 1, work_row_number + kWorkTop).fg;
  }

  testing::SessionStack stack;
  UnitSession& s = stack.session;
  KeyScript script;
};

// The unit on an in-memory link, its binary input open.
class MemoryBench : public Screen {
 public:
  explicit MemoryBench(sim::UnitDescription d)
      : Screen(clock_), port(pipe.unit()), unit(std::move(d), clock_) {
    s.command_pause = kCommandPauseUdpMs;
    link_attach(*s.link, pipe.tool());
    unit.attach(port);
    unit.on_log = [this](const std::string& line) { log.push_back(line); };
    pipe.unit().on_receive = [this](MemoryEnd&) { unit.poll(); };
    s.link->pause_hook = [this](int ms) {
      clock_.sleep_ms(ms);
      unit.poll();
    };
    send_text(*s.link, cat::kRawBinaryOn);
  }
  bool logged(const std::string& text) const {
    for (const std::string& l : log)
      if (l.find(text) != std::string::npos) return true;
    return false;
  }

  VirtualClock clock_;
  MemoryPipe pipe;
  sim::MemoryPort port;
  sim::SimUnit unit;
  std::vector<std::string> log;
};

// The unit on UDP loopback, the tool's link endpoint talking to it.
class UdpBench : public Screen {
 public:
  explicit UdpBench(sim::UnitDescription d) : Screen(clock_) {
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    if (auto e = server.add_unit(std::move(d), "127.0.0.1:0", "")) ADD_FAILURE() << *e;
    s.command_pause = kCommandPauseUdpMs;
    s.link->pause_hook = [this](int ms) {
      server.step(0);
      clock_.sleep_ms(ms);
      server.step(0);
    };
    s.link->udp.system_port = true;
    link_open(*s.link, 0, 0, kUdpLinkPortSwitch);
    EXPECT_GT(udp_open(s.link->udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
    send_text(*s.link, cat::kRawBinaryOn);  // the unit now knows where the tool is
    server.step(0);
  }
  sim::SimUnit& unit() { return server.unit(0); }

  VirtualClock clock_;
  sim::Server server{clock_};
};

// Screen dumps written by "<screen>" items: each dump's 40 rows.
inline std::vector<std::vector<std::string>> read_dumps(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::vector<std::string>> dumps(1);
  for (std::string line; std::getline(in, line);) {
    if (line == "\f") {
      dumps.emplace_back();
      continue;
    }
    dumps.back().push_back(line);
  }
  dumps.pop_back();
  return dumps;
}

}  // namespace vorn::channel_test
