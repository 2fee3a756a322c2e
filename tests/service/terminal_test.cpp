// The transparent terminal: its four layouts as a table of received bytes
// and the rows they leave, the log, the fixed messages its keys send, the
// receiver left clean at its end, and typing to the simulated unit's echo
// over UDP loopback in each layout.
#include <filesystem>

#include "console/key_script.h"
#include "console/keycodes.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "protocol/catalogue.h"
#include "service/service_commands.h"
#include "service/snoop.h"
#include "service_fixture.h"

namespace vorn::service_test {
namespace {

// A session on an in-memory link in a directory of its own.
class TerminalBench : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_);
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
    link_attach(*stack_.session.link, pipe_.tool());
    console_set_window(con(), 1, 11, 80, 40);
    console_clear(con());
    console_scrolling(con(), true);
  }
  void TearDown() override {
    std::filesystem::current_path(home_);
    std::filesystem::remove_all(dir_);
  }
  Console& con() { return stack_.session.con; }
  UnitSession& session() { return stack_.session; }
  // The rows of the work area from its first, trailing blanks cut, joined by '|'.
  std::string rows(int count) {
    std::string text;
    for (int r = 11; r < 11 + count; ++r) {
      std::string row = console_row_text(con(), r);
      row.erase(row.find_last_not_of(' ') + 1);
      text += (r > 11 ? "|" : "") + row;
    }
    return text;
  }
  std::string sent() {
    std::string bytes;
    while (pipe_.unit().available()) bytes.push_back(static_cast<char>(pipe_.unit().read_byte()));
    return bytes;
  }

  std::string dir_ = std::filesystem::temp_directory_path().string() + "/vorn-terminal-" +
                     std::to_string(::getpid());
  std::filesystem::path home_;
  VirtualClock clock_;
  vorn::testing::SessionStack stack_{clock_};
  MemoryPipe pipe_;
};

TEST_F(TerminalBench, LayoutsTable) {
  struct Case {
    int mode;
    std::string bytes;
    std::string shown;  // the first rows
  };
  const Case cases[] = {
      {0, "hi", "hi|"},
      {1, "hi:", "68 69 3a|"},
      {2, std::string("\x61\x02\x00\x0f", 4), "|'a' 0200 0f|"},
      {2, "1q2", "31|'q' 32|"},
      {3, "1:2\x90", "31|3a 32|90|"},
  };
  for (const Case& c : cases) {
    console_clear(con());
    TerminalState t;
    t.hex_mode = c.mode;
    for (char b : c.bytes) terminal_byte(session(), t, static_cast<uint8_t>(b));
    const int count = static_cast<int>(std::count(c.shown.begin(), c.shown.end(), '|')) + 1;
    EXPECT_EQ(rows(count), c.shown) << "mode " << c.mode;
  }
}

// Alt-h four times comes back to text.
TEST_F(TerminalBench, AltHCyclesThroughFourLayouts) {
  TerminalState t;
  for (int mode : {1, 2, 3, 0}) {
    terminal_key(session(), t, key::alt('h'));
    EXPECT_EQ(t.hex_mode, mode);
  }
}

// In a hexadecimal layout a "q" starts a new log line; every byte logs its
// three characters; a second log in the same second gets its own file.
TEST_F(TerminalBench, LogTakesHexTextAndASecondLogKeepsTheFirst) {
  TerminalState t;
  t.hex_mode = 1;
  terminal_key(session(), t, key::ctrl('l'));
  ASSERT_TRUE(t.log.is_open());
  const std::string first = t.log.name();
  for (int i = 0; i < 70; ++i) terminal_byte(session(), t, 'q');
  terminal_key(session(), t, key::ctrl('l'));
  const std::string second = t.log.name();
  terminal_byte(session(), t, 'A');
  t.log.close();
  EXPECT_NE(first, second);
  std::string expected;
  for (int i = 0; i < 70; ++i) expected += "\n71 ";
  EXPECT_EQ(file_text(first), expected);
  EXPECT_EQ(file_text(second), "41 ");
  EXPECT_EQ(first.rfind("vornlog_20240326_000000", 0), 0u);
}

// While the terminal runs, its log is the file itself and what it took is
// on disk within a second: a kill loses no more.
TEST_F(TerminalBench, LogIsOnDiskWithinASecondWhileTheTerminalRuns) {
  std::string seen = "(not looked)";
  pipe_.unit().on_receive = [&](MemoryEnd& end) {
    const int key = end.read_byte();
    if (key == 'a') end.write(reinterpret_cast<const uint8_t*>("hello"), 5);
    if (key != 'z') return;
    seen.clear();
    for (const auto& e : std::filesystem::directory_iterator("."))
      seen += e.path().filename().string() + "=" + file_text(e.path().string()) + ";";
  };
  KeyScript keys = KeyScript::parse("<Ctrl-l>\na\n<wait 1500>\nz\n<Esc>\n");
  con().script = &keys;
  terminal_run(session(), 0);
  EXPECT_EQ(seen, "vornlog_20240326_000000.txt=hello;");
}

TEST_F(TerminalBench, KeysSendTheirFixedMessages) {
  struct Case {
    int key;
    std::string bytes;
  };
  const Case cases[] = {
      {key::ctrl('a'), "$INACK,240*54\r\n"},
      {key::ctrl('g'), "$HEHBT,30,A,4*09\r\n"},
      {key::ctrl('f'), "$INACN,121314.55,,240,3,A,C*66\r\n"},
      {key::ctrl('b'), "AT+UART=19200,0,0\r\n"},
      {key::ctrl('o'), "\x43\x01\x01\x01"},
      {key::ctrl('e'), "\x43\x02\x20\x9b\xbb"},
      {key::kReturn, "\r\n"},
      {'x', "x"},
      {key::alt('s'), std::string("\x43\x02\x09\x00\x09\x43\x0e\x0f\x01\x3f\x9d\x70\xa4\x3f\x9d"
                                  "\x70\xa4\x3f\x9d\x70\xa4\xe0", 22)},
  };
  for (const Case& c : cases) {
    TerminalState t;
    EXPECT_TRUE(terminal_key(session(), t, c.key));
    EXPECT_EQ(sent(), c.bytes) << c.key;
  }
}

// A frame cut short when the terminal ends leaves the receiver in state 0.
TEST_F(TerminalBench, ReceiverIsResetWhenTheTerminalEnds) {
  pipe_.unit().on_receive = [](MemoryEnd& unit) {
    while (unit.available()) unit.read_byte();
    const uint8_t part[] = {'c', 0x05, 0x09};
    unit.write(part, sizeof part);
  };
  KeyScript script = KeyScript::parse("z\n<wait 50>\n<Esc>\n");
  con().script = &script;
  terminal_run(session(), 9);
  EXPECT_EQ(session().rx.state, 0);
}

// Typed keys go to the simulated unit one datagram each and its echo comes
// back in the layout chosen.
class TerminalOverUdp : public ServiceFixture, public ::testing::WithParamInterface<int> {};

TEST_P(TerminalOverUdp, TypedLineComesBackInTheLayout) {
  sim::UnitDescription d = sample("current.unit");
  d.echo = true;
  connect(d);
  const int mode = GetParam();
  std::string script;
  for (int i = 0; i < mode; ++i) script += "<Alt-h>\n";
  play(script + "hi\n<Return>\n<wait 200>\n<screen>\n<Esc>\n" + kQuiet);
  terminal_run(app(), 9);
  EXPECT_TRUE(dumped("Transp MRU UDP1"));
  EXPECT_TRUE(dumped(mode == 0 ? "\nhi" : "68 69 0d 0a ")) << file_text(dumps_path());
}

INSTANTIATE_TEST_SUITE_P(Layouts, TerminalOverUdp, ::testing::Values(0, 1, 2, 3));

}  // namespace
}  // namespace vorn::service_test

namespace vorn::service_test {
namespace {

// The unit's task text ends with its frame even without a zero (a longer
// answer before it does not show through), and a "%" or "^" in it is shown
// as it stands.
TEST_F(TerminalBench, TaskTextIsBoundedByTheFrameAndShownAsData) {
  int answers = 0;
  pipe_.unit().on_receive = [&answers](MemoryEnd& unit) {
    std::string got;
    while (unit.available()) got.push_back(static_cast<char>(unit.read_byte()));
    if (got.find("\x1f\x0a") == std::string::npos) return;
    CommandFrame f =
        answers++ == 0
            ? command_frame({cat::kCmdHardware, cat::kHwTaskInfo, 'A', 'B', 'C', 'D', 'E', 'F',
                             'G', 'H', 'I', 'J', 'K', 'L'})
            : command_frame({cat::kCmdHardware, cat::kHwTaskInfo, '%', 's', '%', 'n', '^', '1'});
    f.bytes[0] = cat::kKindData;
    uint8_t sum = 0;
    for (int i = 2; i < 2 + f.bytes[1]; ++i) sum = static_cast<uint8_t>(sum + f.bytes[i]);
    f.bytes[2 + f.bytes[1]] = sum;
    unit.write(f.bytes, 3 + f.bytes[1]);
  };
  KeyScript script = KeyScript::parse("<wait 700>\nx\n");
  con().script = &script;
  cmd_task_info(session());
  EXPECT_GE(answers, 2);
  std::string row = console_row_text(con(), 11 + 4);
  row.erase(row.find_last_not_of(' ') + 1);
  EXPECT_EQ(row, "%s%n^1");
}

}  // namespace
}  // namespace vorn::service_test
