// The terminal front end end to end: the real vorn runs in a pseudo-terminal
// against the real vorn-sim on UDP loopback, a terminal emulator reads back
// what it wrote, and that screen must equal, character for character, the
// console's own dump at the same point of the same key script; the dumps of
// the unchanging screens must equal those of a headless run of the script.
// A mouse report on a menu item runs that item. The session transcript holds
// the texts a command printed even after the menu cleared them.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/key_script.h"
#include "platform/term_frontend.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 40;
constexpr int kCols = 80;
constexpr int kTermRows = 42;  // a little larger than the console: it fits
constexpr int kTermCols = 84;
constexpr auto kStartLimit = std::chrono::seconds(60);
constexpr auto kMatchLimit = std::chrono::seconds(40);  // a loaded machine

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> split_dumps(const std::string& text) {
  std::vector<std::string> dumps;
  size_t start = 0;
  for (size_t end; (end = text.find("\f\n", start)) != std::string::npos; start = end + 2)
    dumps.push_back(text.substr(start, end + 2 - start));
  return dumps;
}

// A scratch directory with the simulator playing a unit on a free UDP port.
class SimRun {
 public:
  SimRun() {
    char name[] = "/tmp/vorn_term_XXXXXX";
    dir = mkdtemp(name);
    fs::create_directories(dir / "share");
    pid_ = fork();
    if (pid_ == 0) {
      const int out = open((dir / "sim.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, STDOUT_FILENO);
      dup2(out, STDERR_FILENO);
      const std::string sim = std::string(VORN_BIN_DIR) + "/vorn-sim";
      const std::string unit = std::string(VORN_SOURCE_DIR) + "/sim/units/current.unit";
      execl(sim.c_str(), sim.c_str(), "--unit", unit.c_str(), "--udp", "127.0.0.1:0", nullptr);
      _exit(127);
    }
    for (auto end = Clock::now() + kStartLimit; Clock::now() < end && port.empty();) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::string out = read_file(dir / "sim.out");
      const size_t at = out.find("udp 127.0.0.1:");
      const size_t eol = out.find('\n', at);
      if (at != std::string::npos && eol != std::string::npos)
        port = out.substr(at + 14, eol - at - 14);
    }
  }
  ~SimRun() {
    kill(pid_, SIGCONT);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  void pause(bool paused) { kill(pid_, paused ? SIGSTOP : SIGCONT); }
  std::vector<std::string> vorn_args() const {
    return {"-U9", "-U" + port, "-I127.0.0.1"};
  }

  fs::path dir;
  std::string port;

 private:
  pid_t pid_ = -1;
};

// Environment of a vorn run in the scratch directory.
void vorn_environment(const fs::path& dir) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  setenv("VORN_SHARE", (dir / "share").c_str(), 1);
  unsetenv("VORN_TRANSCRIPT");
  unsetenv("VORN_FRONTEND");
}

[[noreturn]] void exec_vorn(const std::vector<std::string>& args) {
  const std::string vorn = std::string(VORN_BIN_DIR) + "/vorn";
  std::vector<char*> argv{const_cast<char*>(vorn.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  execv(vorn.c_str(), argv.data());
  _exit(127);
}

// A headless run of a key script; answers its exit status.
int run_headless(const fs::path& dir, const std::vector<std::string>& args, const fs::path& keys,
                 const fs::path& screen) {
  const pid_t pid = fork();
  if (pid == 0) {
    chdir(dir.c_str());
    vorn_environment(dir);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("VORN_KEYS", keys.c_str(), 1);
    setenv("VORN_SCREEN", screen.c_str(), 1);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    exec_vorn(args);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// vorn in a pseudo-terminal of kTermCols x kTermRows, read by libvterm.
class PtyRun {
 public:
  PtyRun(const fs::path& dir, const std::vector<std::string>& args, const fs::path& keys,
         const fs::path& screen) {
    winsize size{};
    size.ws_row = kTermRows;
    size.ws_col = kTermCols;
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      chdir(dir.c_str());
      vorn_environment(dir);
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SDL_VIDEODRIVER");
      unsetenv("COLORTERM");
      setenv("TERM", "xterm-256color", 1);
      // Pictures as sixel images: the emulator keeps their cells blank, as
      // the dump has them (block symbols would put characters there).
      setenv("VORN_PICTURES", "sixel", 1);
      if (!keys.empty()) setenv("VORN_KEYS", keys.c_str(), 1);
      setenv("VORN_SCREEN", screen.c_str(), 1);
      exec_vorn(args);
    }
    vt_ = vterm_new(kTermRows, kTermCols);
    vterm_set_utf8(vt_, 1);
    vterm_output_set_callback(vt_, &PtyRun::answer, this);
    screen_ = vterm_obtain_screen(vt_);
    vterm_screen_reset(screen_, 1);
  }
  ~PtyRun() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
    vterm_free(vt_);
  }
  PtyRun(const PtyRun&) = delete;
  PtyRun& operator=(const PtyRun&) = delete;

  // Feeds what the program wrote within ms into the emulator; false at its end.
  bool pump(int ms) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, ms) <= 0) return true;
    char buffer[65536];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) return false;
    vterm_input_write(vt_, buffer, size_t(n));
    return true;
  }
  void send(const std::string& bytes) { write(master_, bytes.data(), bytes.size()); }

  // The emulator's first 40 rows of 80 cells in the dump's layout.
  std::string screen_text() const {
    std::string out;
    for (int row = 0; row < kRows; ++row) {
      for (int col = 0; col < kCols; ++col) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen_, VTermPos{row, col}, &cell);
        const uint32_t ch = cell.chars[0] == 0 ? ' ' : cell.chars[0];
        utf8_append(out, ch);
      }
      out += '\n';
    }
    return out + "\f\n";
  }
  // Pumps until the screen holds the text; false when it never does.
  bool wait_for(const std::string& text) {
    for (auto end = Clock::now() + kMatchLimit; Clock::now() < end;) {
      if (screen_text().find(text) != std::string::npos) return true;
      if (!pump(50)) return screen_text().find(text) != std::string::npos;
    }
    return false;
  }
  // Pumps until the screen equals the text; false when it never does.
  bool wait_equal(const std::string& text) {
    for (auto end = Clock::now() + kMatchLimit; Clock::now() < end;) {
      if (screen_text() == text) return true;
      if (!pump(50)) return screen_text() == text;
    }
    return false;
  }

 private:
  static void answer(const char* bytes, size_t length, void* self) {
    write(static_cast<PtyRun*>(self)->master_, bytes, length);
  }

  pid_t pid_ = -1;
  int master_ = -1;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
};

// Waits until the dump file holds at least `count` dumps, pumping the terminal.
std::vector<std::string> wait_dumps(PtyRun& pty, const fs::path& file, size_t count) {
  std::vector<std::string> dumps;
  for (auto end = Clock::now() + kMatchLimit; Clock::now() < end;) {
    dumps = split_dumps(read_file(file));
    if (dumps.size() >= count) return dumps;
    pty.pump(50);
  }
  return dumps;
}

// The key script of the screens: each <screen> is followed by a pause, so the
// terminal shows that state while the test reads it; the pauses leave room
// for a test that runs beside others on a busy machine. The script ends in
// the status pages (a headless run ends there).
constexpr const char* kScreensScript =
    "<until Give command>\n<wait 500>\n<screen>\n<wait 6000>\n"
    "T\n<until MRG info>\n<wait 500>\n<screen>\n<wait 6000>\n<Esc>\n<until Give command>\n"
    "L\n<until Cycle time>\n<wait 8000>\n<screen>\n<wait 6000>\nq\n<until Give command>\n"
    "I\n<until Err :>\n<wait 500>\n<screen>\n<wait 6000>\n"
    "S\n<until hit a key>\n<wait 500>\n<screen>\n<wait 6000>\n";
constexpr size_t kScreens = 5;
constexpr size_t kTextViewDump = 2;  // 0-based: its values move
constexpr size_t kInfoDump = 3;      // shows the time it was asked

TEST(TerminalScreen, EqualsTheConsoleDumpOfTheSameScript) {
  SimRun sim;
  ASSERT_FALSE(sim.port.empty());
  const fs::path keys = sim.dir / "keys.txt";
  std::ofstream(keys) << kScreensScript;
  ASSERT_EQ(run_headless(sim.dir, sim.vorn_args(), keys, sim.dir / "headless.txt"), 0);
  const std::vector<std::string> headless = split_dumps(read_file(sim.dir / "headless.txt"));
  ASSERT_GE(headless.size(), kScreens);

  const fs::path screen = sim.dir / "pty.txt";
  PtyRun pty(sim.dir, sim.vorn_args(), keys, screen);
  for (size_t i = 0; i < kScreens; ++i) {
    if (i == kTextViewDump) {  // the unit stops sending: the values stand still
      ASSERT_TRUE(pty.wait_for("Cycle time"));
      std::this_thread::sleep_for(std::chrono::seconds(2));
      sim.pause(true);
    }
    const std::vector<std::string> dumps = wait_dumps(pty, screen, i + 1);
    ASSERT_GT(dumps.size(), i) << "no dump " << i;
    EXPECT_TRUE(pty.wait_equal(dumps[i])) << "screen " << i << " on the terminal:\n"
                                          << pty.screen_text() << "the console:\n"
                                          << dumps[i];
    if (i != kTextViewDump && i != kInfoDump) {
      EXPECT_EQ(dumps[i], headless[i]) << "screen " << i;
    }
    sim.pause(false);
  }
}

// Where a text stands on a dump: 1-based column and row of its first character.
bool find_on_screen(const std::string& dump, const std::string& text, int& col, int& row) {
  std::istringstream lines(dump);
  std::string line;
  for (row = 1; std::getline(lines, line); ++row) {
    const size_t at = line.find(text);
    if (at == std::string::npos) continue;
    col = int(at) + 1;  // the menu's rows are plain ASCII up to the item
    return true;
  }
  return false;
}

// A right click runs the item (a left click selects it), as in the window.
TEST(TerminalScreen, AMouseClickOnAMenuItemRunsIt) {
  SimRun sim;
  ASSERT_FALSE(sim.port.empty());
  const fs::path screen = sim.dir / "pty.txt";
  PtyRun pty(sim.dir, sim.vorn_args(), {}, screen);
  ASSERT_TRUE(pty.wait_for(" T  test menu")) << pty.screen_text();
  int col = 0, row = 0;
  ASSERT_TRUE(find_on_screen(pty.screen_text(), " T  test menu", col, row));
  const std::string at = std::to_string(col + 1) + ";" + std::to_string(row);
  pty.send("\033[<2;" + at + "M\033[<2;" + at + "m");  // SGR press and release
  EXPECT_TRUE(pty.wait_for("MRG info")) << pty.screen_text();
}

TEST(Transcript, HoldsWhatTheScreenNoLongerShows) {
  SimRun sim;
  ASSERT_FALSE(sim.port.empty());
  const fs::path keys = sim.dir / "keys.txt";
  std::ofstream(keys) << "<until Give command>\nT\n<until MRG info>\nC\n<until write to MRU>\n<Return>\n"
                         "<wait 3000>\nG\n<wait 3000>\n<Esc>\n<until Give command>\n.\ny\n";
  std::vector<std::string> args = sim.vorn_args();
  const fs::path transcript = sim.dir / "session.txt";
  args.push_back("--transcript=" + transcript.string());
  ASSERT_EQ(run_headless(sim.dir, args, keys, sim.dir / "screen.txt"), 0);
  const std::vector<std::string> dumps = split_dumps(read_file(sim.dir / "screen.txt"));
  ASSERT_FALSE(dumps.empty());
  EXPECT_EQ(dumps.back().find("MRG 0"), std::string::npos);  // cleared from the screen
  const std::string text = read_file(transcript);
  EXPECT_NE(text.find("\n - written\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\nMRG 0: "), std::string::npos) << text;
  EXPECT_NE(text.find("\n - Give command : "), std::string::npos) << text;
  EXPECT_NE(text.find("VORN says Good Bye"), std::string::npos) << text;
  EXPECT_EQ(text.find('\r'), std::string::npos);
}

// The front end taken: the option over the variable over what the
// environment offers; a display or an SDL driver asks for the window.
TEST(FrontendChoice, OptionThenVariableThenEnvironment) {
  struct Case {
    FrontendEnv env;
    FrontendKind kind;
  };
  const Case cases[] = {
      {{nullptr, nullptr, nullptr, nullptr, nullptr, true}, FrontendKind::Terminal},
      {{nullptr, nullptr, nullptr, nullptr, nullptr, false}, FrontendKind::Window},
      {{nullptr, nullptr, ":0", nullptr, nullptr, true}, FrontendKind::Window},
      {{nullptr, nullptr, nullptr, "wayland-0", nullptr, true}, FrontendKind::Window},
      {{nullptr, nullptr, nullptr, nullptr, "dummy", true}, FrontendKind::Window},
      {{nullptr, nullptr, "", "", nullptr, true}, FrontendKind::Terminal},
      {{nullptr, "terminal", ":0", nullptr, nullptr, false}, FrontendKind::Terminal},
      {{nullptr, "window", nullptr, nullptr, nullptr, true}, FrontendKind::Window},
      {{nullptr, "tty", nullptr, nullptr, nullptr, false}, FrontendKind::Window},
      {{"window", "terminal", nullptr, nullptr, nullptr, true}, FrontendKind::Window},
      {{"terminal", "window", ":0", nullptr, nullptr, false}, FrontendKind::Terminal},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_frontend(c.env), c.kind);
}

TEST(TerminalColours, NearestOfEachDepth) {
  EXPECT_EQ(terminal_colour(0x004860, ColourDepth::Direct), 0x004860);
  EXPECT_EQ(terminal_colour(0xFFFFFF, ColourDepth::Palette256), 231);
  EXPECT_EQ(terminal_colour(0x000000, ColourDepth::Palette256), 16);
  EXPECT_EQ(terminal_colour(0x00007F, ColourDepth::Palette256), 18);  // cube 0, 0, 135
  EXPECT_EQ(terminal_colour(0x7F7F7F, ColourDepth::Palette256), 102);  // cube 135, 135, 135
  EXPECT_EQ(terminal_colour(0x767676, ColourDepth::Palette256), 243);  // grey 118
  EXPECT_EQ(terminal_colour(0xFFFFFF, ColourDepth::Sixteen), 15);
  EXPECT_EQ(terminal_colour(0xFF0000, ColourDepth::Sixteen), 9);
  EXPECT_EQ(terminal_colour(0x004860, ColourDepth::Sixteen), 0);
}

}  // namespace
}  // namespace vorn
