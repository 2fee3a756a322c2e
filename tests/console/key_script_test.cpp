// Key scripts and screen dumps: the item syntax, a script played through
// key_wait and key_poll to its end, and a dump compared with its exact text.
#include "console/key_script.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"

namespace vorn {
namespace {

using Kind = ScriptItem::Kind;

// One expected parse result: the kind, its value, and the x and y a click carries, all compared
// field by field.
struct Expected {
  Kind kind;
  int value, x, y;
};

// Parses the text and checks it gives exactly the expected items in order; a count mismatch stops
// the check before any item is indexed.
void expect_items(const std::string& text, const std::vector<Expected>& expected) {
  SCOPED_TRACE(text);
  KeyScript script = KeyScript::parse(text);
  ASSERT_EQ(script.items().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const ScriptItem& item = script.items()[i];
    EXPECT_EQ(item.kind, expected[i].kind) << i;
    EXPECT_EQ(item.value, expected[i].value) << i;
    EXPECT_EQ(item.x, expected[i].x) << i;
    EXPECT_EQ(item.y, expected[i].y) << i;
  }
}

// A typed character or named key is a Key item whose x and y stay 0.
Expected key(int code) { return {Kind::Key, code, 0, 0}; }

TEST(KeyScriptParse, ItemsAndPlainLines) {
  struct Case {
    const char* text;
    std::vector<Expected> items;
  };
  // Unknown names such as <F13>, and malformed items such as <wait -1> or <click 5>, are not items
  // at all: each of their characters is typed as its own key.
  const Case cases[] = {
      {"<Return>\n<Esc>\n<Tab>\n<Backspace>\n<Del>\n<Ins>\n",
       {key(10), key(27), key(9), key(8), key(127), key(277)}},
      {"<Home>\n<End>\n<PgUp>\n<PgDn>\n<Up>\n<Down>\n<Left>\n<Right>",
       {key(278), key(279), key(280), key(281), key(273), key(274), key(276), key(275)}},
      {"<F1>\n<F12>\n<F13>\n",
       {key(282), key(293), key('<'), key('F'), key('1'), key('3'), key('>')}},
      {"<Ctrl-c>\n<Ctrl-Z>\n<Alt-T>\n<Alt-1>\n", {key(3), key(26), key(628), key(512 + '1')}},
      {"<wait 250>\r\n<click 10 20>\n<rclick 0 479>\n<screen>\n",
       {{Kind::Wait, 250, 0, 0},
        {Kind::Click, 0, 10, 20},
        {Kind::RightClick, 0, 0, 479},
        {Kind::Screen, 0, 0, 0}}},
      {"ab 1\n\n", {key('a'), key('b'), key(' '), key('1')}},
      {"\xC3\xA6\xC3\xA5\xE2\x82\xAC!", {key(145), key(134), key('!')}},  // æ å, € has no code
      {"\xFFz", {key('z')}},                                              // a stray byte is skipped
      {"<wait -1>",
       {key('<'), key('w'), key('a'), key('i'), key('t'), key(' '), key('-'), key('1'), key('>')}},
      {"<click 5>",
       {key('<'), key('c'), key('l'), key('i'), key('c'), key('k'), key(' '), key('5'), key('>')}},
  };
  for (const Case& c : cases) expect_items(c.text, c.items);
  // A wait too large to read falls back to typing its 18 characters: 1 for "<", 4 for "wait", 1
  // space, 11 digits, 1 for ">".
  EXPECT_EQ(KeyScript::parse("<wait 99999999999>").items().size(), 18u);  // typed as text
}

// The same KeyScript is reused, so a failed load is checked only through its return value.
TEST(KeyScriptLoad, ReadsAFileAndRefusesAMissingOne) {
  std::string path = testing::TempDir() + "vorn_keys_load.txt";
  std::ofstream(path) << "q\n<Return>\n";
  KeyScript script;
  ASSERT_TRUE(KeyScript::load(path, script));
  EXPECT_EQ(script.items().size(), 2u);
  EXPECT_FALSE(KeyScript::load(path + ".missing", script));
  std::remove(path.c_str());
}

// Thrown by on_script_end so the test can tell exactly which call ran the script to its end.
struct ScriptEnded {};

class ScriptRunTest : public ::testing::Test {
 protected:
  // The dump path carries the test name, so each test's dump file starts empty and stays apart
  // from the others.
  void SetUp() override {
    dump_path = testing::TempDir() + "vorn_screen_" +
                testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    std::remove(dump_path.c_str());
    con.frontend = &frontend;
    con.clock = &clock;
    console_reset(con);
    console_open(con, 0);
    con.script = &script;
    // Counts each end and throws, so the call that ran out of items never returns a key.
    con.on_script_end = [this] {
      ++ends;
      throw ScriptEnded{};
    };
  }
  void TearDown() override { std::remove(dump_path.c_str()); }

  // Reads the whole dump file as bytes; a missing file reads as "".
  std::string dumps() {
    std::ifstream in(dump_path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  NullFrontend frontend;
  VirtualClock clock;
  Console con;
  KeyScript script;
  std::string dump_path;
  int ends = 0;
};

TEST_F(ScriptRunTest, KeysClicksWaitsAndDumpsPlayThroughKeyWait) {
  script = KeyScript::parse(
      "ab\n<Return>\n<wait 500>\n<click 12 12>\n<click 300 300>\n<rclick 12 12>\n<screen>\n"
      "<Alt-x>\n\xC3\xA6");
  script.screen_path = dump_path;
  // The zone is set so that 12,12 falls inside it and 300,300 does not, as the results below show.
  zone_set(con, 0, 10, 10, 5, 5, 305, true);
  frontend.push(InputEvent{InputEvent::Kind::KeyDown, 'e', 'e', 0, 0, 0, 0});
  EXPECT_EQ(key_wait(con), 'a');  // the script goes before the front end's events
  EXPECT_EQ(key_wait(con), 'b');
  EXPECT_EQ(key_wait(con), key::kReturn);
  // The left click at 12,12 yields the zone's 305, and the <wait 500> before it moves the virtual
  // clock on by at least 500 ms.
  EXPECT_EQ(key_wait(con), 305);
  EXPECT_GE(clock.monotonic_ms(), 500);
  EXPECT_EQ(key_wait(con), 405);  // the click on nothing gave nothing
  console_print(con, "shown");
  EXPECT_EQ(key_wait(con), key::alt('x'));
  EXPECT_EQ(key_wait(con), 145);            // final code, not converted again
  // One dump is 40 rows of 80 characters plus a line feed each, then "\f\n": 40 * 81 + 2 = 3242
  // bytes.
  EXPECT_EQ(dumps().size(), 40u * 81 + 2);  // one dump, all ASCII
  EXPECT_THROW(key_wait(con), ScriptEnded);
  EXPECT_EQ(ends, 1);
  std::string text = dumps();
  EXPECT_EQ(text.substr(0, 5), "shown");
  // By the time the end is reported the file holds two dumps of equal size, so half the size is
  // where the first dump ends.
  size_t one_dump = text.size() / 2;
  EXPECT_EQ(text.substr(one_dump - 2, 2), "\f\n");
  EXPECT_EQ(text.size(), 2 * one_dump);
  // The run may go on (the owner did not end it): no second end, real events.
  EXPECT_EQ(key_wait(con), 'e');
  EXPECT_EQ(ends, 1);
}

// The virtual clock moves only as events are polled, so the wait passes after a bounded number of
// polls.
TEST_F(ScriptRunTest, PollingSeesNoKeysUntilAWaitHasPassed) {
  script = KeyScript::parse("<wait 100>\nq\n");
  int polls = 0;
  while (key_poll(con) == 0) ASSERT_LT(++polls, 1000);
  EXPECT_GE(clock.monotonic_ms(), 100);
  // At most two event pauses may pass beyond the 100 ms wait.
  EXPECT_LT(clock.monotonic_ms(), 100 + 2 * kEventPauseMs);
  EXPECT_EQ(key_poll(con), 1);
  EXPECT_EQ(key_wait(con), 'q');
  EXPECT_THROW(key_poll(con), ScriptEnded);
  EXPECT_EQ(dumps(), "");  // no screen path: no dumps
}

// An <until> item keeps the text after its name, spaces included, and holds the script until that
// text is on the screen.
TEST_F(ScriptRunTest, UntilWaitsForTheScreenTextOrItsLimit) {
  script = KeyScript::parse("<until Ready ..>\nq\n<until never shown>\nw\n");
  ASSERT_EQ(script.items()[0].text, "Ready ..");
  // The text is not on screen yet, so each poll yields nothing.
  for (int poll = 0; poll < 5; ++poll) ASSERT_EQ(key_poll(con), 0);
  console_print(con, "\n  Ready ..");
  EXPECT_EQ(key_poll(con), 'q');  // seen at the next look
  EXPECT_EQ(key_wait(con), 'q');
  int64_t before = clock.monotonic_ms();
  // The next item waits for text that never appears, so the clock moves through the whole limit
  // before 'w' comes.
  EXPECT_EQ(key_wait(con), 'w');  // the text never came: the script goes on at the limit
  EXPECT_GE(clock.monotonic_ms() - before, kUntilLimitMs);
  EXPECT_LT(clock.monotonic_ms() - before, kUntilLimitMs + 2 * kEventPauseMs);
  // "<until >" names no text, so all 8 of its characters are typed.
  EXPECT_EQ(KeyScript::parse("<until >").items().size(), 8u);  // nothing to wait for: typed
}

// A front end that is not headless and hands out one pending key once.
class WindowFrontend final : public Frontend {
 public:
  bool open(int, int, int, bool, std::string&, std::string&) override { return true; }
  void set_caption(const std::string&) override {}
  bool poll_event(InputEvent& event) override {
    if (pending == 0) return false;
    event = InputEvent{InputEvent::Kind::KeyDown, pending, pending, 0, 0, 0, 0};
    pending = 0;
    return true;
  }
  void present(const PixelView&) override {}
  bool headless() const override { return false; }
  int pending = 0;
};

// With a window the script's end calls no hook; once the script runs out, the front end's own keys
// come next.
TEST_F(ScriptRunTest, WithAWindowTheRunGoesOnWithRealKeys) {
  WindowFrontend window;
  window.pending = 'w';
  con.frontend = &window;
  script = KeyScript::parse("s");
  EXPECT_EQ(key_wait(con), 's');
  EXPECT_EQ(key_wait(con), 'w');
  EXPECT_EQ(ends, 0);
}

// However small the console, the dump is always 40 rows of 80 characters.
TEST(ScreenDump, SmallConsoleDumpsFortyRowsOfEighty) {
  Console con;
  console_reset(con, 48, 24);  // 6 columns, 2 rows
  draw_box(con, 1, 1, 3, 2);
  console_goto(con, 4, 1);
  console_print(con, "ab");
  // Cell 5 is the last cell of the first row, just after "ab".
  con.grid[5].code = 0;  // code 0 shows as a blank
  std::string blank_row(80, ' ');
  // Each box cell takes three bytes, but rows pad by cells: 3 box cells + 2 letters + 75 spaces =
  // 80, and 3 box cells + 77 spaces = 80.
  std::string expected =
      "\xE2\x95\x94\xE2\x95\x90\xE2\x95\x97"
      "ab" +
      std::string(75, ' ') + "\n" + "\xE2\x95\x9A\xE2\x95\x90\xE2\x95\x9D" + std::string(77, ' ') +
      "\n";
  // Rows 3 to 40 lie beyond the console's 2 rows and are all blank.
  for (int row = 3; row <= 40; ++row) expected += blank_row + "\n";
  expected += "\f\n";
  EXPECT_EQ(screen_dump_text(con), expected);

  std::string path = testing::TempDir() + "vorn_screen_small.txt";
  std::remove(path.c_str());
  ASSERT_TRUE(write_screen_dump(con, path));
  // A second write to the same path appends rather than replaces.
  ASSERT_TRUE(write_screen_dump(con, path));
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), expected + expected);  // dumps are appended
  std::remove(path.c_str());
  // A dump into a directory that does not exist reports failure.
  EXPECT_FALSE(write_screen_dump(con, testing::TempDir() + "no/such/dir/screen.txt"));
}

}  // namespace
}  // namespace vorn
