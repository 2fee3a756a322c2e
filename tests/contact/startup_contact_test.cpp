// Start-up over UDP: the discovery before the welcome box and the contact
// after it, with a unit that answers and with one that stays silent (the
// operator quits, goes on with 'c', or skips the connection).
#include <string>
#include <vector>

#include "contact_fixture.h"
#include "frame/contact.h"

namespace vorn::contact_test {
namespace {

class StartupContact : public ContactFixture {
 protected:
  // Runs the program; answers its exit code, or 100 + the code of an end
  // before the main loop's own end.
  int run(const std::vector<std::string>& args) {
    try {
      return program_main(app(), args);
    } catch (const ProgramExit& end) {
      return 100 + end.code;
    }
  }
  std::vector<std::string> args_for(int port) {
    return {"-U9", "-U" + std::to_string(port), "-I127.0.0.1"};
  }
};

TEST_F(StartupContact, FindsTheUnitAndContactsIt) {
  const int port = udp_unit(sample("current.unit"));
  keys("Q\n");
  EXPECT_EQ(run(args_for(port)), 0);
  EXPECT_EQ(app().link_state, 0);
  EXPECT_EQ(app().link->udp.unit_serial_filter, 24517);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(app().info.serial, 24517);
}

struct QuitCase {
  const char* keys;
  int code;      // of run()
  int com_port;  // after start-up
  bool script_left;
};

TEST_F(StartupContact, SilentUnitLeavesTheChoiceToTheOperator) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  const int port = udp_unit(d);
  const QuitCase cases[] = {
      {"q\nx\nQ\n", 100, 0, true},  // quit, and any key but 'c' ends the run
      {"q\nc\nQ\n", 0, 0, false},   // quit, then 'c' goes on without contact
      {"s\nQ\n", 0, -1, false},     // skip: no unit for this run
  };
  for (const QuitCase& c : cases) {
    SCOPED_TRACE(c.keys);
    app_reset(app(), clock_, frontend_);
    app().con.on_script_end = [] { throw ProgramExit{0}; };
    keys(c.keys);
    EXPECT_EQ(run(args_for(port)), c.code);
    EXPECT_EQ(app().settings.com_port, c.com_port);
    EXPECT_EQ(!script_.done(), c.script_left);
    EXPECT_EQ(app().link_state, -1);
  }
}

// Quitting from the menu and a key script running out both end in order:
// the unit's output is on again and the link is closed.
TEST_F(StartupContact, EveryEndSwitchesOutputOnAndClosesTheLink) {
  const int port = udp_unit(sample("current.unit"));
  struct EndCase {
    const char* keys;
    const char* how;
  };
  // The wait keeps the polls of the start-up quiet; the script runs out at
  // the menu.
  const EndCase cases[] = {{"Q\n", "quit"}, {"<wait 60000>\n", "spent key script"}};
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.how);
    app_reset(app(), clock_, frontend_);
    app().con.on_script_end = [] { throw ProgramExit{0}; };
    keys(c.keys);
    EXPECT_EQ(program_run(app(), args_for(port)), 0);
    EXPECT_EQ(app().link_state, 0);  // the contact switched the output off
    EXPECT_TRUE(server_.unit(0).output_on());
    EXPECT_LT(app().link->udp.endpoints[kUdpLinkEndpoint].socket, 0);
  }
}

}  // namespace
}  // namespace vorn::contact_test
