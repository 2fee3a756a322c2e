// The remote module panel: every 200 ms it takes the module's datagrams
// (status, load cells, free text), draws them, writes the log line of each
// ten-second mark while logging, and turns one key into one command
// sentence to the module.
//
// Kept true: only datagrams from the unit's address are read, and all that
// wait are taken on each tick (a bounded number, against a flood); text from
// the module is shown as data, cut to the screen; the state and flags never
// exceed their sizes; a status report that does not read up to its fifth
// real changes nothing; the log file is written in place, a line at a time,
// each line handed to the system as it is written.
#include "service/remote_module.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <vector>

#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "platform/udp_socket.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "service/service_screen.h"

namespace vorn {

namespace {

using namespace cat;

constexpr int kTickMs = 200;
constexpr int kEmptyPollsReported = 100;  // 20 seconds of ticks without a datagram
constexpr int kSleepingRedraw = 20;       // sleeping reports before the panel is redrawn
// Datagrams one tick takes at most: far more than the module sends in 200 ms.
constexpr int kDatagramsPerTick = 256;
constexpr int kLogEverySeconds = 10;
constexpr long kSnoozeMaxS = 86400;
constexpr int kSnoozeMode = 2;  // the operation mode in which the module obeys a snooze
constexpr int kScreenTextMax = 79;  // module text shown on one row without wrapping
constexpr int kLastColumn = 79;     // a field is blanked up to here before it is written

// Work-area rows and columns.
constexpr int kCmdRow1 = 1, kCmdRow2 = 2, kStateRow = 3, kStateCol = 20;
constexpr int kSwitchFirstRow = 5, kValueFirstRow = 11, kPowerRow = 15, kModeRow = 16;
constexpr int kCellsRow = 17, kText20Row = 19, kOtherRow = 20, kNoMessageRow = 21;
constexpr int kCursorRow = 22, kActionRow = 24;
// Header notes.
constexpr int kTitleCol = 4, kNoteCol = 20, kHeaderRow = 8;

constexpr uint32_t kLedFg = 0xFFFFFF, kLedBg = 0x80FF80;  // white on light green

constexpr const char kCommandLine1[] =
    "cmd: Active, Stop, Mru, L_c, Interval, Debug, Znooze, Battery-charge";
constexpr const char kCommandLine2[] =
    "0, 1(ETH_ON), 2(MBR_ON), 3, 5:templim(0.5), 6templim(30.5), Q, cL, cS, ";
constexpr const char kLogHeaderFormat[] =
    "UTC time, LED MBR ETH MRU L_C CHG ALR ,state ,   lader ,til batt,   VoltB,   TempB,  %% "
    "CapB,   L_C_0,   L_C_1,   L_C_2 \n";
constexpr const char kLogLineFormat[] =
    "%02d:%02d:%02d, %s,%s, %8.3f,%8.3f,%8.3f,%8.3f,%8.3f,%8.3f,%8.3f,%8.3f\n";
constexpr const char kLogNameFormat[] = "remolog_%4d%02d%02d_%02d%02d%02d.txt";

// Keys that send one of the module commands of the catalogue, by its index.
struct KeyCommand {
  int key;
  int command;
};
constexpr KeyCommand kKeyCommands[] = {
    {'a', 0},   {'s', 1},   {'m', 4},   {'M', 5},   {'n', 6},   {'N', 7},   {'l', 8},
    {'L', 9},   {'i', 10},  {'I', 11},  {'0', 12},  {'1', 13},  {'2', 14},  {'3', 15},
    {'d', 16},  {'D', 17},  {'5', 18},  {'6', 19},  {'7', 20},  {'c', 21},
};
constexpr int kChargeCommand = 2, kForceChargeCommand = 3;

struct Switch {
  const char* flag;
  const char* on;
  const char* off;
};
constexpr Switch kSwitches[] = {
    {"MBR", "MBR  ON ", "MBR  OFF"}, {"ETH", "ETH  ON ", "ETH  OFF"},
    {"MRU", "MRU  ON ", "MRU  OFF"}, {"SPT", "NAV  ON ", "NAV  OFF"},
    {"LOC", "L_C  ON ", "L_C  OFF"},
};

bool has_flag(const std::string& flags, const char* flag) {
  return flags.find(flag) != std::string::npos;
}

// The text of the module's state, shown at column 20 of row 3; null for none.
const char* state_text(const ModuleStatus& v) {
  if (v.state == "SLEEP1") {
    if (has_flag(v.flags, "CHG")) return "CHARGING                ";
    if (has_flag(v.flags, "HEA")) return "HEATING                  ";
    return "Sleep - wait 480 sec                 ";
  }
  if (v.state == "SLEEP2") return "Wait for MBR active            ";
  if (v.state == "SLEEP3") return "Wait for Ethernet switch       ";
  if (v.state == "SLEEP4") return "Wait for user command          ";
  if (v.state == "SYSON") return "System active                  ";
  return nullptr;
}

// The fields of a sentence after its prefix: up to a zero byte, a "*" or the
// line end, split at commas, read in order as sscanf would read them.
class FieldReader {
 public:
  explicit FieldReader(std::string_view text) {
    const size_t end = text.find_first_of(std::string_view("\0*\r\n", 4));
    if (end != std::string_view::npos) text = text.substr(0, end);
    rest_ = text;
  }
  bool text(size_t max, std::string& out) {
    std::optional<std::string> f = next();
    if (!f) return false;
    const size_t first = f->find_first_not_of(' ');
    const size_t last = f->find_last_not_of(' ');
    if (first == std::string::npos) return stop();
    out = f->substr(first, std::min(last - first + 1, max));
    return taken();
  }
  bool integer(int& out) {
    std::optional<std::string> f = next();
    if (!f) return false;
    char* end = nullptr;
    const long v = std::strtol(f->c_str(), &end, 10);
    if (end == f->c_str()) return stop();
    out = static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
    return taken_up_to(*f, end);
  }
  bool real(double& out) {
    std::optional<std::string> f = next();
    if (!f) return false;
    char* end = nullptr;
    const double v = std::strtod(f->c_str(), &end);
    if (end == f->c_str()) return stop();
    out = v;
    return taken_up_to(*f, end);
  }
  int count() const { return count_; }

 private:
  std::optional<std::string> next() {
    if (stopped_ || !rest_) return std::nullopt;
    const size_t comma = rest_->find(',');
    std::string field(rest_->substr(0, comma));
    if (comma == std::string_view::npos) {
      rest_.reset();
    } else {
      rest_ = rest_->substr(comma + 1);
    }
    return field;
  }
  bool stop() {
    stopped_ = true;
    return false;
  }
  bool taken() {
    ++count_;
    return true;
  }
  // A number followed by more than blanks in its field is read, but nothing after it.
  bool taken_up_to(const std::string& field, const char* end) {
    const size_t used = static_cast<size_t>(end - field.c_str());
    if (field.find_first_not_of(' ', used) != std::string::npos) stopped_ = true;
    return taken();
  }

  std::optional<std::string_view> rest_;
  int count_ = 0;
  bool stopped_ = false;
};

class ModulePanel {
 public:
  explicit ModulePanel(UnitSession& s) : s_(s), con_(s.con) {}
  void run();

 private:
  void draw_start();
  void draw_commands();
  void take_datagrams();
  void take(std::string_view line);
  void take_status(const ModuleStatus& report);
  void draw_status();
  void show_text(int row, std::string_view text);
  void field(int col, int row, const char* text);
  void log_tick();
  void start_log();
  void stop_log();
  bool on_key(int key);  // false: leave the panel
  bool snooze();
  void send(int command);

  UnitSession& s_;
  Console& con_;
  ModuleStatus v_;
  std::array<double, 3> cells_{};
  int empty_polls_ = 0;
  int sleeping_ = 0;
  bool shown_ = true;
  bool logging_ = false;
  AppendLog log_;
  int64_t last_second_ = -1;
};

// A field of the panel that texts of different lengths share: blanked to
// the end of the row first, so a shorter text leaves nothing of a longer one.
void ModulePanel::field(int col, int row, const char* text) {
  console_blank(con_, col, row, kLastColumn);
  console_print_at(con_, col, row, "%s", text);
}

void ModulePanel::draw_commands() {
  console_print_at(con_, 1, kCmdRow1, "%s", kCommandLine1);
  console_print_at(con_, 1, kCmdRow2, "%s", kCommandLine2);
}

void ModulePanel::draw_start() {
  service_header_note(con_, kTitleCol, kHeaderRow, "DeRu info  ");
  console_clear(con_);
}

void ModulePanel::run() {
  draw_start();
  draw_commands();
  last_second_ = s_.clock->calendar_seconds();
  for (;;) {
    take_datagrams();
    log_tick();
    if (key_poll(con_)) {
      const int key = key_wait(con_);
      if (!on_key(key)) break;
    }
    pause_ms(*s_.link, kTickMs);
  }
  stop_log();
  console_goto(con_, 1, kCmdRow1);
  console_clear_line(con_);
}

void ModulePanel::take_datagrams() {
  UdpLayer& udp = s_.link->udp;
  const UdpEndpoint& ep = udp.endpoints[kUdpLinkEndpoint];
  uint8_t buffer[kUdpDatagramMax];
  bool any = false;
  for (int i = 0; i < kDatagramsPerTick; ++i) {
    const int n = udp_receive(udp, kUdpLinkEndpoint, buffer, sizeof buffer);
    if (n < 0) break;
    if (n == 0 || ep.last_sender.address != ep.destination.address) continue;
    any = true;
    take(std::string_view(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n)));
  }
  if (any) {
    empty_polls_ = 0;
  } else if (++empty_polls_ >= kEmptyPollsReported) {
    console_print_at(con_, 1, kNoMessageRow, "No message from Unit");
    empty_polls_ = 0;
  }
}

void ModulePanel::take(std::string_view line) {
  const auto starts = [&line](const char* prefix) { return line.rfind(prefix, 0) == 0; };
  if (starts(kPrefixRemoteStatus31)) {
    ModuleStatus report = v_;
    if (parse_module_status(line.substr(sizeof kPrefixRemoteStatus31 - 1), report) >=
        kModuleStatusValid)
      take_status(report);
  } else if (starts(kPrefixRemoteStatus30)) {
    std::array<double, 3> cells = cells_;
    if (parse_load_cells(line.substr(sizeof kPrefixRemoteStatus30 - 1), cells) == 4) {
      cells_ = cells;
      console_print_at(con_, 1, kCellsRow, "Load Cells : %8.3f   %8.3f   %8.3f ", cells_[0],
                       cells_[1], cells_[2]);
    }
  } else {
    show_text(starts(kPrefixRemoteStatus20) ? kText20Row : kOtherRow, line);
  }
}

void ModulePanel::show_text(int row, std::string_view text) {
  const size_t end = text.find_first_of(std::string_view("\0\r\n", 3));
  std::string shown(text.substr(0, std::min<size_t>(end, kScreenTextMax)));
  shown.resize(kScreenTextMax, ' ');
  console_goto(con_, 1, row);
  console_puts_data(con_, shown);
}

void ModulePanel::take_status(const ModuleStatus& report) {
  if (report.active == 0) {
    if (++sleeping_ == kSleepingRedraw) {
      draw_start();
      shown_ = false;
    }
  } else {
    sleeping_ = 0;
    if (!shown_) {
      console_clear(con_);
      draw_commands();
      shown_ = true;
    }
  }
  v_ = report;
  draw_status();
}

void ModulePanel::draw_status() {
  console_print_at(con_, 1, kStateRow, "%6d   ", v_.counter);
  const uint32_t fg = con_.fg, bg = con_.bg;
  if (has_flag(v_.flags, "LED")) console_colours(con_, kLedFg, kLedBg);
  console_print(con_, "      ");
  console_colours(con_, fg, bg);
  if (const char* text = state_text(v_)) field(kStateCol, kStateRow, text);
  for (int i = 0; i < 5; ++i) {
    const Switch& sw = kSwitches[i];
    console_print_at(con_, 1, kSwitchFirstRow + i, "%s", has_flag(v_.flags, sw.flag) ? sw.on : sw.off);
  }
  console_print_at(con_, 1, kValueFirstRow, "Volt Batt  : %5.2f  ", v_.reals[0]);
  console_print_at(con_, 1, kValueFirstRow + 1, "Volt Charge: %5.2f  ", v_.reals[1]);
  console_print_at(con_, 1, kValueFirstRow + 2, "Batt Temp  : %5.2f  ", v_.reals[3]);
  console_print_at(con_, 1, kValueFirstRow + 3, "Batt Capa  : %5.2f  ", v_.reals[4]);
  console_print_at(con_, 1, kPowerRow, "%s",
                   v_.power == 1 ? "Power connected: Yes     " : "Power connected: No       ");
  console_print_at(con_, 1, kModeRow, "Operation Mode: %d  ", v_.operation_mode);
}

// One line at each ten-second mark of the clock, whether or not the module sends.
void ModulePanel::log_tick() {
  const int64_t now = s_.clock->calendar_seconds();
  if (now == last_second_) return;
  last_second_ = now;
  if (!logging_ || now % kLogEverySeconds != 0) return;
  const time_t t = static_cast<time_t>(now);
  std::tm utc{};
  gmtime_r(&t, &utc);
  char line[400];
  std::snprintf(line, sizeof line, kLogLineFormat, utc.tm_hour, utc.tm_min, utc.tm_sec,
                v_.flags.c_str(), v_.state.c_str(), v_.reals[0], v_.reals[1], v_.reals[2],
                v_.reals[3], v_.reals[4], cells_[0], cells_[1], cells_[2]);
  log_.add_text(line);
  log_.flush();
}

void ModulePanel::start_log() {
  const time_t t = static_cast<time_t>(s_.clock->calendar_seconds());
  std::tm utc{};
  gmtime_r(&t, &utc);
  char name[64];
  std::snprintf(name, sizeof name, kLogNameFormat, utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
  char header[sizeof kLogHeaderFormat];
  std::snprintf(header, sizeof header, kLogHeaderFormat);
  if (!log_.open(name, AppendLog::Start::Emptied, s_.clock->monotonic_ms())) return;
  log_.add_text(header);
  if (!log_.flush()) {
    log_.close();
    return;
  }
  logging_ = true;
  service_header_note(con_, kNoteCol, kHeaderRow, "logging to file..");
}

void ModulePanel::stop_log() {
  log_.close();
  if (!logging_) return;
  logging_ = false;
  service_header_note(con_, kNoteCol, kHeaderRow, "log file closed           ");
}

void ModulePanel::send(int command) {
  const RemoteCommand& c = kRemoteCommands[command];
  field(1, kActionRow, c.label);
  send_sentence(*s_.proto, c.text);
}

bool ModulePanel::snooze() {
  const long seconds =
      prompt_int(con_, "Enter snooze interval (Seconds): ", 0, kSnoozeMaxS, 0);
  if (con_.prompt.escape_flag) return true;
  char text[32];
  std::snprintf(text, sizeof text, kFmtSnooze, static_cast<int>(seconds));
  send_sentence(*s_.proto, text);
  if (v_.operation_mode != kSnoozeMode) {
    field(1, kActionRow, "Wrong operation mode");
    return true;
  }
  char going[80];
  std::snprintf(going, sizeof going, "Going to sleep for %d seconds (+120s startup time)",
                static_cast<int>(seconds));
  field(kStateCol, kStateRow, going);
  for (int i = 0; i < 5; ++i)
    console_print_at(con_, 1, kSwitchFirstRow + i, "%s", kSwitches[i].off);
  return false;
}

bool ModulePanel::on_key(int key) {
  if (key == key::kEscape || key == '.' || key == 'q') return false;
  if (key == key::ctrl('l')) {
    start_log();
    return true;
  }
  if (key == key::ctrl('s')) {
    log_.close();
    logging_ = false;
    service_header_note(con_, kNoteCol, kHeaderRow, "log file closed           ");
    return true;
  }
  console_goto(con_, 1, kCursorRow);
  if (key == 'z') return snooze();
  if (key == 'b') {
    send(kChargeCommand);
    if (v_.power != 1) field(kStateCol, kStateRow, "Error: No power input");
    return true;
  }
  if (key == 'f') {
    if (v_.active == 0) send(kForceChargeCommand);
    return true;
  }
  for (const KeyCommand& k : kKeyCommands) {
    if (k.key == key) {
      send(k.command);
      return true;
    }
  }
  return true;
}

}  // namespace

int parse_module_status(std::string_view text, ModuleStatus& v) {
  FieldReader f(text);
  (void)(f.text(kModuleStateMax, v.state) && f.integer(v.counter) && f.text(kModuleFlagsMax, v.flags) &&
      f.real(v.reals[0]) && f.real(v.reals[1]) && f.real(v.reals[2]) && f.real(v.reals[3]) &&
      f.real(v.reals[4]) && f.integer(v.operation_mode) && f.integer(v.active) &&
      f.integer(v.power));
  return f.count();
}

int parse_load_cells(std::string_view text, std::array<double, 3>& cells) {
  FieldReader f(text);
  double ignored = 0;
  (void)(f.real(ignored) && f.real(cells[0]) && f.real(cells[1]) && f.real(cells[2]));
  return f.count();
}

void remote_module_panel(UnitSession& session) {
  ModulePanel panel(session);
  panel.run();
}

}  // namespace vorn
