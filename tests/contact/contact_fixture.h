// A whole App against simulated units served in this process: units on UDP
// loopback (free ports) and on pseudo-terminals, all on one virtual clock.
// Every pause of the tool lets the simulator serve, so minutes of searching
// and restarting cost nothing. Keys come from a script; a script that runs
// out ends the run with ProgramExit{0} instead of hanging the test. Each
// test has its own directory (the share, and the working directory).
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/key_script.h"
#include "frame/app.h"
#include "platform/clock.h"
#include "sim/description.h"
#include "sim/server.h"

namespace vorn::contact_test {

// The tool's clock: virtual time, and the simulator served around every sleep.
class ServingClock final : public Clock {
 public:
  int64_t monotonic_ms() const override { return time.monotonic_ms(); }
  int64_t calendar_seconds() const override { return time.calendar_seconds(); }
  void sleep_ms(int ms) override {
    serve();
    time.sleep_ms(ms);
    serve();
  }
  void serve() {
    if (server) server->step(0);
    settle_terminal();
    if (after_serve) after_serve();
  }
  // A pseudo-terminal hands written bytes to its other side a moment later,
  // in the kernel's own time. A read or poll of the receiving side settles
  // what is under way: the simulator reads its side at every step, and this
  // polls the tool's side, so the unit's answers are there within the same
  // virtual millisecond however slow the machine is.
  void settle_terminal() {
    const int fd = tool_fd ? tool_fd() : -1;
    if (fd < 0) return;
    pollfd p{fd, POLLIN, 0};
    ::poll(&p, 1, 0);
  }

  VirtualClock time;
  sim::Server* server = nullptr;
  std::function<int()> tool_fd;  // the tool's serial port, -1 when closed
  std::function<void()> after_serve;
};

inline sim::UnitDescription sample(const std::string& name) {
  sim::UnitDescription d;
  const std::string path = std::string(VORN_SOURCE_DIR) + "/sim/units/" + name;
  if (auto e = sim::load_description(path, d)) ADD_FAILURE() << *e;
  d.status_interval_ms = 0;  // nothing unasked: the tests read what they asked for
  for (sim::Channel& ch : d.channels) ch.interval_ms = 0;
  return d;
}

// A script item that keeps the keyboard quiet for the rest of a test (the
// longest wait a script takes), so polls after the last key find nothing.
inline const std::string kQuiet = "<wait 80000000>\n";

// The running test's name as one path component: a parameterised test's
// name holds a '/', which would put the share one level down and leave its
// parent behind.
inline std::string flat_test_name() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::replace(name.begin(), name.end(), '/', '-');
  return name;
}

class ContactFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    setenv("VORN_SHARE", share_.c_str(), 1);
    // Files the program keeps in its working directory ("tmp.cfu") land in
    // the test's own directory.
    std::filesystem::create_directories(share_);
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(share_);
    clock_.server = &server_;
    clock_.tool_fd = [this] { return app_ && app_->link ? app_->link->serial.slots[0].fd : -1; };
    app_ = std::make_unique<App>();
    app_reset(*app_, clock_, frontend_);
    app_->con.on_script_end = [] { throw ProgramExit{0}; };
    console_open(app_->con, 0);
    apply_style(app_->con, 5);
    console_layout(app_->con);
  }
  void TearDown() override {
    app_.reset();
    std::filesystem::current_path(home_);
    std::error_code ec;
    std::filesystem::remove_all(share_, ec);
  }

  // A unit on 127.0.0.1 (or another loopback address) at a free port; with
  // port 0 the system picks one, which is answered.
  int udp_unit(sim::UnitDescription d, const std::string& address = "127.0.0.1", int port = 0) {
    const size_t index = static_cast<size_t>(server_.units());
    if (auto e = server_.add_unit(std::move(d), address + ":" + std::to_string(port), ""))
      ADD_FAILURE() << *e;
    return server_.udp(static_cast<int>(index))->port();
  }
  // A unit on a pseudo-terminal that the tool reaches as COM port `com`.
  void pty_unit(sim::UnitDescription d, int com) {
    const std::string link = share_ + "-com" + std::to_string(com);
    if (auto e = server_.add_unit(std::move(d), "", link)) ADD_FAILURE() << *e;
    setenv(("VORN_COM" + std::to_string(com)).c_str(), link.c_str(), 1);
  }
  // The tool on UDP towards address:port, as start-up leaves it.
  void tool_on_udp(const std::string& address, int port) {
    Settings& s = app().settings;
    s.com_port = 0;
    s.unit_address_text = address;
    s.udp_port = port;
    s.udp_system_port = 1;
    app().command_pause = kCommandPauseUdpMs;
    app().link->udp.system_port = true;
    udp_startup(app().link->udp);
    link_open(*app().link, 0, 0, kUdpLinkPortSwitch);
  }

  void keys(const std::string& text) {
    script_ = KeyScript::parse(text);
    app().con.script = &script_;
  }
  std::string row(int r) const { return console_row_text(app_->con, r); }
  bool screen_has(const std::string& text) const {
    for (int r = 1; r <= app_->con.rows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  App& app() { return *app_; }

  std::string share_ = std::filesystem::temp_directory_path().string() + "/vorn-contact-" +
                       std::to_string(::getpid()) + "-" + flat_test_name();
  std::filesystem::path home_;
  ServingClock clock_;
  sim::Server server_{clock_.time};
  NullFrontend frontend_;
  KeyScript script_;
  std::unique_ptr<App> app_;
};

}  // namespace vorn::contact_test
