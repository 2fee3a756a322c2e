// The test menu: its texts, its key table with the access rights, and the
// loop (the console's menu loop) that shows the texts, reads a key, runs its
// command and leaves the output on the screen for a moment. Also the two
// operations the production menus share with it: the unit's clock and the
// gyro module report.
//
// Kept true: a key runs at most one command; Enter, Esc and "." leave at
// once; after a command the escape flag is cleared or the output is left
// standing for kAfterCommandPauseMs.
#include "service/test_menu.h"

#include <cstdio>

#include "config/washer.h"
#include "console/keycodes.h"
#include "console/menu.h"
#include "console/prompts.h"
#include "protocol/catalogue.h"
#include "service/channel_tests.h"
#include "service/pps_info.h"
#include "service/service_commands.h"
#include "service/snoop.h"
#include "session/power_supply.h"
#include "session/unit_files.h"
#include "transfer/file_transfer.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

constexpr int kMenuTextWidth = 38;
constexpr int kRightService = 2;  // the service engineer's access bit

// The supply's two settings and its current limit.
constexpr double kSupplyOffVolts = 0.0;
constexpr double kSupplyOnVolts = 24.0;
constexpr double kSupplyLimitAmperes = 1.0;

constexpr int kClockWaitS = 3;
constexpr int kMrgWaitS = 5;
constexpr int kMrgRecords = 3;
constexpr int kMrgFirstByte = 7;  // frame byte of the first record (the kind byte is 0)
constexpr int kMrgRecordBytes = 10;
constexpr uint32_t kMrgSerialMask = 0xFFFFFF;
constexpr uint32_t kMrgNoSerialAbove = 1;  // serial numbers 0 and 1 mean no module

constexpr int kSnoopChannelMax = 9;
constexpr const char* kStepwiseProgram = "mruv5611.bex";
constexpr const char* kFtpScript = "FtpMruSw.sh";

// The shown texts in screen order; the '.' entry ends the list.
const char* const kMenuTexts[] = {
    " ",
    " 0  Supply Power Off",
    " 1  Supply Power On",
    " 5  Check Communication",
    " A  Set ZE6 DACs",
    " aA Test ZE6 DACs",
    " cA Test ZE6 Relay",
    " I  Get Mru Info",
    " L  set debug Level",
    " P  PPS info",
    " R  RLG Power: P Y R",
    " S  Snoop units input",
    " T  Task info",
    " G  MRG info",
    " M  Memory dump",
    " aT Test something",
    " aW Wash .cfu file",
    " aM Contact Monitor",
    " aR Restart Monitor",
    " aF Run .bat file",
    " aS Stack check",
    " aY Binary enable",
    " ",
    ".",
};

void supply(UnitSession& s, double volts) {
  std::string reply;
  if (detect_power_supply(s, reply) <= 0) {
    console_print(s.con, "\n - no power supply found");
    return;
  }
  set_power_supply(s, volts, kSupplyLimitAmperes);
}

void supply_off(UnitSession& s) { supply(s, kSupplyOffVolts); }
void supply_on(UnitSession& s) { supply(s, kSupplyOnVolts); }

void comm_test_key(UnitSession& s) {
  if (comm_test(s) != 0) console_print(s.con, "\n\nFEIL !! ");
}
void comm_check_key(UnitSession& s) {
  if (comm_check(s) != 0) console_print(s.con, "\n\nFEIL !! ");
}
void jb_dacs(UnitSession& s) { set_jb_dacs(s); }
void jb_dac_test(UnitSession& s) { dac_channel_test(s); }
void dac_sequence(UnitSession& s) { dac_output_sequence(s); }
void clock_key(UnitSession& s) { set_unit_clock(s, 1); }
void info_key(UnitSession& s) { query_unit_info(s, 0); }
void pps_key(UnitSession& s) { pps_info(s); }
void mrg_key(UnitSession& s) { mrg_info(s); }

void snoop_key(UnitSession& s) {
  console_print(s.con, "Snoop input channel. Return to VORN with 'ESC'\n");
  const long channel =
      prompt_int(s.con, "\nSnoop channel 1..4,9 : ", 1, kSnoopChannelMax, s.service.snoop_channel);
  if (s.con.prompt.escape_flag || channel == 0) return;
  s.service.snoop_channel = static_cast<int>(channel);
  snoop_run(s, static_cast<int>(channel));
}

void stepwise_program(UnitSession& s) {
  if (send_program_stepwise(s, kStepwiseProgram) == kStepwiseCannotOpen)
    console_print(s.con, "\n - cannot open %s", kStepwiseProgram);
}

void ftp_script(UnitSession& s) {
  if (!link_is_udp(s)) return;
  console_print(s.con, "\ncalling program 'FtpMruSw.bat' to FTP file to MRU..\n");
  run_site_script(s, kFtpScript, {s.options->unit_address_text});
}

void wash(UnitSession& s) {
  if (wash_cfu(s.con) == kWashSameFile)
    console_print(s.con, "\n - output file is the input file: not written");
}

struct TestCommand {
  int key;
  int right;  // 0: no access check
  void (*run)(UnitSession&);
};

// Every key of the menu, listed or not.
constexpr TestCommand kCommands[] = {
    {'0', 0, supply_off},
    {'1', 0, supply_on},
    {'4', 0, comm_test_key},
    {'5', 0, comm_check_key},
    {'A', 0, jb_dacs},
    {key::alt('a'), 0, jb_dac_test},
    {key::ctrl('a'), 0, cmd_relays},
    {'C', 0, clock_key},
    {'D', 0, dac_sequence},
    {'G', 0, mrg_key},
    {'I', 0, info_key},
    {'L', 0, cmd_debug_level},
    {'M', 0, cmd_memory_dump},
    {'N', 0, cmd_net_check},
    {'P', 0, pps_key},
    {'R', 0, cmd_rlg_power},
    {'S', 0, snoop_key},
    {'T', 0, cmd_task_info},
    {key::ctrl('p'), 0, stepwise_program},
    {key::fkey(9), 0, cmd_test_datagram_f9},
    {key::fkey(10), 0, cmd_aux_command},
    {key::fkey(11), 0, cmd_test_datagram_f11},
    {key::alt('f'), kRightService, ftp_script},
    {key::alt('m'), 0, cmd_monitor_contact},
    {key::alt('q'), 0, cmd_north_seek},
    {key::alt('r'), 0, cmd_monitor_restart},
    {key::alt('s'), 0, cmd_stack_info},
    {key::alt('t'), 0, cmd_inject_menu},
    {key::alt('w'), kRightService, wash},
    {key::alt('y'), 0, cmd_binary_enable},
    {key::alt('z'), 0, cmd_sentence_28_22},
};

void draw_menu(UnitSession& s) {
  console_clear(s.con);
  console_goto(s.con, 1, 1);
  for (int i = 0; kMenuTexts[i][0] != '.'; ++i) {
    console_print(s.con, "%-*.*s", kMenuTextWidth, kMenuTextWidth, kMenuTexts[i]);
    console_print(s.con, "\n");
  }
  console_print(s.con, "\n -eh ?");
}

// After a command: an Esc within it skips the pause.
void after_command(UnitSession& s) {
  if (s.con.prompt.escape_flag) {
    s.con.prompt.escape_flag = 0;
    return;
  }
  pause_ms(s.con, kAfterCommandPauseMs);
}

void build_menu(UnitSession& s, Menu& menu) {
  for (const TestCommand& c : kCommands) {
    MenuItem item{c.key, nullptr, c.right, nullptr};
    item.run = [&s, run = c.run] {
      run(s);
      after_command(s);
    };
    menu.items.push_back(std::move(item));
  }
  for (const int key : {key::kReturn, key::kEscape, static_cast<int>('.')}) {
    MenuItem leave{key, nullptr, 0, nullptr};
    leave.run = [&menu] { menu.quit = true; };
    menu.items.push_back(std::move(leave));
  }
  menu.allowed = [&s](int right) { return session_require_access(s.hooks, right) != 0; };
  menu.show = [&s] { draw_menu(s); };
  menu.hide = [&s] { console_clear(s.con); };
}

}  // namespace

int test_menu(UnitSession& session) {
  Menu menu;
  build_menu(session, menu);
  menu_loop(session.con, menu);
  return 0;
}

int set_unit_clock(UnitSession& s, int mode) {
  if (mode > 0) {
    console_print(s.con, "\nMRU time to be     : %s    ", now_text(s).c_str());
    if (mode % 2 == 1 && prompt_yes_no(s.con, "\nwrite to MRU ?", 1) != 1) return 1;
  }
  const int64_t start = s.clock->calendar_seconds();
  int64_t second = start;
  // The next second begins within one; the bound only keeps the wait finite.
  for (int polls = 0; second == start && polls < 2000; ++polls) {
    pause_ms(*s.link, 1);
    second = s.clock->calendar_seconds();
  }
  const uint32_t t = static_cast<uint32_t>(second);
  CommandFrame f = command_frame({cat::kCmdSetClock, 0, static_cast<uint8_t>(t >> 24),
                                  static_cast<uint8_t>(t >> 16), static_cast<uint8_t>(t >> 8),
                                  static_cast<uint8_t>(t)});
  RxFrame answer{};
  const int result = exchange_frame(*s.proto, f, kClockWaitS, answer);
  if (mode <= 0) return result;
  if (result != 0) {
    colour_pair4(s.con, 1);  // the error colour
    console_print(s.con, "\n - write failure - ");
    colour_pair1(s.con, 1);
  } else {
    console_print(s.con, "\n - written");
  }
  return result;
}

void mrg_info(UnitSession& s) {
  console_clear(s.con);
  CommandFrame f = command_frame({cat::kCmdService, cat::kServiceGuard, cat::kSvcGyroInfo, 0, 0});
  RxFrame answer{};
  if (exchange_frame(*s.proto, f, kMrgWaitS, answer) != 2) return;
  for (int i = 0; i < kMrgRecords; ++i) {
    // Frame byte b is payload byte b - 2; bytes past the answer read as 0.
    const int at = kMrgFirstByte - 2 + i * kMrgRecordBytes;
    const uint32_t word = payload_be32(answer, at);
    const uint32_t serial = word & kMrgSerialMask;
    if (serial <= kMrgNoSerialAbove) {
      console_print(s.con, "\nMRG %d: not found", i);
      continue;
    }
    const int status = static_cast<int>(word >> 24);
    const int type = payload_byte(answer, at + 4);
    const int version = payload_byte(answer, at + 5);
    const int64_t time = payload_be32(answer, at + 6);
    console_print(s.con, "\nMRG %d: ser: %8ld, stat: %02x, type: %d, vers: %d, %s", i,
                  static_cast<long>(serial), status, type, version, date_text(time).c_str());
  }
}

}  // namespace vorn
