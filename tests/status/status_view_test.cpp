// The status view against a simulated unit: the reading pass (split event
// answers, failed requests passed over), the status page's decoding, the
// paged list of latest warnings, and the event clearing and verbose mask
// commands.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console/keycodes.h"
#include "frame/main_menu.h"
#include "frame/status_commands.h"
#include "unit/event_texts.h"
#include "unit/status_view.h"
#include "unit/unit_fixture.h"

namespace vorn::testing {
namespace {

// Each case pairs an event type and code with the exact text expected; streaming the type names
// the failing case, and the trailing spaces in some texts are part of the comparison, so field
// widths are pinned here.
TEST(EventText, DecodesByType) {
  struct Case {
    int type;
    uint16_t code;
    const char* text;
  } cases[] = {
      {1, 0x0041, "0041 Normal,warm"},
      {2, 0x0300, "0003 HW_err HW_conf "},
      {2, 0x8300, "8300 FileErr Net_err "},
      {4, 0x0093, "0093 UDP1 Bad Ucmd"},
      {4, 0x0029, "0029 COM3 Bad len"},
      {8, 300, "012c RTC chg -212s"},
      {9, 150, "0096 Del  5.05.00"},
      {9, 5611, "15eb Prog 5.06.11"},
      {9, 0x8000 + 561, "8231 Del  5.06.10"},
      {16, 0x1011, "1011 Clip: -y---x"},
      {23, 0x0219, "0219 AB:miss sns A x"},
      {3, 0x1234, "1234 "},
      {5, 0x8005, "8005 Volt_err: V1.5 V2.5 "},
      {22, 0x0016, "0016 ch1 Position"},
      {11, 0x2100, "2100 K D "},
      {47, 7, "0007 "},
  };
  for (const Case& c : cases) EXPECT_EQ(event_text(c.type, c.code), c.text) << c.type;
  // Type names come padded to one fixed width, and a type without a name, such as 33, falls back
  // to "Warn" and its number.
  EXPECT_EQ(event_type_name(19), "Improper power dwn ");
  EXPECT_EQ(event_type_name(33), "Warn 33            ");
  EXPECT_EQ(axis_mask_text(0x3F), "zyxzyx");
}

// Entries are taken only whole; words only as far as the answer holds them.
TEST(StatusAnswers, TakesOnlyWholeEntriesAndWords) {
  const uint8_t answer[] = {0x20, 4, 0, 0, 0, 9, 0, 1, 0, 2, 0, 0, 0, 8, 0, 3};
  EventLog log;
  // The return value counts entries taken. With 10 bytes one entry fits; handed all 16 bytes it
  // still answers 1, and entry 1 stays zero, so a partial entry is never stored.
  EXPECT_EQ(take_event_entries(answer, 10, log, 4, 0), 1);
  EXPECT_EQ(take_event_entries(answer, 16, log, 4, 0), 1);  // the second is 2 bytes short
  EXPECT_EQ(log.blocks[4][0].time, 9u);
  EXPECT_EQ(log.blocks[4][0].code, 1);
  EXPECT_EQ(log.blocks[4][0].number, 2);
  EXPECT_EQ(log.blocks[4][1].time, 0u);
  uint32_t words[4] = {};
  // Of the 13 bytes given, only two words are filled and counted.
  EXPECT_EQ(take_words(answer, 13, words, 4), 2);
  EXPECT_EQ(words[1], 0x00010002u);
}

// Helpers over UnitFixture's simulated unit, console and key script.
class StatusViewTest : public UnitFixture {
 protected:
  // Opens the console to the whole 80 by 40 and clears it, so row() and screen_has() see only what
  // the view under test drew.
  void full_screen() {
    console_set_window(app().con, 1, 1, 80, 40);
    console_clear(app().con);
  }
  // Replaces one block's events with `count` entries a minute apart whose codes run 0 to count-1,
  // so the stored order can be read back by code.
  static sim::UnitDescription many_events(int block, int count) {
    sim::UnitDescription d = unit_file("current.unit");
    d.events[block].clear();
    for (int i = 0; i < count; ++i)
      d.events[block].push_back({1700000000u + 60u * i, static_cast<uint16_t>(i), 1});
    return d;
  }
  // Connects a fresh unit and answers how many commands one status_read sent, as the difference of
  // the unit's command counter before and after.
  int commands_for(sim::UnitDescription d, StatusReading& r) {
    connect(std::move(d));
    const int before = unit_->counters().commands;
    EXPECT_EQ(status_read(app(), r), 1);
    return unit_->counters().commands - before;
  }
};

// The test expects both heading bits left out of the page and the all-ones word of hw_errors[0]
// shown as no error, while hw_errors[1] appears as vector 5 with two EEPROM names.
TEST_F(StatusViewTest, StatusPageDropsContradictingBitsAndAllOnesWords) {
  sim::UnitDescription d = unit_file("current.unit");
  d.status_word = 0x60011;  // normal mode, time sync, heading unreliable and reduced
  d.hw_errors[0] = 0xFFFFFFFF;
  d.hw_errors[1] = 0x5;
  connect(d);
  full_screen();
  // Escape at the first prompt ends the view, which then answers 0.
  keys("<Esc>\n");
  EXPECT_EQ(status_view(app(), app().config), 0);
  EXPECT_TRUE(screen_has("System mode : Normal"));
  EXPECT_TRUE(screen_has(" - Time Sync"));
  EXPECT_FALSE(screen_has("Heading Unreliable"));
  EXPECT_FALSE(screen_has("Heading Reduced"));
  EXPECT_TRUE(screen_has(" -  1 HW config error      : vector =        5"));
  EXPECT_TRUE(screen_has("Bad SC7 EEPROM"));
  EXPECT_TRUE(screen_has("Bad SIB EEPROM"));
  EXPECT_FALSE(screen_has("HW init error"));
  EXPECT_TRUE(screen_has("Last Startup: Wed Mar 20 06:12:40 2024 UTC,   OK"));
  EXPECT_TRUE(screen_has("No. startups: 312"));
  // Besides drawing the page, the view keeps the unit's status word in app().info.
  EXPECT_EQ(app().info.unit_status_word, 0x60011u);
}

// Fifteen entries take base commands, sixteen take one more, and thirty-two take no more than
// sixteen: a second request goes out only when the first part comes back full, and there is no
// third.
TEST_F(StatusViewTest, SecondPartOnlyAfterSixteenEntries) {
  StatusReading r15, r16, r32;
  const int base = commands_for(many_events(7, 15), r15);
  EXPECT_EQ(commands_for(many_events(7, 16), r16), base + 1);
  EXPECT_EQ(commands_for(many_events(7, 32), r32), base + 1);
  // Codes rise with time, so newest first puts code 0 last. With 32 entries, index 0 holds code
  // 31, index 15 code 16, index 16 code 15 and index 31 code 0.
  EXPECT_EQ(r15.log.blocks[7][14].code, 0);  // newest first: the last stored is the oldest
  EXPECT_EQ(r15.log.blocks[7][15].time, 0u);
  EXPECT_EQ(r32.log.blocks[7][31].code, 0);
  EXPECT_EQ(r32.log.blocks[7][16].code, 15);
}

// The faults make the unit stay silent to one request; "y" answers the continue question that
// follows.
TEST_F(StatusViewTest, FailedBlockAnsweredYesStillReadsTheVector) {
  sim::UnitDescription d = unit_file("current.unit");
  d.faults.silent_command = 32;
  d.faults.silent_sub = 3;
  d.hw_errors[9] = 0x2;
  connect(d);
  keys("y\n");
  StatusReading r;
  EXPECT_EQ(status_read(app(), r), 1);
  EXPECT_TRUE(screen_has("event log read error, continue ?"));
  // Block 1, read before the failure, keeps its entries.
  EXPECT_NE(r.log.blocks[1][0].time, 0u);
  EXPECT_EQ(r.log.blocks[4][0].time, 0u);  // blocks after the failed one stay empty
  // The hardware vector and the saved words are still read after the event log stops.
  EXPECT_EQ(r.hw_vector[9], 0x2u);
  EXPECT_EQ(r.saved[0], 0x11u);

  // SetUp runs again to get a fresh application before the same fault is answered "n", which makes
  // status_read give up with 0.
  SetUp();
  connect(d);
  keys("n\n");
  EXPECT_EQ(status_read(app(), r), 0);
}

// An answer carrying another block number is treated like no answer: blocks 2 and 3 stay empty,
// and after "y" the saved words are still read.
TEST_F(StatusViewTest, AnswerNamingAnotherBlockCountsAsFailed) {
  sim::UnitDescription d = unit_file("current.unit");
  d.faults.wrong_block = 2;
  connect(d);
  keys("y\n");
  StatusReading r;
  EXPECT_EQ(status_read(app(), r), 1);
  EXPECT_NE(r.log.blocks[1][0].time, 0u);
  EXPECT_EQ(r.log.blocks[2][0].time, 0u);
  EXPECT_EQ(r.log.blocks[3][0].time, 0u);
  EXPECT_EQ(r.saved[0], 0x11u);
}

// With imu.unit the log has kImuEventBlocks blocks of kImuEventsPerBlock entries: of the 12
// entries in block 19 only 8 are kept, and the entry put in block 20 is never read.
TEST_F(StatusViewTest, ImuReadsTwentyBlocksOfEight) {
  sim::UnitDescription d = unit_file("imu.unit");
  for (int i = 0; i < 12; ++i) d.events[19].push_back({1700000000u + i, 1, 1});
  d.events[20].push_back({1700000000u, 1, 1});
  StatusReading r;
  commands_for(d, r);
  EXPECT_EQ(r.log.block_count, kImuEventBlocks);
  EXPECT_EQ(r.log.per_block, kImuEventsPerBlock);
  EXPECT_NE(r.log.blocks[19][7].time, 0u);
  EXPECT_EQ(r.log.blocks[19][8].time, 0u);
  EXPECT_EQ(r.log.blocks[20][0].time, 0u);
  EXPECT_NE(r.log.blocks[1][0].time, 0u);
}

// The whole view to its last question: the system warnings page, the event
// log browser, and the system file fetched into the unit directory.
TEST_F(StatusViewTest, WholeViewEndsWithTheSystemFileCopy) {
  // A per-process scratch directory becomes the working directory for the view and is left again,
  // and removed, at the end.
  const auto dir =
      std::filesystem::temp_directory_path() / ("vorn-status-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  connect(unit_file("current.unit"));
  app().unit_files.system = (dir / "mru24517.sys").string();
  full_screen();
  // The key script walks every page up to the last question, which "y" answers with the copy.
  keys("<Return>\nn\ny\n<Right>\n<Esc>\ny\n");
  EXPECT_EQ(status_view(app(), app().config), 1);
  EXPECT_TRUE(screen_has(" - OK"));
  EXPECT_TRUE(std::filesystem::exists(dir / "mru24517.sys"));
  std::filesystem::current_path(old_cwd);
  std::filesystem::remove_all(dir);
}

// A system file copy that cannot be written (its temporary file cannot be
// made beside it) says so and leaves the unit directory's file as it was.
TEST_F(StatusViewTest, SystemFileCopyNeverHalfReplacesTheOldFile) {
  namespace fs = std::filesystem;
  const auto dir = fs::temp_directory_path() / ("vorn-status-" + std::to_string(::getpid()));
  // A directory stands where the temporary file would be made, and its child keeps it non-empty,
  // so the copy fails before the old file is touched.
  fs::create_directories(dir / "mru24517.sys.part" / "taken");
  std::ofstream(dir / "mru24517.sys", std::ios::binary) << "the good old system file";
  const auto old_cwd = fs::current_path();
  fs::current_path(dir);
  connect(unit_file("current.unit"));
  app().unit_files.system = (dir / "mru24517.sys").string();
  full_screen();
  keys("<Return>\nn\ny\n<Right>\n<Esc>\ny\n");
  EXPECT_EQ(status_view(app(), app().config), 1);
  EXPECT_TRUE(screen_has(" - could not write "));
  EXPECT_FALSE(screen_has(" - OK"));
  std::ifstream in(dir / "mru24517.sys", std::ios::binary);
  // The whole file is read back byte for byte to show the old contents survived.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the good old system file");
  fs::current_path(old_cwd);
  fs::remove_all(dir);
}

// With no system file path set for the unit, the view offers no copy and says "no copy".
TEST_F(StatusViewTest, SystemFileOfferNeedsTheUnitPaths) {
  connect(unit_file("current.unit"));
  full_screen();
  keys("<Return>\nn\nn\n");
  EXPECT_EQ(status_view(app(), app().config), 1);
  EXPECT_TRUE(screen_has("no copy"));
}

// One line per listed block with entries, ordered by each block's time, newest first; 5000 seconds
// after the epoch reads as 01:23:20.
TEST_F(StatusViewTest, SystemWarningsNewestTypeFirst) {
  EventLog log;
  log.blocks[4][0] = {3000, 0x93, 27};
  log.blocks[1][0] = {5000, 0x41, 311};
  log.blocks[9][0] = {3000, 5611, 3};  // same time as block 4: the lower block first
  log.blocks[0][0] = {9000, 0, 1};     // block 0 is not listed
  full_screen();
  system_warnings_list(app().con, log);
  EXPECT_NE(row(2).find(" - Startup OK          Thu Jan 01 01:23:20 1970   311 0041 0041 Normal"),
            std::string::npos)
      << row(2);
  EXPECT_NE(row(3).find(" - Parse error "), std::string::npos);
  EXPECT_NE(row(4).find(" - Program change "), std::string::npos);
  // Only three blocks are listed, so row 5 holds no entry.
  EXPECT_EQ(row(5).find(" - "), std::string::npos);
}

// One block per page, each showing its own entries.
TEST_F(StatusViewTest, EventLogBrowserSteps) {
  EventLog log;
  log.blocks[4][0] = {3000, 0x93, 27};
  log.blocks[4][1] = {2000, 0x29, 26};
  log.blocks[6][0] = {4000, 0x11, 2};
  full_screen();
  keys("x\n<Esc>\n");
  event_log_view(app().con, log);
  EXPECT_NE(row(3).find(" 4 Parse error"), std::string::npos) << row(3);
  EXPECT_NE(row(5).find("0093 UDP1 Bad Ucmd"), std::string::npos) << row(5);  // entry 0 again
  EXPECT_NE(row(6).find("0029 COM3 Bad len"), std::string::npos) << row(6);
  // Each event_log_view call starts anew, so End then Down and Home are checked on fresh views of
  // the same log.
  keys("<End>\n<Down>\n<Esc>\n");
  event_log_view(app().con, log);
  EXPECT_NE(row(3).find("30 Warn 30"), std::string::npos) << row(3);
  keys("<Home>\n<Esc>\n");
  event_log_view(app().con, log);
  EXPECT_NE(row(3).find(" 0 Last warning"), std::string::npos) << row(3);
}

// Thirty entries, ten in each of blocks 1 to 3, with times 1000 plus i and number i; the list
// merges them by time, newest first.
TEST_F(StatusViewTest, LatestWarningsAskForMoreAfterTheTwentyThirdLine) {
  EventLog log;
  for (int i = 0; i < 30; ++i)
    log.blocks[1 + i % 3][i / 3] = {1000u + i, 0, static_cast<uint16_t>(i)};
  full_screen();
  keys("n\n");
  EXPECT_EQ(latest_warnings_list(app().con, log), 0);
  EXPECT_NE(row(1).find("Latest warnings:"), std::string::npos);
  // Rows 2 to 24 hold the 23 newest numbers, 29 down to 7, and row 25 asks for more; "n" ends the
  // list with 0.
  EXPECT_NE(row(2).find("   29 0000"), std::string::npos);   // the newest first
  EXPECT_NE(row(24).find("    7 0000"), std::string::npos);  // the 23rd line
  EXPECT_NE(row(25).find(" - more "), std::string::npos);

  full_screen();
  keys("y\n");
  // "y" shows the remaining numbers 6 down to 0 on rows 2 to 8 and answers 1.
  EXPECT_EQ(latest_warnings_list(app().con, log), 1);
  EXPECT_NE(row(2).find("    6 0000"), std::string::npos);
  EXPECT_NE(row(8).find("    0 0000"), std::string::npos);
}

// The authorization level is checked before the link: with the basic right alone item 5 is
// refused, and with the service right too a link_state of -1 is reported as not connected.
TEST_F(StatusViewTest, MenuKeys) {
  app().settings.access_level = kRightBasic;
  MenuState menu;
  keys("<Return>\n");
  menu_dispatch(app(), menu, '5');
  EXPECT_TRUE(screen_has("Wrong authorization level"));

  app().settings.access_level = kRightBasic | kRightService;
  app().link_state = -1;
  menu_dispatch(app(), menu, '5');
  EXPECT_TRUE(screen_has("MRU not connected..."));

  connect(unit_file("current.unit"));
  keys("<Esc>\n");
  menu_dispatch(app(), menu, 'S');
  EXPECT_NE(row(1).find("System prog : MRU5 5.06.11"), std::string::npos) << row(1);

  // The answer to Alt-y's question picks the direction: "y" enables binary commands, "n" disables
  // them.
  keys("y\n");
  menu_dispatch(app(), menu, key::alt('y'));
  EXPECT_TRUE(screen_has(" - enable binary commands to MRU..."));
  keys("n\n");
  menu_dispatch(app(), menu, key::alt('y'));
  EXPECT_TRUE(screen_has(" - disable binary commands to MRU..."));
}

// Keeps the key script from running out while a command still polls keys.
const std::string kNoMoreKeys = "<wait 80000000>\n";

// Ctrl-L waits up to 30 s for the unit's acknowledgement, counting down;
// a refusal or Escape ends the wait early.
TEST_F(StatusViewTest, EventClearingWaitsForTheUnitsAcknowledgement) {
  // refuse and silent name a command for the unit's faults, -1 for none; min_ms and max_ms bound
  // the time the command took on the fixture clock.
  struct Case {
    const char* name;
    int refuse;
    int silent;
    const char* keys;  // after "Clr all Event" is chosen
    const char* text;
    const char* count;  // the last second shown of the count
    bool cleared;
    int64_t min_ms, max_ms;
  };
  const Case cases[] = {
      {"acknowledged", -1, -1, "", "  OK ", "", true, 1000, 2000},
      {"refused", 39, -1, "", " - Not OK ", " 30", false, 1000, 2000},
      {"silent", -1, 39, "", " - Not OK ", " 01", false, 30000, 32000},
      {"escape", -1, 39, "<Esc>\n", " - Not OK ", "", false, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from a fresh fixture and a fresh unit.
    SetUp();
    sim::UnitDescription d = unit_file("current.unit");
    d.faults.refuse_command = c.refuse;
    d.faults.silent_command = c.silent;
    connect(d);
    MenuState menu;
    keys(std::string("<Up>\n<Return>\n") + c.keys + kNoMoreKeys);
    const int64_t start = clock_.monotonic_ms();
    cmd_clear_events(app(), menu);
    const int64_t took = clock_.monotonic_ms() - start;
    EXPECT_TRUE(screen_has(c.text));
    // A refusal ends the count at its first second, 30, while silence counts down to 01 at about
    // 30 seconds.
    EXPECT_TRUE(screen_has(c.count));
    EXPECT_GE(took, c.min_ms);
    EXPECT_LT(took, c.max_ms);
    // Polling lets the unit handle all that was sent before its events are checked.
    unit_->poll();
    EXPECT_EQ(unit_->events(1).empty(), c.cleared);
  }
}

// The choices start at "None" and event 0, so two Returns send nothing;
// afterwards they start at the last choice and number given.
TEST_F(StatusViewTest, EventClearingDefaultsStartAtNoneAndFollowTheLastChoice) {
  sim::UnitDescription d = unit_file("current.unit");
  d.events[46].push_back({1700000000u, 1, 1});
  connect(d);
  MenuState menu;
  // The starting "None" choice clears nothing: the two entries of block 1 and the one of block 46
  // stay, and no OK is shown.
  keys("<Return>\n<Return>\n" + kNoMoreKeys);
  cmd_clear_events(app(), menu);
  unit_->poll();
  EXPECT_EQ(unit_->events(46).size(), 1u);
  EXPECT_EQ(unit_->events(1).size(), 2u);
  EXPECT_FALSE(screen_has("OK "));

  // "Clr Event no." and event 9 (two pages of four, one up).
  keys("<End>\n<Return>\n<PgUp>\n<PgUp>\n<Up>\n<Return>\n" + kNoMoreKeys);
  cmd_clear_events(app(), menu);
  unit_->poll();
  EXPECT_TRUE(unit_->events(9).empty());
  EXPECT_TRUE(screen_has("  OK "));

  // Connecting again gives a unit with all its events back, while the same MenuState keeps the
  // last choice and number, so two Returns now clear event 9 alone.
  connect(d);  // a fresh unit; the menu remembers
  console_clear(app().con);
  keys("<Return>\n<Return>\n" + kNoMoreKeys);
  cmd_clear_events(app(), menu);
  unit_->poll();
  EXPECT_TRUE(unit_->events(9).empty());
  EXPECT_EQ(unit_->events(46).size(), 1u);
  EXPECT_EQ(unit_->events(1).size(), 2u);
  EXPECT_TRUE(screen_has("  OK "));
}

// Escape at the prompt of Alt-v or Alt-y abandons the command: nothing is
// sent, nothing is stored, nothing is waited for.
TEST_F(StatusViewTest, EscapeAbandonsVerboseMaskAndBinarySwitch) {
  connect(unit_file("current.unit"));
  // The stored mask is set to 12 so an abandoned command can be seen to leave it alone.
  app().config_state.verbose_mask = 12;
  MenuState menu;
  keys("3\n<Esc>\n" + kNoMoreKeys);
  const int64_t start = clock_.monotonic_ms();
  cmd_verbose_mask(app(), menu);
  EXPECT_LT(clock_.monotonic_ms() - start, 1000);
  EXPECT_EQ(app().config_state.verbose_mask, 12);
  unit_->poll();
  EXPECT_EQ(unit_->verbose_mask(), 0);

  // The unit starts with binary commands on, and Escape leaves them so with no message.
  keys("<Esc>\n" + kNoMoreKeys);
  cmd_binary_commands(app(), menu);
  unit_->poll();
  EXPECT_TRUE(unit_->binary_on());
  EXPECT_FALSE(screen_has("binary commands to MRU"));
}

TEST_F(StatusViewTest, VerboseMaskSaysOkOnlyWhenAcknowledged) {
  // The mask is stored whatever the unit answers; " - OK" appears, and the unit's mask changes,
  // only when it acknowledges.
  for (bool refused : {false, true}) {
    SCOPED_TRACE(refused);
    SetUp();
    sim::UnitDescription d = unit_file("current.unit");
    if (refused) d.faults.refuse_command = 39;
    connect(d);
    MenuState menu;
    keys("12\n<Return>\n");
    cmd_verbose_mask(app(), menu);
    EXPECT_EQ(app().config_state.verbose_mask, 12);
    EXPECT_EQ(screen_has(" - OK"), !refused);
    EXPECT_EQ(unit_->verbose_mask(), refused ? 0 : 12);
  }
}

}  // namespace
}  // namespace vorn::testing
