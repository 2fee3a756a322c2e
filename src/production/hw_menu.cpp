// The hardware configuration menu on the menu loop: its items, the commands
// behind its keys, and the sequences that run whole steps of building a unit
// (Auto config, SIx init and test, the web server files).
//
// Kept true: the board defaults are loaded at every entry and live only for
// the menu's run; a command that queues a key (A after Z, U after a board
// initialisation) leaves it for the next turn, which then runs it without
// another key press.
#include "production/hw_menu.h"

#include "console/keycodes.h"
#include "console/menu.h"
#include "console/prompts.h"
#include "production/board_init.h"
#include "production/board_tests.h"
#include "production/hw_config.h"
#include "protocol/catalogue.h"
#include "service/channel_tests.h"
#include "service/test_menu.h"
#include "session/unit_tables.h"
#include "transfer/file_transfer.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// Pause after a new unit has chosen its type in enter_unit, before the type is printed.
constexpr int kNewUnitPauseMs = 2000;
// virginize_new_unit polls for the acknowledgement up to 100 times, 200 ms apart, so it waits
// about 20 seconds before it gives up without a message.
constexpr int kVirginizeRounds = 100;
constexpr int kVirginizeRoundMs = 200;
// finish_auto_config waits for sensor info up to 20 rounds of 1 second, refreshing the unit info
// after each pause.
constexpr int kSensorWaitRounds = 20;
constexpr int kSensorWaitMs = 1000;
constexpr int kAfterCommTestMs = 2000;
constexpr int kStartsItem = 3;  // status item: the unit's count of starts
// A unit reporting 0 or 1 starts counts as new and is virginized; 2 or more starts, or a negative
// count, skips the step.
constexpr int64_t kVirginStarts = 1;
// Clock modes for set_unit_clock: kClockAsk is used by key C and after clearing the event log,
// kClockWrite by Auto config.
constexpr int kClockAsk = 1;
constexpr int kClockWrite = 2;
// cmd_kvs_variant prompts only when the unit's type row is in family 3, with 1 as the default
// choice.
constexpr int kKvsFamily = 3;
constexpr int kKvsChoices = 4;
constexpr int kKvsDefault = 1;
// Menu texts are padded and clipped to 38 columns, drawn from row 1 downward.
constexpr int kMenuTextWidth = 38;
constexpr int kMenuRow = 1;
constexpr int kImuFamily = 21;

struct FamilyOfKind {
  int kind;
  int family;
};
// Maps each controller kind to the family passed to build_type_choices, e.g. kind 9 gives family
// 2. Any kind not listed gives 0, and hw_config_menu then returns at once.
constexpr FamilyOfKind kFamilies[] = {{7, 1}, {8, 3}, {9, 2}, {50, kImuFamily}};

struct WebFile {
  const char* name;
  const char* shown;
};
// name is both the file under ./web/ and its name on the unit; shown starts with a newline and is
// padded so a following "not OK" lines up in a column.
constexpr WebFile kWebFiles[] = {{"mrunuts.css", "\nmrunuts.css "},
                                 {"logo_vk.gif", "\nlogo_vk.gif "},
                                 {"mruth.jpg", "\nmruth.jpg   "},
                                 {"mruna.jpg", "\nmruna.jpg   "},
                                 {"kvs.jpg", "\nkvs.jpg     "}};
constexpr const char* kWebDir = "./web/";

// The escape flag is left set by a prompt or pause the operator escaped; after_command clears it
// after each command.
bool was_escaped(UnitSession& session) { return session.con.prompt.escape_flag != 0; }

const BoardDefault& interface_defaults(const UnitSession& session, const BoardDefaults& d) {
  // io_kind 1 selects the SID defaults, any other value the SIB defaults; the result feeds the SIx
  // report.
  return d.boards[session.info.io_kind == 1 ? kDefaultsSid : kDefaultsSib];
}

void restart_calibration(UnitSession& session) {
  session_restart_unit(session.hooks, cat::kRestartCalibration);
}

// Step 3 of Auto config: a unit that has hardly started is virginized.
void virginize_new_unit(UnitSession& session) {
  Console& con = session.con;
  // The count is kept in session.production.start_counter as well as used here.
  session.production.start_counter = query_status_item(*session.proto, kStartsItem);
  const int64_t starts = session.production.start_counter;
  if (starts < 0 || starts > kVirginStarts) return;
  console_print(con, "\nvirginize MRU...");
  CommandFrame f = command_frame_bytes(service_payload(cat::kSvcVirginize));
  send_frame(*session.link, f);
  // Each round prints its number followed by two backspaces, so the counter overwrites itself. Esc
  // returns without OK, and running out of rounds ends silently.
  for (int round = 0; round < kVirginizeRounds; ++round) {
    pause_ms(con, kVirginizeRoundMs);
    if (was_escaped(session)) return;
    console_print(con, "%02d\b\b", round);
    if (await_service_ack(session)) {
      console_print(con, "  OK ");
      return;
    }
  }
}

// Step 8 of Auto config: waits for the sensors, tests and reports.
void finish_auto_config(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  // Sensor info counts as missing while any of the first three sensors reports serial 1.
  const auto waiting = [&info] {
    for (int i = 0; i < 3; ++i)
      if (info.sensors[i].serial == 1) return true;
    return false;
  };
  int round = 0;
  for (; round < kSensorWaitRounds && waiting(); ++round) {
    console_print(con, "\rwait for sensor info..%d ", round);
    pause_ms(con, kSensorWaitMs);
    refresh_unit_info(session);
  }
  // Checked again after the loop, because the loop may also end after 20 rounds with the serials
  // unchanged.
  if (waiting()) {
    console_print(con, "\ndid not get sensor info from MRU...");
    return;
  }
  console_clear(con);
  six_test(session);
  // The SIx report is written only for controller kind 7, the same kind six_init_and_test
  // requires.
  if (info.cpu_kind == 7) write_six_report(session, interface_defaults(session, defaults));
  comm_test(session);
  // Pauses, then refreshes, so the result fields below are read after the tests.
  pause_ms(con, kAfterCommTestMs);
  refresh_unit_info(session);
  // The .cfg report needs all three results equal to 1; any other value, including the 2 set at
  // menu entry, prints the failure line instead.
  if (info.init_result == 1 && info.sensor_init_result == 1 && info.comm_result == 1)
    write_hw_report(session);
  else
    console_print(con, "\nsystem NOT OK, no .cfg file written");
}

void renew_udp_contact(UnitSession& session) {
  if (session.link->udp_mode && session.hooks.renew_udp_contact) session.hooks.renew_udp_contact();
}

// Asks whether to restart the unit after a board was written; Yes queues U.
void offer_restart(UnitSession& session, int written) {
  // Asks only when init_board returned 0, with Yes as the default; the queued U runs cmd_restart
  // on the next turn.
  if (written != 0) return;
  if (prompt_yes_no(session.con, "\nRestart MRU to update ?", 1) == 1) key_push(session.con, 'U');
}

// State of one menu run. The items capture this object by reference, so it must outlive menu_loop,
// which it does as a local of hw_config_menu.
struct HwMenu {
  UnitSession& session;
  BoardDefaults defaults;
  Menu menu;
};

void cmd_restart(HwMenu& m) {
  UnitSession& session = m.session;
  console_print(session.con, "\nrestarting MRU...");
  restart_calibration(session);
  // A nonzero result from contact_with_retries means the unit did not answer after the restart.
  if (contact_with_retries(session) != 0)
    console_print(session.con, " did not get info from MRU...:)");
}

void cmd_info(HwMenu& m) {
  m.session.info.valid = 0;
  query_unit_info(m.session, 0);
}

// J and M are hidden keys that only print "obsolete" and wait for a key.
void cmd_obsolete(HwMenu& m) {
  console_print(m.session.con, " obsolete ");
  key_wait(m.session.con);
}

void cmd_options(HwMenu& m) {
  UnitSession& session = m.session;
  // The range 0..255 fits the 8-bit options field; the current options are the default.
  const long options = prompt_int(session.con, "\nMru Options        : ", 0, 255, session.info.options);
  if (was_escaped(session)) return;
  session.info.options = static_cast<uint8_t>(options);
  if (set_unit_options(session, session.info.options) != 0)
    console_print(session.con, "\nCould not set options");
}

void cmd_kvs_variant(HwMenu& m) {
  UnitSession& session = m.session;
  // result starts at -2, so a unit outside the KVS family gets "Could not set Variant" without any
  // prompt.
  int result = -2;
  if (unit_type_row(session.info).family == kKvsFamily) {
    const int variant = prompt_choice(session.con, "\nKVS variant        : ", kKvsVariantChoices, 0,
                                      kKvsChoices, kKvsDefault);
    if (was_escaped(session)) return;
    session.info.kvs_variant = static_cast<uint8_t>(variant);
    result = set_kvs_variant(session, variant);
  }
  if (result != 0) console_print(session.con, "\nCould not set Variant");
}

void cmd_write_report(HwMenu& m) {
  // The report is written only after a fresh refresh of the unit info succeeds.
  if (refresh_unit_info(m.session) != 0) {
    console_print(m.session.con, "\ndid not get info from MRU...");
    return;
  }
  write_hw_report(m.session);
}

void cmd_clear_log(HwMenu& m) {
  UnitSession& session = m.session;
  if (prompt_yes_no(session.con, "\nClear Event Log ?", 0) != 1) return;
  clear_event_log(session);
  // The clock is set whether or not clear_event_log was acknowledged, but never for an IMU unit.
  if (!session.contact.imu_unit) set_unit_clock(session, kClockAsk);
}

void cmd_virgin_mode(HwMenu& m) {
  UnitSession& session = m.session;
  Console& con = session.con;
  // Both questions default to No then Yes. After a restart and contact, the queued A runs Auto
  // config next turn. With starts cleared, its virginize step then applies.
  if (prompt_yes_no(con, "\nClear Number of starts, i.e. set Virgin Mode ?", 0) != 1) return;
  exchange_record(session, service_payload(cat::kSvcClearStarts));
  if (prompt_yes_no(con, "\nRestart MRU and do an Autoconfig ?", 1) != 1) return;
  restart_calibration(session);
  console_print(con, "\n");
  if (contact_with_retries(session) != 0) {
    console_print(con, "\ndid not get info from MRU...");
    return;
  }
  key_push(con, 'A');
}

void cmd_failure_check(HwMenu& m, int failed) {
  if (failed) console_print(m.session.con, "\n\nFEIL !! ");
}

// The menu's items in screen order, then the commands it does not list.
std::vector<MenuItem> menu_items(HwMenu& m) {
  UnitSession& s = m.session;
  BoardDefaults& d = m.defaults;
  // Runs init_board for one board selector. Only SID, SIB and the hidden key 3 (SC7 again) also
  // ask about a restart.
  const auto board = [&m](int selector, bool restart_question) {
    const int written = init_board(m.session, m.defaults, selector);
    if (restart_question) offer_restart(m.session, written);
  };
  // Order matters: draw_menu stops at the first item without text, so every hidden item (null
  // text) must follow all listed ones.
  return {
      {'A', " A Auto config", 0, [&] { auto_config(s, d); }},
      {'B', " B SIx init & test ", 0, [&] { six_init_and_test(s, d); }},
      {'C', " C Set Clock", 0, [&] { set_unit_clock(s, kClockAsk); }},
      {'D', " D Set Digital Acce info", 0, [&] { digital_acce_info(s, -1); }},
      {'E', " E Copy Web Server files to MRU", 0, [&] { send_web_files(s); }},
      {'H', " H System HW config", 0, [&] { system_hw_config(s, 0); }},
      {key::alt('h'), "aH System HW config,no numcheck", 0, [&] { system_hw_config(s, 1); }},
      {'I', " I Get Mru Info", 0, [&] { cmd_info(m); }},
      {'S', " S Sensor config", 0, [&] { sensor_config(s, 0, 0); }},
      {'V', " V KVS variant", 0, [&] { cmd_kvs_variant(m); }},
      {'W', " W Write HW config file", 0, [&] { cmd_write_report(m); }},
      {'U', " U Restart MRU Calibration mode", 0, [&] { cmd_restart(m); }},
      {'X', " X Clear Event log", 0, [&] { cmd_clear_log(m); }},
      {'Z', " Z Set Virgin Mode", 0, [&] { cmd_virgin_mode(m); }},
      {key::fkey(6), " F6 Set JBx DAC", 0, [&] { set_jb_dacs(s); }},
      {'4', " 4  Test Communication", 0, [&] { cmd_failure_check(m, comm_test(s) != 0); }},
      {'5', " 5  Check Communication", 0, [&] { cmd_failure_check(m, comm_check(s) != 0); }},
      {'6', " 6  Test SIx", 0, [&] { cmd_failure_check(m, six_test(s) > 0); }},
      {'7', " 7  Init SID", 0, [board] { board(kSelectSid, true); }},
      {'8', " 8  Init SIB", 0, [board] { board(kSelectSib, true); }},
      {'9', " 9  Init SP9", 0, [board] { board(kSelectSp9, false); }},
      {key::fkey(5), " F5 Init LTM", 0, [&] { init_ltm_board(s, d, 0); }},
      {key::fkey(7), " F7 Init SC7", 0, [board] { board(kSelectSc7, false); }},
      {key::fkey(8), " F8 Init SC8", 0, [board] { board(kSelectSc8, false); }},
      {key::fkey(9), " F9 Init SC9", 0, [board] { board(kSelectSc9, false); }},
      {key::fkey(10), " F10 Init DeRu", 0, [board] { board(kSelectDeru, false); }},
      {'J', nullptr, 0, [&] { cmd_obsolete(m); }},
      {'M', nullptr, 0, [&] { cmd_obsolete(m); }},
      {'O', nullptr, 0, [&] { cmd_options(m); }},
      {key::alt('s'), nullptr, 0, [&] { sensor_config(s, 0, 1); }},
      {'3', nullptr, 0, [board] { board(kSelectSc7, true); }},
      {key::fkey(1), nullptr, 0, [&] { mrg_info(s); }},
  };
}

void draw_menu(HwMenu& m) {
  Console& con = m.session.con;
  console_clear(con);
  int row = kMenuRow;
  for (const MenuItem& item : m.menu.items) {
    // Stops at the first null text; the quit keys bind_menu appends also have none, so they are
    // never drawn.
    if (item.text == nullptr) break;
    console_print_at(con, 1, row++, "%-*.*s", kMenuTextWidth, kMenuTextWidth, item.text);
  }
  console_print(con, "\n -eh ?");
}

// After each command: a key, unless one is already waiting.
void after_command(HwMenu& m) {
  Console& con = m.session.con;
  // Clearing the flag keeps an Esc from the last command from cutting short the next command's
  // prompts.
  con.prompt.escape_flag = 0;
  // A waiting key, typed or queued (A, U), skips the pause so the menu loop handles it on its next
  // turn.
  if (!key_poll(con)) hit_a_key(con, 0);
}

void bind_menu(HwMenu& m) {
  m.menu.items = menu_items(m);
  for (MenuItem& item : m.menu.items) {
    // Each command's callable is moved into a wrapper that runs after_command when the command is
    // done.
    auto run = std::move(item.run);
    item.run = [&m, run] {
      run();
      after_command(m);
    };
  }
  // '.', Return and Esc are added after all other items, with no text, and end the menu loop.
  for (int key : {static_cast<int>('.'), key::kReturn, key::kEscape})
    m.menu.items.push_back({key, nullptr, 0, [&m] { m.menu.quit = true; }});
  m.menu.show = [&m] { draw_menu(m); };
  // Unknown keys also go through after_command, so they get the same pause as a command.
  m.menu.unknown = [&m](int) { after_command(m); };
}

void print_entry_type(UnitSession& session) {
  Console& con = session.con;
  const UnitInfo& info = session.info;
  const UnitType& row = unit_type_row(info);
  console_print(con, "\n");
  console_puts_data(con, unit_type_label(row.code, static_cast<char>(info.version_letter)));
  console_print(con, ", version %d with\n rate : ", row.variant);
  for (int32_t code : row.rate_sensor) {
    console_print(con, " ");
    console_puts_data(con, sensor_name(code));
    console_print(con, " ");
  }
  console_print(con, "\n acce : ");
  for (int32_t code : row.acce_sensor) {
    console_print(con, " ");
    console_puts_data(con, sensor_name(code));
    console_print(con, " ");
  }
  console_print(con, "\n");
}

// Menu entry steps 3 and 4: a new unit chooses its type first.
void enter_unit(UnitSession& session) {
  UnitInfo& info = session.info;
  // A first serial of a range marks the unit as new; nothing here clears new_unit again.
  if (is_first_serial(info.serial)) session.production.new_unit = 1;
  if (session.production.new_unit) {
    console_print(session.con, "\nNew unit\n");
    // Esc (-1) leaves the type code and variant as they were, but the row is still looked up again
    // below.
    const int index = choose_unit_type(session, session.production.type_first);
    if (index >= 0) {
      info.type_code = static_cast<uint8_t>(kUnitTypes[index].code);
      info.variant = static_cast<uint8_t>(kUnitTypes[index].variant);
    }
    info.type_row = unit_type_find(info.type_code, info.variant);
    info.type_row_index = info.type_row;
    pause_ms(session.con, kNewUnitPauseMs);
  }
  // A type_row of 0 is treated as not yet looked up.
  if (info.type_row == 0) info.type_row = unit_type_find(info.type_code, info.variant);
  print_entry_type(session);
}

}  // namespace

int controller_family(int cpu_kind) {
  // Linear search, e.g. kind 8 gives 3, kind 50 gives 21, kind 6 gives 0.
  for (const FamilyOfKind& f : kFamilies)
    if (f.kind == cpu_kind) return f.family;
  return 0;
}

void auto_config(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  if (refresh_unit_info(session) != 0) {
    console_print(con, "\ndid not get info from MRU...");
    return;
  }
  // A nonzero board initialisation result stops Auto config before virginizing, the clock and the
  // file.
  if (board_init_sequence(session, defaults) != 0) return;
  virginize_new_unit(session);
  set_unit_clock(session, kClockWrite);
  // A failed transfer of mb.cfu (stored as mru.cfu) prints nothing and does not stop the sequence.
  if (send_file_to_unit(session, "mb.cfu", "mru.cfu") == 0) console_print(con, " OK ");
  console_print(con, "\nrestarting MRU...");
  restart_calibration(session);
  renew_udp_contact(session);
  console_print(con, "\n");
  // All six sensor serials are cleared before contact. finish_auto_config then waits while any of
  // the first three reads 1.
  for (int i = 0; i < 6; ++i) session.info.sensors[i].serial = 0;
  if (contact_with_retries(session) != 0) {
    console_print(con, "\ndid not get info from MRU...");
    return;
  }
  finish_auto_config(session, defaults);
}

void six_init_and_test(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  // Only controller kind 7 has an SIx board. An io_kind of -1 after the refresh means the board
  // was not found.
  if (session.info.cpu_kind != 7) {
    console_print(con, "\nhas no SIx board...");
    return;
  }
  if (refresh_unit_info(session) != 0) return;
  if (session.info.io_kind == -1) {
    console_print(con, "\nSIx not found. Init first");
    return;
  }
  // A sensor write failure stops the sequence before the restart.
  if (sensor_config(session, 1, 1) != 0) {
    console_print(con, "\ncould not write sensor info to MRU...");
    return;
  }
  console_print(con, "\nrestarting MRU...");
  restart_calibration(session);
  console_print(con, "\n");
  if (contact_with_retries(session) != 0) {
    console_print(con, "\ndid not get info from MRU...");
    return;
  }
  // The SIx report is written only when six_test returns 0. Key 6 counts only a positive result as
  // failure.
  if (six_test(session) != 0)
    console_print(con, "\nBoard failed!");
  else
    write_six_report(session, interface_defaults(session, defaults));
}

void send_web_files(UnitSession& session) {
  Console& con = session.con;
  console_print(con, "\nwrite Web server files..");
  // Every file is tried even when an earlier one fails; each failure prints "not OK" after the
  // name.
  for (const WebFile& f : kWebFiles) {
    console_print(con, "%s", f.shown);
    if (send_file_to_unit(session, std::string(kWebDir) + f.name, f.name) != 0)
      console_print(con, "not OK ");
  }
}

void hw_config_menu(UnitSession& session, UnitConfig&) {
  const int family = controller_family(session.info.cpu_kind);
  if (family == 0) return;
  build_type_choices(session, family);
  enter_unit(session);
  // The three results are set to 2 at every entry, so results from before the menu do not count.
  hit_a_key(session.con, 0);
  set_unit_output(*session.proto, 0);
  session.info.comm_result = 2;
  session.info.six_result = 2;
  session.info.board_test_result = 2;
  // Defaults start empty and are loaded here, living only until menu_loop returns.
  HwMenu m{session, {}, {}};
  load_board_defaults(session, m.defaults);
  bind_menu(m);
  // Runs until '.', Return or Esc sets quit.
  menu_loop(session.con, m.menu);
}

}  // namespace vorn
