// Option words: the letter table, its ranges and case rules, and the order
// system file < user file < command line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "frame/link_trace_start.h"
#include "frame/settings.h"
#include "lib/hostile_files.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

// One row of the letter table: the words applied in order to a fresh Settings, the action the
// final word must answer, and an optional check of the resulting fields, null when only the action
// matters.
struct OptionCase {
  std::vector<std::string> words;
  OptionAction last_action;
  std::function<void(const Settings&)> check;
};

// Each case starts from a default-constructed Settings, so a check of a field the words never
// mention tests its default. The empty case shows com_port and baud_index start at -1 and udp_port
// at 7550.
TEST(Options, LetterTable) {
  // Codes matched by the -E and -e cases: -E4711 gives access_level 3 and -e123456 gives 7, while
  // -E1234 matches neither and leaves level 1.
  AccessCodes codes{4711, 123456};
  const OptionCase cases[] = {
      {{},
       OptionAction::None,
       [](const Settings& s) {
         EXPECT_EQ(s.com_port, -1);
         EXPECT_EQ(s.baud_index, -1);
         EXPECT_EQ(s.udp_port, 7550);
       }},
      {{"-c3", "-b96"},
       OptionAction::None,
       [](const Settings& s) {
         // The number after -b is the rate divided by 100 (-b1152 traces as 115200 below), looked
         // up in the baud table: 96 gives index 3 and 48 gives 2. Parity stays 0 when no word sets
         // it.
         EXPECT_EQ(s.com_port, 3);
         EXPECT_EQ(s.baud_index, 3);
         EXPECT_EQ(s.parity, 0);
       }},
      {{"-U"},
       OptionAction::None,
       [](const Settings& s) {
         // A bare -U switches to UDP by setting com_port to 0, keeps the default port and leaves
         // udp_system_port at 0.
         EXPECT_EQ(s.com_port, 0);
         EXPECT_EQ(s.udp_port, 7550);
         EXPECT_EQ(s.udp_system_port, 0);
       }},
      {{"-U7551"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.udp_port, 7551); }},
      {{"-U65535"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.udp_port, 65535); }},
      // A port beyond 16 bits keeps the port instead of wrapping (70000 was 4464).
      {{"-U70000"},
       OptionAction::None,
       [](const Settings& s) {
         // The rejected port leaves udp_port unchanged, yet com_port still turns 0: the switch to
         // UDP happens even when its number is refused.
         EXPECT_EQ(s.udp_port, 7550);
         EXPECT_EQ(s.com_port, 0);
       }},
      {{"-U-5"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.udp_port, 7550); }},
      {{"-U9"},
       OptionAction::None,
       [](const Settings& s) {
         // A value of 9 does not become the port: it sets udp_system_port to 1 and still switches
         // com_port to 0.
         EXPECT_EQ(s.udp_port, 7550);
         EXPECT_EQ(s.udp_system_port, 1);
         EXPECT_EQ(s.com_port, 0);
       }},
      {{"-b48"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.baud_index, 2); }},
      {{"-b50"}, OptionAction::BadBaud, [](const Settings& s) { EXPECT_EQ(s.baud_index, -1); }},
      {{"-B96"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.baud_index, -1); }},
      {{"-V"}, OptionAction::BadOption, [](const Settings& s) { EXPECT_EQ(s.verbose, 0); }},
      {{"-v"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.verbose, 1); }},
      {{"-h"}, OptionAction::Usage, nullptr},
      // Words main() takes before the console opens: accepted here, checked.
      {{"--frontend=terminal"}, OptionAction::None, nullptr},
      {{"--frontend=window"}, OptionAction::None, nullptr},
      {{"--frontend=tty"}, OptionAction::BadOption, nullptr},
      {{"--transcript=visit.txt"}, OptionAction::None, nullptr},
      {{"--transcript="}, OptionAction::BadOption, nullptr},
      {{"-Wrun.trace", "-L5"},
       OptionAction::None,
       [](const Settings& s) {
         // -W and -L each take the rest of their word: a file name and a size limit in MiB.
         EXPECT_EQ(s.trace_file, "run.trace");
         EXPECT_EQ(s.trace_limit_mib, 5);
       }},
      // A limit that is no positive number keeps the default.
      {{"-L0", "-Lx"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.trace_limit_mib, 0); }},
      {{"-X0,0"},
       OptionAction::None,
       [](const Settings& s) {
         // Zero is accepted for both coordinates.
         EXPECT_EQ(s.window_x, 0);
         EXPECT_EQ(s.window_y, 0);
       }},
      {{"-X5000,20"},
       OptionAction::None,
       [](const Settings& s) {
         // Each coordinate is judged on its own: an x of 5000 ends as 100 while the y of 20 is
         // taken.
         EXPECT_EQ(s.window_x, 100);
         EXPECT_EQ(s.window_y, 20);
       }},
      {{"-X500"},  // no y: y keeps its value
       OptionAction::None,
       [](const Settings& s) {
         // 21 is the start value of window_y in a fresh Settings.
         EXPECT_EQ(s.window_x, 500);
         EXPECT_EQ(s.window_y, 21);
       }},
      {{"-X300,40", "-X500,"},
       OptionAction::None,
       [](const Settings& s) {
         // The empty part after the comma is treated like a missing y, so the 40 from the earlier
         // word survives while x takes 500.
         EXPECT_EQ(s.window_x, 500);
         EXPECT_EQ(s.window_y, 40);
       }},
      {{"-Y40"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.scanner_port, -1); }},
      {{"-Y3"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.scanner_port, 3); }},
      {{"-c99"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, 1); }},
      {{"-c-1"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, -1); }},
      {{"-cx"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, -1); }},
      // Numbers beyond an int stay out of range instead of wrapping into it.
      {{"-c4294967299"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, 1); }},
      {{"-c-4294967293"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, 1); }},
      {{"-Y4294967299"},
       OptionAction::None,
       [](const Settings& s) { EXPECT_EQ(s.scanner_port, -1); }},
      {{"-b4294967392"},
       OptionAction::BadBaud,
       [](const Settings& s) { EXPECT_EQ(s.baud_index, -1); }},
      {{"-d4294967304"},
       OptionAction::None,
       [](const Settings& s) { EXPECT_NE(s.screen_size, 8); }},
      {{"-i20", "-i7"},
       OptionAction::None,
       [](const Settings& s) { EXPECT_EQ(s.aux_address_number, 7); }},
      {{"-oa", "-ow", "-zc"},
       OptionAction::None,
       [](const Settings& s) {
         // Words of the same letter set separate fields and do not reset one another.
         EXPECT_EQ(s.angle_unit, 0);
         EXPECT_EQ(s.white_graph, 1);
         EXPECT_EQ(s.log_format, 3);
       }},
      {{"-y3"},
       OptionAction::None,
       [](const Settings& s) {
         // One -y word sets two fields: the power supply port from its number and
         // power_supply_mode to 1.
         EXPECT_EQ(s.power_supply_port, 3);
         EXPECT_EQ(s.power_supply_mode, 1);
       }},
      {{"-7"},
       OptionAction::None,
       [](const Settings& s) {
         // A digit can serve as the option letter: -7 sets link_state_request to 7 and also turns
         // on production_mode and power_supply_mode.
         EXPECT_EQ(s.link_state_request, 7);
         EXPECT_EQ(s.production_mode, 1);
         EXPECT_EQ(s.power_supply_mode, 1);
       }},
      {{"-E4711"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.access_level, 3); }},
      {{"-e123456"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.access_level, 7); }},
      {{"-E1234"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.access_level, 1); }},
      {{"plain", "c3"}, OptionAction::None, [](const Settings& s) { EXPECT_EQ(s.com_port, -1); }},
      {{"-Ofoo.cfx", "-s1"}, OptionAction::None, nullptr},
      {{"-I127.0.0.1", "/Dunits"},
       OptionAction::None,
       [](const Settings& s) {
         // '/' is accepted as an option prefix just like '-', as the /D word shows.
         EXPECT_EQ(s.unit_address_text, "127.0.0.1");
         EXPECT_EQ(s.unit_dir, "units");
       }},
      {{"-I" + std::string(60, '1')},
       OptionAction::None,
       [](const Settings& s) { EXPECT_EQ(s.unit_address_text.size(), kAddressTextCap); }},
  };
  // SCOPED_TRACE names the case by its first word, so a failed check points at the row it came
  // from.
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.words.empty() ? std::string("(none)") : c.words.front());
    Settings s;
    OptionAction last = OptionAction::None;
    // Only the last word's action is kept, so an earlier word may answer BadBaud or BadOption
    // without failing the row.
    for (const std::string& w : c.words) last = apply_option(s, codes, w);
    EXPECT_EQ(last, c.last_action);
    // Rows with a null check test only the returned action.
    if (c.check) c.check(s);
  }
}

// With codes left at their defaults, even an odd code such as -1 grants nothing beyond level 1.
TEST(Options, UnknownAccessCodesGrantNothing) {
  Settings s;
  apply_option(s, AccessCodes{}, "-E-1");
  EXPECT_EQ(s.access_level, 1);
}

// The value after -E or /e is replaced by four stars whatever its length, so the shown word never
// gives away the code's digits; other words pass unchanged.
TEST(Options, ShownWordsHideAccessCodes) {
  EXPECT_EQ(shown_option_word("-E4711"), "-E****");
  EXPECT_EQ(shown_option_word("/e123456"), "/e****");
  EXPECT_EQ(shown_option_word("-c3"), "-c3");
}

// A per-process temporary directory is both VORN_SHARE, holding tools/vorn, and the working
// directory, so the system file and the user file vorn.cfx are found there.
class SettingsFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps concurrently running test binaries from sharing a directory.
    dir_ = fs::temp_directory_path() / ("vorn_opts_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "tools" / "vorn");
    setenv("VORN_SHARE", dir_.c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // The old working directory is restored before the tree is removed, so the process is not left
    // inside a deleted directory.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    unsetenv("VORN_SHARE");
  }
  void write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }
  fs::path dir_, old_cwd_;
};

// Only the first line of each file counts (-c9 and -c7 never appear), and words come in the order
// system file, user file, command line. Applied in that order, com_port ends 5 because the user
// file overrides the system file's 4. baud_index ends 3 because the command line's -b96 overrides
// -b48, and -v from the system file survives.
TEST_F(SettingsFiles, OrderAndFirstLineOnly) {
  write(dir_ / "tools/vorn/sys2vorn.cfx", "-c4 -b48 -v\n-c9\n");
  write(dir_ / "vorn.cfx", "-c5 -Dunits\n-c7\n");
  Settings s;
  std::vector<std::string> words = collect_option_words(s, {"-s2", "-b96"});
  std::vector<std::string> expected = {"-c4", "-b48", "-v", "-c5", "-Dunits", "-s2", "-b96"};
  EXPECT_EQ(words, expected);
  for (const std::string& w : words) apply_option(s, AccessCodes{}, w);
  EXPECT_EQ(s.com_port, 5);
  EXPECT_EQ(s.baud_index, 3);
  EXPECT_EQ(s.verbose, 1);
}

// -O reads the named file instead of vorn.cfx, so -c5 is absent. It records the name in
// settings_file during collection, and the -O word itself still follows the file's words.
TEST_F(SettingsFiles, UserFileNamedByO) {
  write(dir_ / "mine.cfx", "-c12\n");
  write(dir_ / "vorn.cfx", "-c5\n");
  Settings s;
  std::vector<std::string> words = collect_option_words(s, {"-Omine.cfx"});
  EXPECT_EQ(s.settings_file, "mine.cfx");
  std::vector<std::string> expected = {"-c12", "-Omine.cfx"};
  EXPECT_EQ(words, expected);
}

// With no files present, only command-line words are returned, cut to 32 of the 40 given; no words
// at all give an empty list.
TEST_F(SettingsFiles, MissingFilesAndWordLimit) {
  Settings s;
  std::vector<std::string> args(40, "-v");
  EXPECT_EQ(collect_option_words(s, args).size(), 32u);
  EXPECT_TRUE(collect_option_words(s, {}).empty());
}

// Lines beginning with '#' are skipped; each other line pairs a code name with its number.
TEST_F(SettingsFiles, AccessCodesFromSiteFile) {
  write(dir_ / "tools/vorn/access.cfx", "# site codes\nservice 4711\nproduction 123456\n");
  AccessCodes codes = load_access_codes((dir_ / "tools/vorn/access.cfx").string());
  EXPECT_EQ(codes.service, 4711);
  EXPECT_EQ(codes.production, 123456);
}

// Settings and access files are read to a bound: a line without end (as
// /dev/zero named by -O would be) gives its first 255 characters and is read
// no further; the rest of an over-long access line is never read as a code.
TEST_F(SettingsFiles, EndlessOrOverlongLinesAreReadToTheirBound) {
  {
    vorn::testing::EndlessLine endless(dir_ / "endless.cfx");
    Settings s;
    const std::string option = "-O" + endless.path().string();
    const std::vector<std::string> expected = {std::string(kSettingsLineCap, 'x'), option};
    EXPECT_EQ(collect_option_words(s, {option}), expected);
    // taken() waits for the feeder thread, so it reports only after the reader closed the pipe. A
    // count below kBounded shows the line was not read through.
    EXPECT_LT(endless.taken(), vorn::testing::EndlessLine::kBounded);
  }
  {
    vorn::testing::EndlessLine endless(dir_ / "tools/vorn/access.cfx");
    // An endless access line yields no service code, leaving it at -1.
    EXPECT_EQ(load_access_codes(endless.path().string()).service, -1);
    EXPECT_LT(endless.taken(), vorn::testing::EndlessLine::kBounded);
  }
  // The comment line is exactly kSettingsLineCap characters before "service 1", so the cap falls
  // right where the code would begin. That text must not be taken as a code, while the next line,
  // ending in a carriage return and line feed, must still give its number.
  const std::string comment = "#" + std::string(kSettingsLineCap - 1, ' ') + "service 1\n";
  write(dir_ / "tools/vorn/access.cfx", comment + "production 123456\r\n");
  const AccessCodes codes = load_access_codes((dir_ / "tools/vorn/access.cfx").string());
  EXPECT_EQ(codes.service, -1);
  EXPECT_EQ(codes.production, 123456);
}

// trace_link_text describes the link the options select. With no words it reports "asked". -c2
// alone shows serial falls back to 38400 baud. A bare -U uses the default port and a default
// address when no -I is given.
TEST(Options, TraceHeaderNamesTheLinkTheOptionsChose) {
  AccessCodes codes{4711, 123456};
  const struct {
    std::vector<std::string> words;
    const char* link;
  } cases[] = {
      {{}, "asked"},
      {{"-c3", "-b1152"}, "serial COM3 115200"},
      {{"-c2"}, "serial COM2 38400"},
      {{"-U9", "-U7551", "-I127.0.0.5"}, "udp 127.0.0.5:7551"},
      {{"-U"}, "udp 192.168.1.20:7550"},
  };
  // Each case gets a fresh Settings, so no word carries over from an earlier case.
  for (const auto& c : cases) {
    Settings s;
    for (const std::string& w : c.words) apply_option(s, codes, w);
    EXPECT_EQ(trace_link_text(s), c.link);
  }
}

// A rate outside the baud table, such as 50, gives -1. Packing width and height as w * 1000 + h
// compares both in one assertion, and each call overwrites both outputs.
TEST(Options, BaudLookupAndScreenSizes) {
  EXPECT_EQ(baud_index_of(48), 2);
  EXPECT_EQ(baud_index_of(9216), 10);
  EXPECT_EQ(baud_index_of(50), -1);
  int w = 0, h = 0;
  screen_pixels(8, w, h);
  EXPECT_EQ(w * 1000 + h, 800 * 1000 + 600);
  screen_pixels(2, w, h);
  EXPECT_EQ(w * 1000 + h, 640 * 1000 + 480);
  screen_pixels(16, w, h);
  EXPECT_EQ(w * 1000 + h, 1600 * 1000 + 1200);
}

// The front end and the transcript from the command line: the last word of
// a kind counts; other words are passed over.
TEST(Options, LaunchWordsOfTheCommandLine) {
  // Only --frontend= and --transcript= words are read, each later one replacing the earlier. -U9
  // and -v are passed over.
  const LaunchOptions launch = launch_options(
      {"-U9", "--frontend=window", "--transcript=a.txt", "--frontend=terminal", "-v"});
  EXPECT_EQ(launch.frontend, "terminal");
  EXPECT_EQ(launch.transcript, "a.txt");
  // Without a --frontend word the front end is left empty.
  EXPECT_EQ(launch_options({"-U9"}).frontend, "");
}

}  // namespace
}  // namespace vorn
