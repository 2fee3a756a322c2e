// A whole App in contact with a simulated unit on UDP loopback, for the
// production commands: the unit is described in the test (an SC7 unit with
// its sensor interface board unless the test says otherwise), contacted as
// the main menu would, and its description read back afterwards, which is
// what its page 0x87 reports.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "../contact/contact_fixture.h"
#include "frame/contact.h"
#include "production/board_defaults.h"
#include "sim/sim_unit.h"

namespace vorn::production_test {

using contact_test::kQuiet;

class ProductionFixture : public contact_test::ContactFixture {
 protected:
  // An SC7 unit with a SID board, type 11 variant 0 (MRU TA), started once.
  static sim::UnitDescription sc7_unit() {
    sim::UnitDescription d = contact_test::sample("current.unit");
    d.type_code = 11;
    d.variant = 0;
    d.version_letter = 'v';
    d.serial = 20001;
    d.starts = 1;
    d.boards = {};
    d.boards[0] = {99, 'C', 'A', 1, 812};
    d.boards[1] = {97, 'B', 'A', 1, 433};
    d.sensors = {};
    d.sensors[0] = {200, 5001};
    d.sensors[1] = {200, 5002};
    d.sensors[2] = {1, 0};
    d.sensors[3] = {550, 7001};
    d.sensors[4] = {550, 7002};
    d.sensors[5] = {1, 0};
    d.restart_silence_ms = 3000;
    return d;
  }

  // The unit on a free loopback port, the tool in contact with it.
  void start(sim::UnitDescription d) {
    const int port = udp_unit(std::move(d));
    tool_on_udp("127.0.0.1", port);
    Settings& s = app().settings;
    ASSERT_EQ(udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port), 0);
    ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  }

  sim::UnitDescription& unit() { return server_.unit(0).description(); }

  std::string share_file(const std::string& relative) const { return share_ + "/" + relative; }
  void write_file(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  static std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string screen() const {
    std::string all;
    for (int r = 1; r <= app_->con.rows; ++r) all += row(r) + "\n";
    return all;
  }

  BoardDefaults defaults_;
};

}  // namespace vorn::production_test
