// The board initialisation sequence of a new unit: the sensor interface
// board when it is missing, the checks of the boards found, the system
// configuration, the sensor information and the LTM boards.
#include <string>

#include "console/prompts.h"
#include "production/board_init.h"
#include "production/hw_config.h"
#include "production/scan_code.h"
#include "protocol/catalogue.h"
#include "session/unit_tables.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// Three rate axes. In check_ltm_boards sensors[i] is axis i's rate sensor and sensors[kAxes + i]
// its accelerometer.
constexpr int kAxes = 3;
constexpr uint32_t kBoardSerialMin = 20;
constexpr uint32_t kBoardSerialMax = 9900;
constexpr uint32_t kSp9SerialMax = 99999999;
// The LTM boards sit in boards[3..5], one per axis, so axis i reads boards[kLtmSlot + i].
constexpr int kLtmSlot = 3;

// Typed labels carry serial numbers 20..max; scanned labels their own range.
bool serial_ok(uint32_t serial, uint32_t max) {
  // The typed range includes both ends: with max 9900, both 20 and 9900 pass and 19 fails. The
  // scanned range excludes both of its bounds.
  const bool typed = serial >= kBoardSerialMin && serial <= max;
  const bool scanned = serial > kScanSerialAbove && serial < kScanSerialBelow;
  return typed || scanned;
}
bool letters_ok(const BoardInfo& b) {
  // Both letters must be upper case A..Z. Any other byte fails, a zero byte included.
  return b.version >= 'A' && b.version <= 'Z' && b.revision >= 'A' && b.revision <= 'Z';
}

void print_board(Console& con, const std::string& name, const char* gap, const BoardInfo& b) {
  console_print(con, "\n");
  console_puts_data(con, name);
  console_print(con, "%sser_no %d,  ver ", gap, static_cast<int>(b.serial));
  // The array has no terminator, so sizeof gives exactly its seven bytes: the version, " rev " and
  // the revision go out as one string.
  const char marks[] = {static_cast<char>(b.version), ' ', 'r', 'e', 'v', ' ',
                        static_cast<char>(b.revision)};
  console_puts_data(con, std::string(marks, sizeof marks));
}

// Prints a board and checks it; the failure names the board as given.
bool check_board(Console& con, const std::string& name, const char* gap, const BoardInfo& b,
                 uint32_t max, const char* failure, const std::string& failed_name) {
  print_board(con, name, gap, b);
  // The board is printed before it is judged, so any failure line follows its details. Passing
  // needs both the serial range and the letters.
  if (serial_ok(b.serial, max) && letters_ok(b)) return true;
  console_print(con, failure, failed_name.c_str());
  return false;
}

bool is_ltm(const BoardInfo& b) { return b.code == kBoardLtm1 || b.code == kBoardLtm2; }

// Step 2: an SC7 unit without its sensor interface board gets one first.
int init_missing_interface(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  console_print(con, "\nSIx board not initialized");
  // The default answer 1 picks the SID and any other answer picks the SIB. A negative answer
  // abandons the step with -1.
  const int sid = prompt_yes_no(con, "\n - SID ?", 1);
  if (sid < 0) return -1;
  if (init_board(session, defaults, sid == 1 ? kSelectSid : kSelectSib) != 0) return -1;
  // After the board is written the unit restarts, and it must answer again within
  // contact_with_retries before the board checks go on.
  session_restart_unit(session.hooks, cat::kRestartCalibration);
  if (contact_with_retries(session) == 0) return 0;
  console_print(con, " did not get info from MRU...:)");
  return -1;
}

// Step 8: the LTM boards behind the rate sensors read through them.
void check_ltm_boards(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  bool all_passed = true;
  for (int i = 0; i < kAxes; ++i) {
    // Only axes whose rate sensor reads out through an LTM board have such a board to check.
    if (info.sensors[i].code != kReadoutLtmRate) continue;
    const BoardInfo& b = info.boards[kLtmSlot + i];
    // A slot without an LTM code gets an LTM board written for that axis. A present board that
    // fails its check gets the same.
    if (!is_ltm(b)) {
      all_passed = false;
      init_ltm_board(session, defaults, i);
    } else if (!check_board(con, board_name(b.code), "", b, kBoardSerialMax, "  -> %s board not OK",
                            "LTM")) {
      all_passed = false;
      init_ltm_board(session, defaults, i);
    }
    // On cpu kind 9, each axis whose accelerometer is not read through LTM calls
    // digital_acce_info. This runs once per such axis.
    if (info.cpu_kind == 9 && info.sensors[kAxes + i].code != kReadoutLtmAcce)
      digital_acce_info(session, kAcceNinth);
  }
  // The second pass runs only when every axis passed on the first. It prints and checks the LTM
  // boards again.
  if (!all_passed) return;
  for (int i = 0; i < kAxes; ++i) {
    const BoardInfo& b = info.boards[kLtmSlot + i];
    if (is_ltm(b))
      check_board(con, board_name(b.code), "", b, kBoardSerialMax, "  -> %s board not OK", "LTM");
  }
}

}  // namespace

int board_init_sequence(UnitSession& session, BoardDefaults& defaults) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  ProductionState& p = session.production;
  // Results and checks are reset first, so an early return leaves them at 0 rather than at an
  // earlier run's values.
  info.init_result = 0;
  info.sensor_init_result = 0;
  p.controller_check = p.interface_check = p.sp9_check = 0;
  const bool sc7 = info.boards[0].code == kBoardSc7;
  // Only an SC7 controller whose io_kind is -1 gets its interface board made first. A failure
  // there ends the sequence with -1.
  if (sc7 && info.io_kind == -1 && init_missing_interface(session, defaults) != 0) return -1;
  console_print(con, "\nBoards found: ");
  p.controller_check = check_board(con, info.cpu_name, " ", info.boards[0], kBoardSerialMax,
                                   "  -> %s board not OK ", info.cpu_name);
  // Without an SC7 the interface flag is simply true. Likewise sp9_check is true unless boards[0]
  // is an SC9, whose boards[1] is checked against the eight-digit limit.
  p.interface_check = !sc7 || check_board(con, info.io_name, " ", info.boards[1], kBoardSerialMax,
                                          "  -> %s board not OK", info.io_name);
  p.sp9_check = info.boards[0].code != kBoardSc9 ||
                check_board(con, board_name(info.boards[1].code), "", info.boards[1],
                            kSp9SerialMax, "  -> %s board not OK", "SP9");
  // The system and sensor configuration run even after failed board checks. Their results are
  // gathered in the final message.
  if (system_hw_config(session, 0) == 0) info.init_result = 1;
  if (con.prompt.escape_flag) return -1;
  // A new unit gets the default sensor configuration first. new_unit is cleared only once
  // sensor_config returns 0, so a failed run keeps it set.
  if (p.new_unit) default_sensor_config(session, 1);
  if (sensor_config(session, 0, 0) == 0) {
    info.sensor_init_result = 1;
    p.new_unit = 0;
  }
  if (con.prompt.escape_flag) return -1;
  check_ltm_boards(session, defaults);
  // The first failure in this order is reported. For example, init_result 1 with controller_check
  // 0 prints "ScxInit not OK".
  const char* failed = !info.init_result        ? "\n SysInit not OK"
                       : !p.controller_check    ? "\n ScxInit not OK"
                       : !p.interface_check     ? "\n SIxInit not OK"
                       : !info.sensor_init_result ? "\n Sensorinit not OK"
                                                  : nullptr;
  if (failed == nullptr) {
    console_print(con, "\n all written OK");
    return 0;
  }
  console_print(con, "%s", failed);
  return -1;
}

}  // namespace vorn
