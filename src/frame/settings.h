// The options record of the run and the option words that fill it: the
// system settings file (-s1..-s4), the user settings file (-O) and the
// command line, in that order, later words winning. Also the baud table and
// the user-rights check.
//
// Text fields keep the capacities of the design: a longer value is cut.
#pragma once

#include <istream>
#include <string>
#include <vector>

#include "console/console.h"
#include "link/link_state.h"

#include "session/options.h"

namespace vorn {

// Field capacities (characters, without the terminating NUL of the design).
constexpr size_t kAddressTextCap = 23;  // unit_address_text: 24 with NUL
constexpr size_t kBdiAddressCap = 19;   // bdi_address: 20
constexpr size_t kDirCap = 79;  // unit_dir, config_dir, hw_dir, hw_path, record_dir, panel_label
constexpr size_t kFileNameCap = 127;  // program, monitor, test config, settings file
constexpr size_t kSystemSettingsCap = 79;

constexpr int kMaxOptionWords = 32;       // settings files and command line together
constexpr size_t kOptionTextCap = 512;    // text taken from the two settings files
constexpr size_t kSettingsLineCap = 255;  // first line of a settings file

constexpr int kDefaultBaudIndex = 5;  // 38400

// Right bits of require_access.
constexpr int kRightBasic = 1;
constexpr int kRightService = 2;
constexpr int kRightProduction = 4;

// The options record of the run; the part the layers below the frame read
// is its SessionOptions base.
struct Settings : SessionOptions {
  int com_port_given = 1;
  int baud_given = 1;
  int udp_system_port = 0;
  std::string bdi_address = "192.168.1.200";
  std::string hw_dir;
  std::string hw_path = "./";
  std::string record_dir = "P:\\info\\tavi";
  std::string monitor_file = "monhcc102.mot";
  std::string test_config_file = "mrgtest.cfg";
  int screen_size = 0;
  int full_screen = 0;
  int scale = 0;  // --scale: the window's factor; 0: VORN_SCALE or the screen's choice
  int window_x = -1, window_y = 21;
  int screen_style = 5;
  int white_graph = 0;
  int access_level = 1;
  int backup_check = 0;
  int test_mode = 0;
  int copy_tool_mode = 0;
  int power_supply_port = -1;
  int power_supply_mode = 0;
  int power_supply_model = 601;
  int scanner_port = -1;
  int restart_default = 0;
  std::string trace_file;  // -W: the link trace (else VORN_TRACE); empty: none
  int trace_limit_mib = 0;  // -L: the trace's size limit in MiB; 0: the default
  std::string settings_file = "vorn.cfx";
  std::string system_settings_file = "P:\\tools\\vorn\\sysvorn.cfx";

  // Set by option -7 for the program-wide link state.
  int link_state_request = kLinkNoContact;
};

// The two access codes of -E, read from the site settings file.
struct AccessCodes {
  long service = -1;     // four digits; -1: none known
  long production = -1;  // six digits
};

// Reads "service <n>" and "production <n>" lines of the site file.
AccessCodes load_access_codes(const std::string& path);
// The same on an open text.
AccessCodes load_access_codes(std::istream& in);

// The first line of a settings file's text, cut to kSettingsLineCap.
std::string settings_first_line(std::istream& in);

// What applying one word asks of the caller.
enum class OptionAction { None, Usage, BadOption, BadBaud, PrintHelp, PrintVersion };

// Collects the option words: system settings file (when -s1..-s4 is on the
// command line), user settings file, then the command line; at most 32.
std::vector<std::string> collect_option_words(Settings& s, const std::vector<std::string>& args);
// The words of the settings text, then the arguments, at most kMaxOptionWords.
std::vector<std::string> option_words(const std::string& text,
                                      const std::vector<std::string>& args);

// Words of the command line that act before the console opens: where it is
// shown ("--frontend=window" or "--frontend=terminal") and the session
// transcript's file ("--transcript=file"). Empty: not given.
struct LaunchOptions {
  std::string frontend;
  std::string transcript;
};
// True when the word is one of them (then taken into `options`); `valid` is
// false for a front end that is neither of the two.
bool launch_option(const std::string& word, LaunchOptions& options, bool& valid);
// The launch options of the arguments; the last word of a kind counts.
LaunchOptions launch_options(const std::vector<std::string>& args);

// Applies one word to the settings. Answers what the caller must show.
OptionAction apply_option(Settings& s, const AccessCodes& codes, const std::string& word);

// Every option word the program takes, as its manual lists them: "-c" for a
// letter, "--scale" for a long word (long words take "=<value>" when they
// take one), from the option tables themselves.
std::vector<std::string> accepted_option_words();

// The answer to --help or --version when a command-line word asks for it
// (the first such word wins); None otherwise. Those two words are answered
// on standard output before anything else happens.
OptionAction information_request(const std::vector<std::string>& args);

// One help line for each long word ("  --scale=n     meaning").
std::string long_option_help();

// Looks a rate (hundreds) up from row 0; -1 when it is not in the table.
int baud_index_of(int hundreds);

// Console pixel size for a screen_size code (640 x 480 for unknown codes).
void screen_pixels(int screen_size, int& width, int& height);

// The option word as shown to the user: -E words hide their access code.
std::string shown_option_word(const std::string& word);

// Cuts a text to a capacity.
std::string cut_text(const std::string& text, size_t cap);

}  // namespace vorn
