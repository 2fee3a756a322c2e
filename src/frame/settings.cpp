// Option words and the settings record (see settings.h).
#include "frame/settings.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "console/file_helpers.h"
#include "platform/viewport.h"
#include "session/paths.h"

namespace vorn {

namespace {

// The system settings files selected by -s1..-s4.
constexpr const char* kSystemSettingsPaths[4] = {
    "P:\\tools\\vorn\\sys1vorn.cfx", "P:\\tools\\vorn\\sys2vorn.cfx",
    "P:\\tools\\vorn\\sys3vorn.cfx", "P:\\tools\\vorn\\sys4vorn.cfx"};

// Window position limits of -X.
constexpr int kMaxWindowX = 3000;
// -X accepts y within 1..1000; values outside the ranges become kFallbackWindowPos.
constexpr int kMaxWindowY = 1000;
constexpr int kFallbackWindowPos = 100;

// The ranges checked by opt_scanner (1..16), opt_power_port (1..15), opt_com (-1..39) and opt_aux
// (1..19).
constexpr int kMaxScannerPort = 16;
constexpr int kMaxPowerSupplyPort = 15;
constexpr int kMaxComPort = 39;
constexpr int kMaxAuxAddress = 19;

// The column where the help lines of the long words start their meaning.
constexpr size_t kHelpColumn = 16;

// The access file holds two codes and a few comments; reading stops here,
// whatever else the file holds.
constexpr int kAccessLinesMax = 256;

// -J replaces the unit address text with this address.
const char* const kAltUnitAddress = "192.168.1.19";

// The first line of a file, at most kSettingsLineCap characters (the rest is
// never read); false when the file cannot be read.
bool read_first_line(const std::string& path, std::string& line) {
  // The path goes through site_path before opening, unlike the path given to load_access_codes.
  std::ifstream in(site_path(path), std::ios::binary);
  if (!in) return false;
  line = settings_first_line(in);
  return true;
}

// Text that has already reached kOptionTextCap stays unchanged; otherwise only what still fits is
// appended. With a cap of 10 and 8 characters held, "abcd" adds "ab".
void append_capped(std::string& text, const std::string& more) {
  if (text.size() >= kOptionTextCap) return;
  text += more.substr(0, kOptionTextCap - text.size());
}

// Reads a leading decimal integer (optional sign); false when no digit. A
// number beyond an int is held at the nearest int limit: it then stays
// outside every range the options check instead of wrapping into one.
bool read_number(const std::string& value, int& out) {
  const char* p = value.c_str();
  char* end = nullptr;
  // strtol skips leading blanks and stops at the first non-digit: "500,300" reads 500. "x" reads
  // no digit, so the function answers false and out keeps its value.
  const long n = std::strtol(p, &end, 10);
  if (end == p) return false;
  // On a 64-bit long, "99999999999" becomes INT_MAX.
  out = static_cast<int>(std::clamp<long>(n, INT_MIN, INT_MAX));
  return true;
}

// A value without digits leaves the field as it was.
void set_number(int& field, const std::string& value) { read_number(value, field); }

}  // namespace

// Only a trailing '\n' is removed; a '\r' before it stays in the line.
std::string settings_first_line(std::istream& in) {
  std::string line;
  read_text_line(in, line, kSettingsLineCap);
  if (!line.empty() && line.back() == '\n') line.pop_back();
  return line;
}

std::string cut_text(const std::string& text, size_t cap) {
  return text.size() > cap ? text.substr(0, cap) : text;
}

// Looks up a rate in hundreds of bit/s; a rate missing from the table gives -1.
int baud_index_of(int hundreds) {
  for (int i = 0; i < kBaudCount; ++i)
    if (kBaudTable[i].hundreds == hundreds) return i;
  return -1;
}

// Codes 8, 10, 12 and 16 select their sizes; any other code keeps kDefaultWidth by kDefaultHeight.
void screen_pixels(int screen_size, int& width, int& height) {
  struct Size {
    int code, width, height;
  };
  static constexpr Size kSizes[] = {
      {8, 800, 600}, {10, 1024, 768}, {12, 1280, 960}, {16, 1600, 1200}};
  width = kDefaultWidth;
  height = kDefaultHeight;
  for (const Size& s : kSizes) {
    if (s.code != screen_size) continue;
    width = s.width;
    height = s.height;
  }
}

// "-e1234" is shown as "-e****" and "/E77" as "/E****". A word shorter than two characters, or
// with another letter, is shown unchanged.
std::string shown_option_word(const std::string& word) {
  bool access_word =
      word.size() >= 2 && (word[0] == '-' || word[0] == '/') && (word[1] == 'E' || word[1] == 'e');
  return access_word ? word.substr(0, 2) + "****" : word;
}

// A line longer than kSettingsLineCap is no "service" or "production" line:
// its pieces are passed over, and the file is read no further than
// kAccessLinesMax pieces.
AccessCodes load_access_codes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return load_access_codes(in);
}

AccessCodes load_access_codes(std::istream& in) {
  AccessCodes codes;
  std::string line;
  bool continued = false;  // the piece read is the rest of a longer line
  // Every piece read counts toward the 256, including the pieces of a cut line.
  for (int n = 0; n < kAccessLinesMax && read_text_line(in, line, kSettingsLineCap); ++n) {
    const bool skip = continued;
    // The first piece of an over-long line sets continued and is skipped; each later piece is
    // skipped because of skip. The last piece clears continued, so the next line is read normally.
    continued = line_cut(in, line);
    if (skip || continued) continue;
    std::istringstream words(line);
    std::string key;
    long value = -1;
    // A line needs a word and an integer, and a word starting with '#' is a comment. When a key
    // appears more than once, the last line wins.
    if (!(words >> key >> value) || key[0] == '#') continue;
    if (key == "service") codes.service = value;
    if (key == "production") codes.production = value;
  }
  return codes;
}

std::vector<std::string> collect_option_words(Settings& s, const std::vector<std::string>& args) {
  // Any argument containing "-s1".."-s4" anywhere counts, and the last match wins. For example,
  // "-s3" gives index 2 and sys3vorn.cfx.
  int system_file = -1;
  for (const std::string& arg : args)
    for (int i = 0; i < 4; ++i)
      if (arg.find("-s" + std::to_string(i + 1)) != std::string::npos) system_file = i;

  std::string text;
  std::string line;
  if (system_file >= 0) {
    s.system_settings_file = kSystemSettingsPaths[system_file];
    // The system file's first line comes first, followed by a space so its last word stays apart
    // from the settings file's first.
    if (read_first_line(s.system_settings_file, line)) append_capped(text, line + " ");
  }
  for (const std::string& arg : args) {
    // Every argument containing "-O" sets the settings file to the argument without its first two
    // characters, cut to kFileNameCap; the last such argument wins.
    size_t at = arg.find("-O");
    if (at != std::string::npos && arg.size() >= 2)
      s.settings_file = cut_text(arg.substr(2), kFileNameCap);
  }
  // The words end up in this order: the system file's, then the settings file's, then the command
  // line.
  if (read_first_line(s.settings_file, line)) append_capped(text, line);
  return option_words(text, args);
}

std::vector<std::string> option_words(const std::string& text,
                                      const std::vector<std::string>& args) {
  std::vector<std::string> words;
  std::istringstream split(text);
  std::string word;
  while (split >> word && words.size() < kMaxOptionWords) words.push_back(word);
  for (const std::string& arg : args) {
    if (words.size() >= kMaxOptionWords) break;
    words.push_back(arg);
  }
  return words;
}

namespace {

struct OptionContext {
  Settings& s;
  const AccessCodes& codes;
  const std::string& value;
  // Holds the option's letter; long options pass '-'.
  char letter;
};

using OptionHandler = OptionAction (*)(OptionContext&);

OptionAction opt_baud(OptionContext& c) {
  int n = 0;
  // -B and -b both check the rate, given in hundreds (for example -b96), but only -b stores it; an
  // unknown rate gives BadBaud with either letter.
  int index = read_number(c.value, n) ? baud_index_of(n) : -1;
  if (index < 0) return OptionAction::BadBaud;
  if (c.letter == 'b') c.s.baud_index = index;
  return OptionAction::None;
}

OptionAction opt_access(OptionContext& c) {
  int n = 0;
  if (!read_number(c.value, n)) return OptionAction::None;
  // A code of -1 (not in the access file) never matches. The production code is checked second, so
  // when both codes equal the number the level becomes 7.
  if (c.codes.service >= 0 && n == c.codes.service) c.s.access_level = 3;
  if (c.codes.production >= 0 && n == c.codes.production) c.s.access_level = 7;
  return OptionAction::None;
}

// A UDP port is a 16-bit number; a value outside 0..65535 keeps the port.
constexpr int kUdpPortMax = 65535;

OptionAction opt_udp(OptionContext& c) {
  int n = 0;
  // -u9 sets udp_system_port instead of a port number. -u alone, or a value outside 0..65535,
  // keeps the port. Every form sets com_port 0, which selects UDP.
  if (read_number(c.value, n) && n >= 0 && n <= kUdpPortMax) {
    if (n == 9)
      c.s.udp_system_port = 1;
    else
      c.s.udp_port = n;
  }
  c.s.com_port = 0;
  return OptionAction::None;
}

// "x,y": a part without digits leaves its field as it was (-X500 keeps y).
OptionAction opt_window(OptionContext& c) {
  // Without digits for x nothing changes. An x of 0 returns before the range checks, so y then
  // stays unchecked. For example, -X5000,50 gives x 100 and y 50.
  if (!read_number(c.value, c.s.window_x)) return OptionAction::None;
  const size_t comma = c.value.find(',');
  if (comma != std::string::npos) read_number(c.value.substr(comma + 1), c.s.window_y);
  const int x = c.s.window_x, y = c.s.window_y;
  if (x == 0) return OptionAction::None;
  if (x < 1 || x > kMaxWindowX) c.s.window_x = kFallbackWindowPos;
  if (y < 1 || y > kMaxWindowY) c.s.window_y = kFallbackWindowPos;
  return OptionAction::None;
}

OptionAction opt_scanner(OptionContext& c) {
  set_number(c.s.scanner_port, c.value);
  // A value without digits keeps the previous port, and that port is range-checked too.
  if (c.s.scanner_port < 1 || c.s.scanner_port > kMaxScannerPort) c.s.scanner_port = -1;
  return OptionAction::None;
}

OptionAction opt_com(OptionContext& c) {
  set_number(c.s.com_port, c.value);
  // Out of range becomes port 1: -c40 gives COM1.
  if (c.s.com_port < -1 || c.s.com_port > kMaxComPort) c.s.com_port = 1;
  return OptionAction::None;
}

OptionAction opt_aux(OptionContext& c) {
  int n = 0;
  // Outside 1..19 the option is ignored, so -i0 keeps the previous number even though the menu
  // prompt allows 0.
  if (read_number(c.value, n) && n >= 1 && n <= kMaxAuxAddress) c.s.aux_address_number = n;
  return OptionAction::None;
}

OptionAction opt_o(OptionContext& c) {
  // Only the first character of the value counts; unknown characters are ignored.
  switch (c.value.empty() ? 0 : c.value[0]) {
    case 'b':
      c.s.backup_check = 1;
      break;
    case 'm':
      c.s.test_mode = 1;
      break;
    case 's':
      c.s.stim_input = 1;
      break;
    case 'a':
      c.s.angle_unit = 0;
      break;
    case 'g':
    case 'w':
      c.s.white_graph = 1;
      break;
    case 'p':
      c.s.copy_tool_mode = 1;
      break;
    default:
      break;
  }
  return OptionAction::None;
}

OptionAction opt_restart(OptionContext& c) {
  if (c.value.empty()) return OptionAction::None;
  // Only values starting with '2' or '4' change the default; any other start keeps it.
  if (c.value[0] == '2') c.s.restart_default = 2;
  if (c.value[0] == '4') c.s.restart_default = 4;
  return OptionAction::None;
}

OptionAction opt_power_port(OptionContext& c) {
  int n = 0;
  if (!read_number(c.value, n)) return OptionAction::None;
  // The port is stored whatever its value; power supply mode is switched on only for ports 1..15.
  c.s.power_supply_port = n;
  if (n >= 1 && n <= kMaxPowerSupplyPort) c.s.power_supply_mode = 1;
  return OptionAction::None;
}

OptionAction opt_log(OptionContext& c) {
  if (c.value.empty()) return OptionAction::None;
  // The value "t..." selects format 2 and "c..." format 3; anything else keeps the format.
  if (c.value[0] == 't') c.s.log_format = 2;
  if (c.value[0] == 'c') c.s.log_format = 3;
  return OptionAction::None;
}

// Text options: which field, and its capacity.
struct TextOption {
  char letter;
  std::string Settings::*field;
  size_t cap;
};

// apply_option searches this table before kLetterOptions, so a letter listed here would hide the
// same letter there.
constexpr TextOption kTextOptions[] = {
    {'A', &Settings::panel_label, kDirCap},
    {'D', &Settings::unit_dir, kDirCap},
    {'F', &Settings::config_dir, kDirCap},
    {'I', &Settings::unit_address_text, kAddressTextCap},
    {'M', &Settings::program_file, kFileNameCap},
    {'N', &Settings::bdi_address, kBdiAddressCap},
    {'P', &Settings::record_dir, kDirCap},
    {'T', &Settings::hw_dir, kDirCap},
    {'W', &Settings::trace_file, kFileNameCap},
    {'g', &Settings::test_config_file, kFileNameCap},
    {'m', &Settings::monitor_file, kFileNameCap},
};

OptionAction opt_flag_full(OptionContext& c) { return c.s.full_screen = 1, OptionAction::None; }
OptionAction opt_flag_production(OptionContext& c) {
  return c.s.production_mode = 1, OptionAction::None;
}
// -7 sets the board-initialisation link request together with power supply mode and production
// mode.
OptionAction opt_flag_init(OptionContext& c) {
  c.s.link_state_request = kLinkBoardInit;
  c.s.power_supply_mode = 1;
  c.s.production_mode = 1;
  return OptionAction::None;
}
OptionAction opt_flag_verbose(OptionContext& c) { return c.s.verbose = 1, OptionAction::None; }
OptionAction opt_alt_address(OptionContext& c) {
  c.s.unit_address_text = kAltUnitAddress;
  return OptionAction::None;
}
OptionAction opt_usage(OptionContext&) { return OptionAction::Usage; }
OptionAction opt_ignored(OptionContext&) { return OptionAction::None; }
OptionAction opt_screen(OptionContext& c) {
  return set_number(c.s.screen_size, c.value), OptionAction::None;
}
// -L<MiB>: a positive size; anything else keeps the default.
OptionAction opt_trace_limit(OptionContext& c) {
  int n = 0;
  if (read_number(c.value, n) && n > 0) c.s.trace_limit_mib = n;
  return OptionAction::None;
}
OptionAction opt_power_model(OptionContext& c) {
  return set_number(c.s.power_supply_model, c.value), OptionAction::None;
}

OptionAction opt_scale(OptionContext& c) {
  int n = 0;
  // A scale outside 1..kMaxScale, or one without digits, keeps the current scale.
  if (read_number(c.value, n) && n >= 1 && n <= kMaxScale) c.s.scale = n;
  return OptionAction::None;
}
OptionAction opt_help(OptionContext&) { return OptionAction::PrintHelp; }
OptionAction opt_version(OptionContext&) { return OptionAction::PrintVersion; }

struct LetterOption {
  char letter;
  OptionHandler handler;
};

// Words of more than one letter: "--<name>" or "--<name>=<value>". `value`
// names the value in the help text; empty for a word without one.
struct LongOption {
  const char* name;
  OptionHandler handler;
  const char* value;
  const char* meaning;
};

constexpr LongOption kLongOptions[] = {
    {"help", opt_help, "", "print this help and end"},
    {"version", opt_version, "", "print the version and end"},
    {"scale", opt_scale, "n", "window factor: every console pixel as n x n (1..16)"},
};

constexpr const char* kLongPrefix = "--";

// The long option a word names, or nullptr; `value` gets what follows '='.
const LongOption* find_long_option(const std::string& word, std::string& value) {
  // "--scale=3" gives the name "scale" and the value "3"; "--help" gives "help" and an empty
  // value. An unknown name answers nullptr even though the value was already set.
  if (word.compare(0, 2, kLongPrefix) != 0) return nullptr;
  const size_t equals = word.find('=');
  const std::string name = word.substr(2, equals == std::string::npos ? equals : equals - 2);
  value = equals == std::string::npos ? std::string() : word.substr(equals + 1);
  for (const LongOption& o : kLongOptions)
    if (name == o.name) return &o;
  return nullptr;
}

// The table is searched in order, and the first entry with the letter handles the word.
constexpr LetterOption kLetterOptions[] = {
    {'5', opt_flag_full},  {'7', opt_flag_init},   {'9', opt_flag_production},
    {'?', opt_usage},      {'H', opt_usage},       {'h', opt_usage},
    {'B', opt_baud},       {'b', opt_baud},        {'E', opt_access},
    {'e', opt_access},     {'J', opt_alt_address}, {'L', opt_trace_limit}, {'O', opt_ignored},
    {'U', opt_udp},        {'u', opt_udp},         {'X', opt_window},
    {'Y', opt_scanner},    {'c', opt_com},         {'d', opt_screen},
    {'i', opt_aux},        {'o', opt_o},           {'p', opt_power_model},
    {'r', opt_restart},    {'s', opt_ignored},     {'v', opt_flag_verbose},
    {'y', opt_power_port}, {'z', opt_log},
};

// Words main() takes before the console opens (the front end, the
// transcript); apply_option only checks them.
struct LaunchWord {
  const char* prefix;
  std::string LaunchOptions::*field;
};
constexpr LaunchWord kLaunchWords[] = {
    {"--frontend=", &LaunchOptions::frontend},
    {"--transcript=", &LaunchOptions::transcript},
};

}  // namespace

// Answers true whenever a prefix matches, and only then sets valid. An empty value is invalid, and
// so is a front end other than "window" or "terminal"; for example, "--frontend=tty" is stored but
// marked invalid.
bool launch_option(const std::string& word, LaunchOptions& options, bool& valid) {
  for (const LaunchWord& launch : kLaunchWords) {
    const size_t length = std::strlen(launch.prefix);
    if (word.compare(0, length, launch.prefix) != 0) continue;
    const std::string value = word.substr(length);
    options.*(launch.field) = value;
    valid = launch.field != &LaunchOptions::frontend || value == "window" || value == "terminal";
    valid = valid && !value.empty();
    return true;
  }
  return false;
}

LaunchOptions launch_options(const std::vector<std::string>& args) {
  LaunchOptions options;
  bool valid = true;
  // The launch options are collected without their validity, and a later word overrides an earlier
  // one.
  for (const std::string& word : args) launch_option(word, options, valid);
  return options;
}

OptionAction apply_option(Settings& s, const AccessCodes& codes, const std::string& word) {
  LaunchOptions launch;
  bool valid = true;
  // Launch words are only checked here: a valid one does nothing, an invalid one gives BadOption.
  if (launch_option(word, launch, valid))
    return valid ? OptionAction::None : OptionAction::BadOption;
  // Words not starting with '-' or '/' are ignored without error.
  if (word.empty() || (word[0] != '-' && word[0] != '/')) return OptionAction::None;
  std::string long_value;
  if (const LongOption* o = find_long_option(word, long_value)) {
    OptionContext context{s, codes, long_value, '-'};
    return o->handler(context);
  }
  // A lone "-" has the letter '\0', which matches no table and gives BadOption.
  char letter = word.size() > 1 ? word[1] : '\0';
  std::string value = word.size() > 2 ? word.substr(2) : std::string();
  for (const TextOption& t : kTextOptions) {
    if (t.letter != letter) continue;
    // The rest of the word after the letter, cut to the field's capacity, replaces the field; an
    // empty rest empties it.
    s.*(t.field) = cut_text(value, t.cap);
    return OptionAction::None;
  }
  OptionContext context{s, codes, value, letter};
  for (const LetterOption& o : kLetterOptions)
    if (o.letter == letter) return o.handler(context);
  return OptionAction::BadOption;
}

std::vector<std::string> accepted_option_words() {
  std::vector<std::string> words;
  for (const TextOption& t : kTextOptions) words.push_back(std::string("-") + t.letter);
  for (const LetterOption& o : kLetterOptions) words.push_back(std::string("-") + o.letter);
  for (const LongOption& o : kLongOptions) words.push_back(std::string(kLongPrefix) + o.name);
  for (const LaunchWord& launch : kLaunchWords) {
    const std::string word = launch.prefix;
    // The launch prefix loses its trailing '=', so the list holds "--frontend" and "--transcript".
    words.push_back(word.substr(0, word.size() - 1));
  }
  return words;
}

// Only long options are applied, to a throwaway Settings with no access codes, so the real
// settings are untouched. The first help or version word in argument order decides.
OptionAction information_request(const std::vector<std::string>& args) {
  Settings scratch;
  const AccessCodes none;
  for (const std::string& arg : args) {
    std::string value;
    if (!find_long_option(arg, value)) continue;
    const OptionAction action = apply_option(scratch, none, arg);
    if (action == OptionAction::PrintHelp || action == OptionAction::PrintVersion) return action;
  }
  return OptionAction::None;
}

std::string long_option_help() {
  std::string text;
  for (const LongOption& o : kLongOptions) {
    std::string word = std::string(kLongPrefix) + o.name;
    if (*o.value) word += std::string("=") + o.value;
    // The padding makes the meaning start at column 16 after the two leading spaces: "--help" (6
    // characters) gets 8 spaces and "--scale=n" gets 5. A word too long for that gets one space.
    const size_t pad = word.size() + 2 < kHelpColumn ? kHelpColumn - word.size() - 2 : 1;
    text += "  " + word + std::string(pad, ' ') + o.meaning + "\n";
  }
  return text;
}

}  // namespace vorn
