// The test menu against a simulated unit on UDP loopback: the memory dump,
// the gyro module report, the unit's clock, the network check, task
// information, the access rights of its service keys, and the keys that
// lead to the snoop.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include "console/keycodes.h"
#include "service/service_commands.h"
#include "service_fixture.h"
#include "session/unit_files.h"

namespace vorn::service_test {
namespace {

class TestMenu : public ServiceFixture {};

// 0x1003 is asked as 0x1000 and the sixteen words from there are listed;
// the simulated unit's word at a is 0xC0DE0000 | a.
TEST_F(TestMenu, MemoryDumpRoundsTheAddressDownAndListsSixteenWords) {
  connect(sample("current.unit"));
  run_test_menu("m\n1003\n<Return>\n<screen>\n<Esc>\n");
  EXPECT_TRUE(dumped(" 00001000 : c0de1000 "));
  EXPECT_TRUE(dumped(" 0000103c : c0de103c "));
  EXPECT_FALSE(dumped("00001040"));
}

TEST_F(TestMenu, MemoryDumpRefusesTextThatIsNoHexNumber) {
  connect(sample("current.unit"));
  run_test_menu("m\nxyz\n<Return>\n<screen>\n<Esc>\n");
  EXPECT_TRUE(dumped("bad adress"));
  EXPECT_FALSE(dumped(" : c0de"));
}

// Serial numbers 0 and 1 are no module; the others print their record.
TEST_F(TestMenu, MrgInfoPrintsModulesAndNotFoundForSerialZeroAndOne) {
  sim::UnitDescription d = sample("current.unit");
  d.gyro_modules[0] = {0, 0, 0, 0, 0};
  d.gyro_modules[1] = {123456, 0x11, 2, 3, 1700000000};
  d.gyro_modules[2] = {1, 0x22, 4, 5, 1700000000};
  connect(d);
  mrg_info(app());
  EXPECT_TRUE(screen_has("MRG 0: not found"));
  EXPECT_TRUE(screen_has("MRG 1: ser:   123456, stat: 11, type: 2, vers: 3, " +
                         date_text(1700000000)));
  EXPECT_TRUE(screen_has("MRG 2: not found"));
}

// The unit's clock stood years off; after the write it reads back within
// one second of the computer's UTC.
TEST_F(TestMenu, SetClockWritesTheComputersSecond) {
  sim::UnitDescription d = sample("current.unit");
  d.unit_time = 1500000000;
  connect(d);
  EXPECT_EQ(set_unit_clock(app(), 2), 0);
  EXPECT_TRUE(screen_has(" - written"));
  const int64_t host = clock_.calendar_seconds();
  EXPECT_LE(std::llabs(unit().live().unit_time - host), 1);
  ASSERT_EQ(query_unit_info(app(), 1), 0);
  EXPECT_LE(std::llabs(app().info.unit_time - host), 1);
}

TEST_F(TestMenu, SetClockAskedAndDeclinedSendsNothing) {
  sim::UnitDescription d = sample("current.unit");
  d.unit_time = 1500000000;
  connect(d);
  keys("n\n" + kQuiet);
  EXPECT_EQ(set_unit_clock(app(), 1), 1);
  EXPECT_LT(unit().live().unit_time, 1600000000);
}

// The unit's counter climbs two a step: only the start line is written.
TEST_F(TestMenu, NetworkCheckWithAClimbingCounterWritesOnlyTheStartLine) {
  connect(sample("current.unit"));
  run_test_menu("n\n<wait 2000>\n.\n");
  const std::string log = file_text("netcheck.txt");
  EXPECT_NE(log.find(": started\r\n"), std::string::npos);
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1);
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

// The log is written in place (a hard link to the old file sees it) and the
// start is told on the panel's message line, not only in verbose mode.
TEST_F(TestMenu, NetworkCheckWritesItsLogInPlaceAndSaysSo) {
  connect(sample("current.unit"));
  std::ofstream("netcheck.txt") << "an old check\n";
  std::filesystem::create_hard_link("netcheck.txt", "seen.txt");
  run_test_menu("N\n<wait 300>\n<screen>\n.\n");
  const std::string log = file_text("netcheck.txt");
  EXPECT_NE(log.find(": started\r\n"), std::string::npos);
  EXPECT_EQ(log.find("an old check"), std::string::npos);
  EXPECT_EQ(file_text("seen.txt"), log);
  EXPECT_FALSE(std::filesystem::exists("netcheck.txt.part"));
  EXPECT_TRUE(dumped("logging to file netcheck.txt"));
}

// D runs the analogue output sequence: the unit is told to run it.
TEST_F(TestMenu, KeyDRunsTheAnalogOutputSequence) {
  connect(sample("current.unit"));
  std::vector<std::string> lines;
  unit().on_log = [&lines](const std::string& line) { lines.push_back(line); };
  run_test_menu("D\n<wait 3000>\n");
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("analogue output sequence") != std::string::npos;
  }));
}

// A counter that stands still falls behind the expected value every step.
TEST_F(TestMenu, NetworkCheckLogsACounterThatFallsBehind) {
  sim::UnitDescription d = sample("current.unit");
  d.status_items[12] = 5;
  connect(d);
  run_test_menu("n\n<wait 1000>\n.\n");
  const std::string log = file_text("netcheck.txt");
  EXPECT_NE(log.find(": 5 6\r\n"), std::string::npos);
  EXPECT_NE(log.find(": 5 7\r\n"), std::string::npos);
  EXPECT_TRUE(screen_has(": 5 6"));
}

TEST_F(TestMenu, TaskInfoShowsTheUnitsText) {
  connect(sample("current.unit"));
  run_test_menu("t\n<wait 1200>\n<screen>\nx\n");
  EXPECT_TRUE(dumped("Task info from MRU"));
  EXPECT_TRUE(dumped("main     10   4096   1210"));
}

// Alt+W and Alt+F ask for the service right as their main-menu twins do.
TEST_F(TestMenu, WasherAndFtpScriptNeedTheServiceRight) {
  connect(sample("current.unit"));
  app().settings.access_level = 1;
  for (const char* key : {"<Alt-w>", "<Alt-f>"}) {
    std::filesystem::remove(dumps_path());
    run_test_menu(std::string(key) + "\n<screen>\n<Return>\n<screen>\n");
    EXPECT_TRUE(dumped("Wrong authorization level")) << key;
    EXPECT_FALSE(dumped("calling program")) << key;
    EXPECT_FALSE(dumped("washing cfu file")) << key;
  }
}

// Lower-case letters run the upper-case commands; Enter leaves.
TEST_F(TestMenu, LowerCaseRunsTheCommandAndEnterLeaves) {
  connect(sample("current.unit"));
  app().info.serial = 0;
  keys("i\n<Return>\n" + kQuiet);
  test_menu(app());
  EXPECT_EQ(app().info.serial, 24517);
}

}  // namespace
}  // namespace vorn::service_test
