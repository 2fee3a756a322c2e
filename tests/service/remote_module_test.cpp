// The remote module panel: its parser of the module's sentences, and the
// panel against the simulated module on UDP loopback (state, commands,
// sleeping reports, snooze, strangers, silence, the log on the virtual clock).
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "service/remote_module.h"
#include "channel_fixture.h"

namespace vorn::channel_test {
namespace {

namespace fs = std::filesystem;

struct ParseCase {
  const char* text;
  int fields;
  const char* state;
  const char* flags;
  int power;
};

// parse_module_status returns the number of fields it read. The expectations show that the state
// is cut to six characters and the flags to 28. Text from '*' onward and the line end are not
// fields, and fields past the eleventh are not counted. Reading stops at the first field that
// fails: a non-numeric counter gives 1 field, and empty flags give 2.
TEST(ModuleParser, ReadsFieldsSplitAtCommas) {
  const ParseCase cases[] = {
      {"SLEEP1,12,LED_MBR,12.5,0.1,0.2,21.5,87.0,2,0,1", 11, "SLEEP1", "LED_MBR", 1},
      {"SYSON,12,LED,12.5,0.1,0.2,21.5,87.0,2,1,1\r\n", 11, "SYSON", "LED", 1},
      {"SYSON,12,LED,12.5,0.1,0.2,21.5,87.0,2,1,1*4F\r\n", 11, "SYSON", "LED", 1},
      {"SYSON,7,M,1,2,3,4,5", 8, "SYSON", "M", 0},
      {"SYSON,7,M,1,2,3,4", 7, "SYSON", "M", 0},
      {"SLEEP12,7,ABCDEFGHIJKLMNOPQRSTUVWXYZ0123,1,2,3,4,5,1,1,1", 11, "SLEEP1",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ01", 1},
      {"SYSON,x7,LED,1,2,3,4,5,1,1,1", 1, "SYSON", "", 0},
      {"SYSON,7,,1,2,3,4,5,1,1,1", 2, "SYSON", "", 0},
      {"SYSON,7,LED,1,2,3,4,5,1,1,1,99,99", 11, "SYSON", "LED", 1},
      {"", 0, "", "", 0},
  };
  for (const ParseCase& c : cases) {
    ModuleStatus v;
    // Power is zeroed before each parse, so a 0 means the line never reached the power field; only
    // the eleven-field lines set it to 1.
    v.power = 0;
    EXPECT_EQ(parse_module_status(c.text, v), c.fields) << c.text;
    EXPECT_EQ(v.state, c.state) << c.text;
    EXPECT_EQ(v.flags, c.flags) << c.text;
    EXPECT_EQ(v.power, c.power) << c.text;
  }
  ModuleStatus v;
  ASSERT_EQ(parse_module_status("SYSON,7,LED,12.5,0.1,0.2,21.5,87.0", v), 8);
  EXPECT_EQ(v.counter, 7);
  EXPECT_DOUBLE_EQ(v.reals[4], 87.0);
  EXPECT_EQ(v.active, 1);  // not given: as it was
}

// With three cells, a full line is one leading field plus three cells, four in all. The checksum
// tail is ignored, and a line of three fields is reported as 3.
TEST(ModuleParser, LoadCellsNeedFourFields) {
  std::array<double, 3> cells{};
  EXPECT_EQ(parse_load_cells("1.0,101.25,99.875,100.5*12\r\n", cells), 4);
  EXPECT_DOUBLE_EQ(cells[2], 100.5);
  EXPECT_EQ(parse_load_cells("1.0,2,3", cells), 3);
}

// The module on loopback; files the panel writes land in a scratch directory.
class PanelTest : public ::testing::Test {
 protected:
  // Each process works in its own scratch directory, which becomes the current directory so that
  // the log files the panel names land there. TearDown restores the old directory before removing
  // the scratch one, so the removal never deletes the directory the process is standing in.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn-panel-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    old_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  // The three values fill the module's report period in milliseconds, its power input and its
  // operation mode, in that order.
  static sim::UnitDescription module(int report_ms, int power = 1, int mode = 0) {
    sim::UnitDescription d = sample("module.unit");
    d.module = {report_ms, power, mode};
    return d;
  }
  std::string dumps_path() const { return (dir_ / "dumps.txt").string(); }

  fs::path dir_, old_;
};

TEST_F(PanelTest, ShowsTheModuleAndTakesEveryWaitingReport) {
  UdpBench b(module(100));
  b.keys("<wait 2000>\nq\n");
  remote_module_panel(b.s);
  // Reports come twice per tick: all are taken, the newest shown.
  const int sent = b.unit().service().module.counter;
  // At a 100 ms report period, two seconds give at least 19 reports. The counter shown must equal
  // the module's own count, which proves the newest report was the one drawn.
  EXPECT_GE(sent, 19);
  char counter[16];
  std::snprintf(counter, sizeof counter, "%6d   ", sent);
  // The counter is right-aligned in six columns and followed by three spaces.
  EXPECT_EQ(b.work_row(3).substr(0, 9), counter);
  EXPECT_EQ(b.work_row(3).substr(19, 13), "System active");
  // An active module's state is drawn in the console's normal foreground, not in a warning colour.
  EXPECT_EQ(b.fg_of(3, "System"), b.s.con.fg);
  EXPECT_EQ(console_cell(b.s.con, 10, 13).bg, 0x80FF80u);  // the LED block
  const char* rows[] = {"MBR  ON ", "ETH  ON ", "MRU  ON ", "NAV  OFF", "L_C  OFF"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.work_row(5 + i).substr(0, 8), rows[i]);
  EXPECT_EQ(b.work_row(11).substr(0, 20), "Volt Batt  : 12.60  ");
  EXPECT_EQ(b.work_row(12).substr(0, 20), "Volt Charge: 14.20  ");
  EXPECT_EQ(b.work_row(13).substr(0, 20), "Batt Temp  : 21.50  ");
  EXPECT_EQ(b.work_row(14).substr(0, 20), "Batt Capa  : 87.00  ");
  EXPECT_EQ(b.work_row(15).substr(0, 25), "Power connected: Yes     ");
  EXPECT_EQ(b.work_row(16).substr(0, 19), "Operation Mode: 0  ");
  EXPECT_EQ(b.work_row(17).substr(0, 44), "Load Cells :    0.000      0.000      0.000 ");
  EXPECT_EQ(b.work_row(19).rfind("$PQDV,20,templim 30.5 report ", 0), 0u);
  EXPECT_EQ(b.row(8).substr(3, 11), "DeRu info  ");
  // The panel blanks its work rows when it returns.
  EXPECT_EQ(b.work_row(1), std::string(80, ' '));  // cleared on leaving
  EXPECT_EQ(b.work_row(2).rfind("0, 1(ETH_ON), 2(MBR_ON), 3, 5:templim(0.5), 6templim(30.5), Q, cL, cS, ", 0), 0u);
}

TEST_F(PanelTest, TwentySleepingReportsRedrawThenActiveBringsThePanelBack) {
  UdpBench b(module(100));
  b.script.screen_path = dumps_path();
  // The module is sent 's' after half a second. Screens are then dumped after a few sleeping
  // reports, again after more, and once more after 'a' has woken the module.
  b.keys("<wait 500>\ns\n<wait 1500>\n<screen>\n<wait 1000>\n<screen>\na\n<wait 600>\n<screen>\nq\n");
  b.script.screen_path = dumps_path();
  remote_module_panel(b.s);
  const auto dumps = read_dumps(dumps_path());
  ASSERT_EQ(dumps.size(), 3u);
  const std::string line2 = "0, 1(ETH_ON), 2(MBR_ON), 3, 5:templim(0.5), 6templim(30.5), Q, cL, cS,";
  // Fewer than twenty sleeping reports: the panel stands.
  EXPECT_EQ(dumps[0][11].rfind(line2, 0), 0u);
  EXPECT_EQ(dumps[0][12].substr(19, 20), "Sleep - wait 480 sec");
  // Twenty: redrawn without the command lines.
  EXPECT_EQ(dumps[1][11].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(dumps[1][12].substr(19, 20), "Sleep - wait 480 sec");
  EXPECT_EQ(dumps[1][7].substr(3, 9), "DeRu info");
  // Active again: the command lines are back.
  EXPECT_EQ(dumps[2][10].rfind("cmd: Active, Stop, Mru, L_c, Interval, Debug, Znooze, Battery-charge", 0), 0u);
  EXPECT_EQ(dumps[2][11].rfind(line2, 0), 0u);
  EXPECT_EQ(dumps[2][12].substr(19, 13), "System active");
}

struct KeyCase {
  const char* keys;
  const char* shown;  // on row 24
  const char* order;  // what the module logged
};

// Each key runs in its own bench with a one-second report period, and both the server's and the
// unit's log lines are collected. The temperature limit travels in tenths, so 30.5 is sent as 305
// and -0.6 as -6.
TEST_F(PanelTest, KeysSendTheirCommands) {
  const KeyCase cases[] = {
      {"M", "MRU OFF         ", "module order 8,0"},
      {"n", "Navengine ON          ", "module order 10,1"},
      {"l", "L_C ON          ", "module order 9,1"},
      {"I", "Interval 1000 ms", "module order 7,1000"},
      {"2", "Set Test mode 2 ", "module order 5,2"},
      {"6", "Set tempLim 30.5 ", "module order 12,305"},
      {"7", "Set tempLim -0.6 ", "module order 12,-6"},
      {"D", "Set Debug mode off ", "module order 5,67"},
      {"c", "Calibrate ADC   ", "module order 42,0"},
      {"s", "Sleep DeRu      ", "module order 3,3"},
  };
  for (const KeyCase& c : cases) {
    UdpBench b(module(1000));
    std::vector<std::string> log;
    b.server.on_log = [&log](const std::string& l) { log.push_back(l); };
    b.unit().on_log = [&log](const std::string& l) { log.push_back(l); };
    b.keys(std::string("<wait 300>\n") + c.keys + "\n<wait 500>\nq\n");
    remote_module_panel(b.s);
    EXPECT_EQ(b.work_row(24).substr(0, std::strlen(c.shown)), c.shown) << c.keys;
    EXPECT_NE(std::find(log.begin(), log.end(), c.order), log.end()) << c.keys;
  }
}

// A shorter label and echo leave nothing of the longer one before them.
TEST_F(PanelTest, ActionRowIsClearedForEachCommand) {
  UdpBench b(module(1000));
  // Binding the console makes each sent sentence echo after its label on the action row. 'n'
  // writes the longer label first, and 'L' must then leave only spaces after the asterisk and the
  // two characters that follow it.
  b.s.proto->bind.console = &b.s.con;  // each sentence sent is echoed after its label
  b.keys("<wait 300>\nn\n<wait 300>\nL\n<wait 300>\nq\n");
  remote_module_panel(b.s);
  const std::string row = b.work_row(24);
  EXPECT_EQ(row.substr(0, 16), "L_C OFF         ");
  const size_t sum = row.find('*');
  ASSERT_NE(sum, std::string::npos) << row;
  EXPECT_EQ(row.find_first_not_of(' ', sum + 3), std::string::npos) << row;
}

TEST_F(PanelTest, ForceChargeOnlyWhileSleepingAndChargeNeedsPower) {
  // Both keys arrive between two one-second reports while the module has no power input and is
  // active. 'f' sends no order, and 'b' shows its label while the status row reports the missing
  // power.
  UdpBench b(module(1000, 0));
  std::vector<std::string> log;
  b.unit().on_log = [&log](const std::string& l) { log.push_back(l); };
  b.keys("<wait 1100>\nf\nb\n<wait 100>\nq\n");  // both between two reports
  remote_module_panel(b.s);
  EXPECT_EQ(std::find(log.begin(), log.end(), "module order 3,18"), log.end());
  EXPECT_EQ(b.work_row(24).substr(0, 14), "Charge battery");
  EXPECT_EQ(b.work_row(3).substr(19, 21), "Error: No power input");

  // Once the module sleeps, 'f' sends its order and shows "Force charge".
  UdpBench asleep(module(100, 0));
  log.clear();
  asleep.unit().on_log = [&log](const std::string& l) { log.push_back(l); };
  asleep.keys("<wait 300>\ns\n<wait 500>\nf\n<wait 300>\nq\n");
  remote_module_panel(asleep.s);
  EXPECT_NE(std::find(log.begin(), log.end(), "module order 3,18"), log.end());
  EXPECT_EQ(asleep.work_row(24).substr(0, 14), "Force charge  ");
}

TEST_F(PanelTest, SnoozeLeavesThePanelOnlyInOperationMode2) {
  // In operation mode 2 the snooze answer of 60 sends the module to sleep. The panel then returns
  // by itself, and server.step(0) lets the unit take the last datagram before its state is
  // checked.
  UdpBench b(module(100, 1, 2));
  b.keys("<wait 300>\nz\n60\n<Return>\n");
  remote_module_panel(b.s);  // returns by itself: the script is spent after the prompt
  b.server.step(0);
  EXPECT_EQ(b.work_row(3).substr(19, 50), "Going to sleep for 60 seconds (+120s startup time)");
  const char* rows[] = {"MBR  OFF", "ETH  OFF", "MRU  OFF", "NAV  OFF", "L_C  OFF"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(b.work_row(5 + i).substr(0, 8), rows[i]);
  EXPECT_EQ(b.unit().service().module.state, "SLEEP1");

  // In mode 0 the same keys are refused and the module stays in SYSON.
  UdpBench other(module(100, 1, 0));
  other.keys("<wait 300>\nz\n60\n<Return>\n<wait 300>\nq\n");
  remote_module_panel(other.s);
  EXPECT_EQ(other.work_row(24).substr(0, 20), "Wrong operation mode");
  EXPECT_EQ(other.unit().service().module.state, "SYSON");
}

// Only the unit's address is heard; a stranger on another loopback address is not.
TEST_F(PanelTest, DatagramsFromOtherAddressesAreIgnored) {
  sim::UnitDescription d = module(100);
  d.faults.service.module_silent_after = 0;
  UdpBench b(d);
  sim::UdpPort stranger;
  ASSERT_FALSE(stranger.open("127.0.0.5", 0));
  const int tool_port = udp_local_port(b.s.link->udp, kUdpLinkEndpoint);
  const uint32_t loopback = b.s.link->udp.endpoints[kUdpLinkEndpoint].destination.address;
  const auto hook = b.s.link->pause_hook;
  int pauses = 0;
  // On the third pause the hook sends a fake status line with counter 9999 and a text from the
  // stranger, and then a text from the server's socket. It then hands over to the original hook,
  // so the bench keeps running as before.
  b.s.link->pause_hook = [&](int ms) {
    if (++pauses == 3) {
      const std::string fake = "$PQDV,31,SYSON,9999,LED,1,2,3,4,5,0,1,1\r\n";
      const std::string text = "$PQDV,20,stranger\r\n";
      const std::string own = "$PQDV,20,from the unit\r\n";
      stranger.send_to(loopback, tool_port, reinterpret_cast<const uint8_t*>(fake.data()),
                       static_cast<int>(fake.size()));
      stranger.send_to(loopback, tool_port, reinterpret_cast<const uint8_t*>(text.data()),
                       static_cast<int>(text.size()));
      b.server.udp(0)->send_to(loopback, tool_port, reinterpret_cast<const uint8_t*>(own.data()),
                               static_cast<int>(own.size()));
    }
    hook(ms);
  };
  b.keys("<wait 1000>\nq\n");
  remote_module_panel(b.s);
  EXPECT_FALSE(b.shows("9999"));
  EXPECT_FALSE(b.shows("stranger"));
  EXPECT_TRUE(b.shows("$PQDV,20,from the unit"));
}

TEST_F(PanelTest, SilentModuleIsReportedAfterTwentySeconds) {
  sim::UnitDescription d = module(100);
  ASSERT_FALSE(sim::apply_fault({"module_silent_after", "0"}, d.faults));
  UdpBench b(d);
  // At 19.5 seconds of silence the dump must not show the report yet; by 20.5 seconds it stands on
  // work row 21.
  b.keys("<wait 19500>\n<screen>\n<wait 1000>\nq\n");
  b.script.screen_path = dumps_path();
  remote_module_panel(b.s);
  const auto dumps = read_dumps(dumps_path());
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0][30].find("No message from Unit"), std::string::npos);
  EXPECT_EQ(b.work_row(21).substr(0, 20), "No message from Unit");
}

std::string file_text(const fs::path& path) {
  // The file is read in binary so the "\r\n" line ends reach the comparison unchanged.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

constexpr char kLogHeader[] =
    "UTC time, LED MBR ETH MRU L_C CHG ALR ,state ,   lader ,til batt,   VoltB,   TempB,  % "
    "CapB,   L_C_0,   L_C_1,   L_C_2 \r\n";

// One line at each ten-second mark of the virtual clock, module or not.
TEST_F(PanelTest, LogWritesOneLinePerTenSeconds) {
  sim::UnitDescription d = module(100);
  d.faults.service.module_silent_after = 0;
  UdpBench b(d);
  // Opening the log at five seconds past a ten-second mark and waiting 26 seconds passes the marks
  // at :10, :20 and :30, so the log holds exactly three lines. The file name takes the calendar
  // time at which the log was opened.
  b.clock_.set_calendar(1711411205);  // 2024-03-26 00:00:05 UTC
  b.keys("<Ctrl-l>\n<wait 26000>\n<Ctrl-s>\nq\n");
  remote_module_panel(b.s);
  const fs::path log = dir_ / "remolog_20240326_000005.txt";
  ASSERT_TRUE(fs::exists(log));
  // With no module report, each line carries this fixed tail after its time.
  const std::string blank = " ,,    0.010,   0.010,   0.010,   0.010,   0.010,   0.000,   0.000,   0.000\r\n";
  EXPECT_EQ(file_text(log), std::string(kLogHeader) + "00:00:10," + blank + "00:00:20," + blank +
                                "00:00:30," + blank);
  // After Ctrl-s the panel reports the log as closed.
  EXPECT_EQ(b.row(8).substr(19, 26), "log file closed           ");
}

// The log is appended in place, never replaced by a new file: a hard link
// made to the file before the panel starts sees every line.
TEST_F(PanelTest, LogIsAppendedInPlace) {
  sim::UnitDescription d = module(100);
  d.faults.service.module_silent_after = 0;
  UdpBench b(d);
  b.clock_.set_calendar(1711411205);
  const fs::path log = dir_ / "remolog_20240326_000005.txt";
  // The file already exists with other text, and a hard link to it is made first.
  std::ofstream(log) << "old";
  fs::create_hard_link(log, dir_ / "seen.txt");
  b.keys("<Ctrl-l>\n<wait 16000>\nq\n");
  remote_module_panel(b.s);
  const std::string text = file_text(log);
  // The log must begin with the header, and the hard link must show the same text. This shows the
  // panel wrote into the existing file rather than replacing it with a new one.
  EXPECT_EQ(text.rfind(kLogHeader, 0), 0u);
  EXPECT_NE(text.find("00:00:20,"), std::string::npos);
  EXPECT_EQ(file_text(dir_ / "seen.txt"), text);
}

TEST_F(PanelTest, LogLinesCarryTheModulesReport) {
  UdpBench b(module(100));
  // Seven seconds past the mark plus four seconds of waiting crosses only the :10 mark, so exactly
  // one line follows the header. That line carries the LED flags, the state and the values from
  // the module's latest report.
  b.clock_.set_calendar(1711411207);
  b.keys("<Ctrl-l>\n<wait 4000>\nq\n");
  remote_module_panel(b.s);
  const std::string text = file_text(dir_ / "remolog_20240326_000007.txt");
  EXPECT_EQ(text, std::string(kLogHeader) +
                      "00:00:10, LED_MBR_ETH_MRU,SYSON,   12.600,  14.200,   0.350,  21.500,  "
                      "87.000,   0.000,   0.000,   0.000\r\n");
}

}  // namespace
}  // namespace vorn::channel_test
