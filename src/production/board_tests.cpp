// The processor board test on the bench, the supply voltage limit test and
// the identification of the board under test (see board_tests.h). The
// sensor interface tests and the reports are in board_reports.cpp and
// sensor_tests.cpp.
//
// Kept true: a report never says a test passed that did not run; the report
// is filed only for the board that was brought up (the unit that answers
// afterwards must carry its code and serial number); the screen's last word
// is the report's verdict (board_verdict), and a report that could not be
// written is said so there.
#include "production/board_tests.h"

#include <fstream>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/number_text.h"
#include "console/prompts.h"
#include "link/unit_link.h"
#include "platform/serial_port.h"
#include "production/jtag_bringup.h"
#include "production/scan_code.h"
#include "service/channel_tests.h"
#include "session/paths.h"
#include "session/power_supply.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

constexpr double kNominalVolts = 24.0;
constexpr double kBoardAmps = 0.3;  // a bare board draws far less; limits the harm of a short
constexpr double kSweepAmps = 1.0;
constexpr int kSettlePauseMs = 4000;
constexpr int kRestartCountdown = 11;
constexpr int kRestartWaitS = 12;
constexpr int kSecondMs = 1000;
constexpr int kReadPauseMs = 2000;
constexpr int kContactTries = 3;
constexpr int kAliveTries = 15;
constexpr int kAliveStepMs = 1000;
constexpr int kSweepStepMs = 500;
constexpr double kLowStart = 12.05;
constexpr double kLowMax = 10.8;  // a board must run down to here
constexpr double kHighStart = 34.1;
constexpr double kHighMin = 34.1;
constexpr double kHighMax = 36.2;
constexpr double kSweepStep = 0.25;
constexpr int kLowSteps = 15;
constexpr int kHighSteps = 10;
constexpr double kHighFirst = 34.0;
constexpr int kKeyDropMax = 256;
constexpr int kChoicePollMs = 20;
// The operator has this long to scan or type before the question is dropped.
constexpr int kChoiceWaitMaxMs = 10 * 60 * 1000;
constexpr long kSerialMin = 20;
constexpr long kSerialMax = 999999999;
constexpr size_t kLineCap = 255;
constexpr size_t kBatchCap = 19;
constexpr const char* kLocalConfig = "tmp.cfu";

void pause(UnitSession& s, int ms) { pause_ms(*s.link, ms); }

void drop_keys(Console& con) {
  for (int i = 0; i < kKeyDropMax && key_poll(con); ++i) key_wait(con);
}

int set_supply(UnitSession& s, double volts, double amps) {
  if (set_power_supply(s, volts, amps) == 0) return 0;
  console_print(s.con, "\nerror in Power Supply setting");
  return -1;
}

struct KindName {
  int kind;
  const char* name;
  int code;
};
constexpr KindName kCpuKinds[] = {{7, "SC7", 99}, {8, "SC8", 95}, {9, "SC9", 94}};

// 1 scanner, 0 keyboard, -1 nothing within the wait.
int scan_or_keyboard(UnitSession& s) {
  ByteChannel& scanner = *s.link->scanner;
  const bool has_scanner = s.production.options.scanner_port > 0;
  if (has_scanner) scanner.purge();
  console_print(s.con, "\nScan or keyboard entry ?");
  for (int waited = 0; waited < kChoiceWaitMaxMs; waited += kChoicePollMs) {
    if (has_scanner && scanner.available()) return 1;
    if (key_poll(s.con)) {
      key_wait(s.con);
      return 0;
    }
    pause(s, kChoicePollMs);
  }
  return -1;
}

int identify_by_scan(UnitSession& s, int kind) {
  CpuBoardRecord& cpu = s.production.cpu;
  const std::string text = read_scanner(s);
  ScanCode board;
  const std::string table = site_path(s.production.options.board_dir + "PCB_brd.txt");
  if (!parse_scan_code(text, board, table)) {
    console_print(s.con, "\n - bad scan code '");
    console_puts_plain(s.con, data_text(text).c_str());
    console_print(s.con, "'");
    key_wait(s.con);
    return -1;
  }
  int found = 0;
  for (const KindName& k : kCpuKinds)
    if (board.board.find(k.name) != std::string::npos) found = k.kind;
  if (found != kind) {
    console_print(s.con, "\nUnexpected CPU : SC%d ", found);
    key_wait(s.con);
    return -1;
  }
  cpu.serial = static_cast<int>(board.serial);
  cpu.version = board.version;
  cpu.revision = board.revision;
  cpu.batch = "QRcode";
  return kind;
}

int identify_by_keyboard(UnitSession& s, int kind) {
  CpuBoardRecord& cpu = s.production.cpu;
  cpu.batch = "unknown";
  cpu.serial = 0;
  cpu.version = 'C';
  cpu.revision = '?';
  std::ifstream in(site_path(s.production.options.board_dir + format_text("SC%d_brd.txt", kind)));
  std::string line;
  if (in && read_text_line(in, line, kLineCap)) {
    int serial = 0, rest = 0;
    char version = 0, revision = 0;
    if (std::sscanf(line.c_str(), "%d %c %c %n", &serial, &version, &revision, &rest) == 3) {
      cpu.serial = serial;
      cpu.version = version;
      cpu.revision = revision;
      std::string batch = line.substr(static_cast<size_t>(rest));
      while (!batch.empty() && (batch.back() == '\n' || batch.back() == '\r')) batch.pop_back();
      cpu.batch = batch.substr(0, kBatchCap);
    }
  }
  console_print(s.con, "  SC%d version: %c, revision: %c, batch: ", kind, cpu.version,
                cpu.revision);
  console_puts_plain(s.con, (data_text(cpu.batch) + "\n").c_str());
  drop_keys(s.con);
  cpu.serial = static_cast<int>(prompt_int(s.con, format_text("\nSC%d ser.no : ", kind).c_str(),
                                           kSerialMin, kSerialMax, cpu.serial));
  if (s.con.prompt.escape_flag) return -1;
  cpu.version = static_cast<char>(prompt_char(s.con, "\nvers       : ", 'A', 'Z', cpu.version));
  if (s.con.prompt.escape_flag) return -1;
  cpu.revision = static_cast<char>(prompt_char(s.con, "\nrev        : ", 'A', 'Z', cpu.revision));
  if (s.con.prompt.escape_flag) return -1;
  return kind;
}

// The restart countdown after a reset: a second per count, Esc ends it.
void wait_for_restart(UnitSession& s) {
  console_print(s.con, "\nWait for Restart ");
  for (int i = 0; i < kRestartWaitS && !s.con.prompt.escape_flag; ++i) {
    console_print(s.con, " %d", kRestartCountdown - i);
    pause(s, kSecondMs);
    if (key_poll(s.con) && key_wait(s.con) == key::kEscape) s.con.prompt.escape_flag = 1;
  }
}

bool unit_alive(UnitSession& s) { return session_unit_alive(s.hooks) == 0; }

// Resets the target and waits until the unit answers; false when it never does.
bool restart_and_wait(UnitSession& s) {
  bdi_restart_target(s);
  console_print(s.con, "\nWait for Restart ");
  for (int attempt = 1; attempt <= kAliveTries; ++attempt) {
    set_unit_output(*s.proto, 0);
    pause(s, kAliveStepMs);
    link_purge(*s.link);
    const bool alive = unit_alive(s);
    console_print(s.con, " %d", attempt);
    if (alive) return true;
  }
  return false;
}

// One sweep point: kAnswers when the unit still answers at v volts,
// kSilent when it does not, kNotSet when the supply could not be set (the
// point then says nothing about the unit).
enum SweepPoint { kAnswers, kSilent, kNotSet };
SweepPoint answers_at(UnitSession& s, double volts) {
  console_print(s.con, "%8.3f\b\b\b\b\b\b\b\b", volts);
  if (set_power_supply(s, volts, kSweepAmps) != 0) return kNotSet;
  pause(s, kSweepStepMs);
  return unit_alive(s) ? kAnswers : kSilent;
}

void show_limit(UnitSession& s, double value, bool bad) {
  console_print(s.con, bad ? "^5 %8.3f^0" : "^1 %8.3f^0", value);
}

// The UDP link to the unit after the board came up: the unit found again on
// a fresh endpoint, the link switched to UDP.
void switch_to_udp(UnitSession& s) {
  if (s.hooks.renew_udp_contact) s.hooks.renew_udp_contact();
  s.options->com_port = 0;
  s.command_pause = kCommandPauseUdpMs;
  s.data_channel = kUdpDataChannel;
  link_open(*s.link, 0, 0, kUdpLinkPortSwitch);
}

bool make_contact(UnitSession& s) {
  for (int i = 0; i < kContactTries; ++i)
    if (session_contact(s.hooks, 1) == 0) return true;
  return false;
}

// The unit that answers is the board that was brought up.
bool is_board_under_test(const UnitSession& s) {
  const BoardInfo& b = s.info.boards[0];
  const CpuBoardRecord& cpu = s.production.cpu;
  return b.code == cpu.code && static_cast<int>(b.serial) == cpu.serial;
}

// Step 5 of the board test: the board runs its program; talk to it.
// Answers the run's result, or -10 when the test is to be abandoned.
constexpr int kAbandon = -10;
int test_running_board(UnitSession& s) {
  console_print(s.con, "\nSet 24 Volt nominal...");
  if (set_supply(s, kNominalVolts, kBoardAmps) != 0) return kAbandon;
  pause(s, kSettlePauseMs);
  bdi_restart_target(s);
  s.con.prompt.escape_flag = 0;
  wait_for_restart(s);
  switch_to_udp(s);
  console_clear(s.con);
  if (!make_contact(s)) {
    console_print(s.con, "\nno contact with unit..");
    return kAbandon;
  }
  query_unit_info(s, 1);
  if (!is_board_under_test(s)) {
    console_print(s.con, "\nunit found is not the board under test: %s %d",
                  s.production.cpu.name.c_str(), s.production.cpu.serial);
    key_wait(s.con);
    return kAbandon;
  }
  console_print(s.con, "\n - get config file from Unit..");
  ConfigLink io{*s.proto, s.con, s.contact.imu_unit, s.info.serial, s.config_state};
  if (config_fetch_file(io, kFetchConfig) == kFetchDone) {
    console_print(s.con, "\n - read config file..");
    s.config.file_name = kLocalConfig;
    config_read_cfu(s.config, s.config_state, *s.options, s.clock->calendar_seconds());
  }
  pause(s, kReadPauseMs);
  if (s.production.cpu.kind == 8) {
    if (scx_test(s) != 0) {
      console_print(s.con, "\n Sensor interface errors..");
      if (!operator_goes_on(s, "sensor interface test")) return kAbandon;
    } else {
      pause(s, kReadPauseMs);
    }
  }
  return comm_test(s);
}

// Steps 8 and 9: the report and the summary.
void file_report(UnitSession& s, int result) {
  const std::string path = board_report_path(s);
  if (file_exists(path)) {
    console_print(s.con, "\n\nWarning: '");
    console_puts_plain(s.con, path.c_str());
    console_print(s.con, "' exist, overwriting...");
    if (prompt_yes_no(s.con, "", 1) != 1) {
      pause(s, kReadPauseMs);
      return;
    }
  }
  const std::string text = board_report_text(s, result);
  make_parent_folder(path);
  ReplaceFile file(path);
  bool written = file.is_open();
  if (written) {
    file.write_text(text);
    written = file.commit();
  }
  if (written) {
    console_print(s.con, "\n - written ");
  } else {
    console_print(s.con, "\ncould not open ");
    console_puts_plain(s.con, (path + "\n").c_str());
  }
  pause(s, kReadPauseMs);
  if (!written) {
    console_print(s.con, "\nERRORS.. no report written, no green label on Board");
    return;
  }
  console_print(s.con, "\nSummary:\n");
  colour_pair2(s.con, 1);
  size_t start = 0;
  for (int line = 1; start < text.size(); ++line) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    if (line == 2 || line == 4 || line >= 8)
      console_puts_plain(s.con, (text.substr(start, end - start) + "\n").c_str());
    start = end + 1;
  }
  colour_pair1(s.con, 1);
  console_print(s.con, board_verdict(s, result) ? "remember to affix a green label on Board"
                                                 : "ERRORS..");
}

}  // namespace

int identify_cpu_board(UnitSession& session, int kind) {
  const int how = scan_or_keyboard(session);
  if (how < 0) return -1;
  const int found = how == 1 ? identify_by_scan(session, kind) : identify_by_keyboard(session, kind);
  if (found < 0) return -1;
  CpuBoardRecord& cpu = session.production.cpu;
  for (const KindName& k : kCpuKinds) {
    if (k.kind != kind) continue;
    cpu.name = k.name;
    cpu.code = k.code;
  }
  cpu.kind = kind;
  return kind;
}

int board_test(UnitSession& s, int kind) {
  drop_keys(s.con);
  s.info.comm_result = 2;
  s.info.hilo_result = 2;
  s.info.board_test_result = 2;
  s.production.overrides.clear();
  if (set_supply(s, 0, kBoardAmps) != 0) return -1;
  console_print(s.con, "\n Connect Debug port, (and dummy sensors) and hit a key ...");
  const int key = key_wait(s.con);
  if (key == key::kEscape) return -1;
  if (set_supply(s, kNominalVolts, kBoardAmps) != 0) return -1;
  if (key == 'p') return -1;
  if (identify_cpu_board(s, kind) < 0) return -1;
  const int bringup = jtag_bringup(s, kind);
  int result = bringup;
  if (bringup == -1) {
    console_print(s.con, "\n");
    const bool go_on = operator_goes_on(s, "bring-up stopped");
    console_clear(s.con);
    if (!go_on) return -1;
  }
  if (bringup == 0) {
    result = test_running_board(s);
    if (result == kAbandon) return -1;
  }
  if (result == 0) {
    console_clear(s.con);
    result = voltage_limit_test(s, kind);
  }
  if (result != 0) {
    console_print(s.con, "   ERRORS %d\n", result);
    if (!operator_goes_on(s, format_text("board test errors %d", result).c_str())) return -1;
  }
  file_report(s, result);
  key_wait(s.con);
  return 0;
}

int voltage_limit_test(UnitSession& s, int kind) {
  (void)kind;
  UnitInfo& info = s.info;
  info.hilo_result = 0;
  if (s.production.supply_state == kSupplyNone) return 0;
  double low = kLowStart, high = kHighStart;
  info.hilo_low = low;
  info.hilo_high = high;
  if (set_power_supply(s, kNominalVolts, kSweepAmps) != 0) return -1;
  console_print(s.con, "\nTesting low  voltage limit...");
  pause(s, kSettlePauseMs);
  if (!restart_and_wait(s)) return -2;
  console_print(s.con, "\nLow  voltage limit...");
  for (int j = 0; j < kLowSteps; ++j) {
    const double v = kLowStart - kSweepStep * j;
    const SweepPoint point = answers_at(s, v);
    if (point == kSilent) break;
    if (point == kAnswers) low = v;
  }
  info.hilo_low = low;
  show_limit(s, low, low > kLowMax);
  if (set_power_supply(s, kNominalVolts, kSweepAmps) != 0) return -1;
  console_print(s.con, "\nTesting high voltage limit...");
  if (!restart_and_wait(s)) return -2;
  console_print(s.con, "\nHigh voltage limit...");
  for (int k = 0; k < kHighSteps; ++k) {
    const double v = kHighFirst + kSweepStep * k;
    const SweepPoint point = answers_at(s, v);
    if (point == kSilent) break;
    if (point == kAnswers) high = v;
  }
  info.hilo_high = high;
  show_limit(s, high, high < kHighMin || high > kHighMax);
  console_print(s.con, "\nSet 24 Volt nominal...");
  if (set_power_supply(s, kNominalVolts, kSweepAmps) != 0) return -3;
  if (!restart_and_wait(s)) return -4;
  const bool ok = high >= kHighMin && high <= kHighMax && low <= kLowMax;
  info.hilo_result = ok ? 1 : 0;
  console_print(s.con, ok ? "\n OK" : "\n NOT OK");
  return ok ? 0 : -5;
}

}  // namespace vorn
