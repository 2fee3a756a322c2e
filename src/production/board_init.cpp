// Board initialisation: the board, LTM and digital accelerometer records,
// written after the operator confirmed them (see board_init.h).
#include "production/board_init.h"

#include <string>

#include "console/prompts.h"
#include "production/scan_code.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "session/unit_tables.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// How long exchange_record lets exchange_frame wait for the unit's answer to a record, in seconds.
constexpr int kRecordWaitSeconds = 5;
// Typed serial numbers of init_board's boards must lie in 20..999999999; LTM boards share the
// lower bound but stop at kLtmSerialMax.
constexpr long kBoardSerialMin = 20;
constexpr long kBoardSerialMax = 999999999;
constexpr long kLtmSerialMax = 9900;
// Upper bound of a sensor's serial number in choose_sensor; the lower bound there is 0.
constexpr long kSensorSerialMax = 9999999;
constexpr uint32_t kSlotSerialUnset = 10;  // a slot serial below this takes the defaults
// LTM board positions in the record are this plus the axis: x 14, y 15, z 16.
constexpr int kLtmPositionX = 14;
// Accelerometer positions are kAccePositionX plus the axis (x 11, y 12, z 13), and 17 for the
// ninth position.
constexpr int kAccePositionX = 11;
constexpr int kAccePositionNinth = 17;
// Fourth byte of an accelerometer record: 8 for the x, y and z positions, 12 for the ninth.
constexpr int kAcceCodeAxis = 8;
constexpr int kAcceCodeNinth = 12;
// Rounds digital_acce_info runs when called with a negative axis; any other axis gets one round.
constexpr int kAcceRounds = 100;
constexpr int kAxes = 3;
constexpr int kLtmRecordHead = 10;  // the board record's bytes the LTM record shares

// One row per selector, indexed by the kSelect constants, so the table's order must match them and
// kBoardCodes.
struct BoardChoice {
  const char* text;
  int defaults_index;
  int slot;  // the unit record's board slot
};
// By selector: the title, the defaults entry and the board slot.
constexpr BoardChoice kBoardChoices[] = {
    {"\nInit SC7 board", kDefaultsSc7, 0},  {"\nInit SIB board", kDefaultsSib, 1},
    {"\nInit SID board", kDefaultsSid, 1},  {"\nInit SP9 board", kDefaultsSp9, 1},
    {"\nInit SC8 board", kDefaultsSc8, 0},  {"\nInit SC9 board", kDefaultsSc9, 0},
    {"\nInit DERU board", kDefaultsDeru, 1},
};
// Seven selectors; init_board and the selector helpers reject anything outside 0..kSelectors-1.
constexpr int kSelectors = sizeof kBoardChoices / sizeof kBoardChoices[0];
// Board code per selector, in the same order as kBoardChoices; selector_board_code replaces SC7 by
// MSID in IMU mode.
constexpr int kBoardCodes[kSelectors] = {kBoardSc7, kBoardSib, kBoardSid, kBoardSp9,
                                         kBoardSc8, kBoardSc9, kBoardDeru};

// Scanned board names, tested in this order; the last that matches wins.
struct ScanName {
  const char* part;
  int selector;
};
// Order matters: a label with "MSID" also contains "SID", so it first selects SID and then, MSID
// being last, ends as kSelectSc7.
constexpr ScanName kScanNames[] = {{"SC7", kSelectSc7}, {"SC8", kSelectSc8}, {"SC9", kSelectSc9},
                                   {"SIB", kSelectSib}, {"SID", kSelectSid}, {"SP9", kSelectSp9},
                                   {"REM", kSelectDeru}, {"MSID", kSelectSc7}};

// Returns the caller's selector when no part is found in the scanned board name, e.g. "XYZ" keeps
// it, "SP9-04" gives kSelectSp9.
int scanned_selector(const std::string& board, int selector) {
  for (const ScanName& n : kScanNames)
    if (board.find(n.part) != std::string::npos) selector = n.selector;
  return selector;
}

// The prompts set the console's escape flag when the operator pressed Esc, so callers test it
// after every prompt.
bool was_escaped(UnitSession& session) { return session.con.prompt.escape_flag != 0; }

// Asks serial, version and revision, offering the slot's values. False on Esc.
bool ask_board_values(UnitSession& session, BoardInfo& slot, long serial_max) {
  Console& con = session.con;
  slot.serial = static_cast<uint32_t>(
      prompt_int(con, "\nser.no : ", kBoardSerialMin, serial_max, static_cast<long>(slot.serial)));
  if (was_escaped(session)) return false;
  slot.version = static_cast<uint8_t>(prompt_char(con, "\nvers   : ", 'A', 'Z', slot.version));
  if (was_escaped(session)) return false;
  slot.revision = static_cast<uint8_t>(prompt_char(con, "\nrev    : ", 'A', 'Z', slot.revision));
  return !was_escaped(session);
}

// The batch is not copied; callers take the batch text from the defaults entry themselves.
void take_defaults(BoardInfo& slot, const BoardDefault& d) {
  slot.serial = static_cast<uint32_t>(d.next_serial);
  slot.version = static_cast<uint8_t>(d.version);
  slot.revision = static_cast<uint8_t>(d.revision);
}

void take_scan(BoardInfo& slot, const ScanCode& code) {
  slot.serial = static_cast<uint32_t>(code.serial);
  slot.version = static_cast<uint8_t>(code.version);
  slot.revision = static_cast<uint8_t>(code.revision);
}

// After an acknowledged board record: the next serial number is offered, and
// the kinds with a board file get their file rewritten.
void advance_defaults(BoardDefaults& defaults, int index, const BoardInfo& slot,
                      const std::string& text, bool rewrite) {
  // The next offer is one above what was written, e.g. serial 60 written gives 61.
  BoardDefault& d = defaults.boards[index];
  d.next_serial = static_cast<int>(slot.serial) + 1;
  if (!rewrite) return;
  // Members in BoardDefault order (version, revision, next serial, batch); a scanned board writes
  // "QRcode" as its batch.
  BoardDefault written{static_cast<char>(slot.version), static_cast<char>(slot.revision),
                       d.next_serial, text};
  // Reached only with rewrite; the in-memory entry has already advanced before this call.
  save_board_default(index, written);
}

// Among init_board's selectors only these three rewrite their board file; SC7, SC8, SC9 and DERU
// advance in memory only.
bool has_board_file(int selector) {
  return selector == kSelectSib || selector == kSelectSid || selector == kSelectSp9;
}

// The sensors of one kind as a choice list.
struct SensorChoice {
  std::vector<const char*> names;
  std::vector<int> codes;
};
// names and codes stay parallel: the n-th name belongs to the n-th code, in kSensorTypes order.
SensorChoice sensors_of_kind(int kind) {
  SensorChoice c;
  for (int i = 0; i < kSensorTypeRows; ++i) {
    if (kSensorTypes[i].kind != kind) continue;
    c.names.push_back(kSensorTypes[i].name);
    c.codes.push_back(kSensorTypes[i].code);
  }
  return c;
}

// Chooses a sensor of the kind and its serial number; false on Esc.
bool choose_sensor(UnitSession& session, const char* format, char axis, int kind, uint16_t& code,
                   uint32_t& serial) {
  Console& con = session.con;
  const SensorChoice c = sensors_of_kind(kind);
  // format carries one %c for the axis letter; snprintf cuts the prompt at 39 characters.
  char prompt[40];
  std::snprintf(prompt, sizeof prompt, format, axis);
  const int pick = prompt_choice(con, prompt, c.names.data(), 0, static_cast<int>(c.names.size()), 0);
  // The empty-list test comes before codes[pick] is read, so a kind without sensors returns false
  // without indexing the empty vector.
  if (was_escaped(session) || c.names.empty()) return false;
  code = static_cast<uint16_t>(c.codes[pick]);
  console_puts_data(con, sensor_name(code), '1');
  // The serial passed in is offered as the default, within 0..kSensorSerialMax.
  serial = static_cast<uint32_t>(
      prompt_int(con, "  serial number: ", 0, kSensorSerialMax, static_cast<long>(serial)));
  return !was_escaped(session);
}

// Axis 0..2 gives 11..13 and kAcceNinth gives 17; axis_letter maps them likewise to x, y, z and
// '9'.
int acce_position(int axis) { return axis == kAcceNinth ? kAccePositionNinth : kAccePositionX + axis; }
char axis_letter(int axis) { return axis == kAcceNinth ? '9' : static_cast<char>('x' + axis); }

// Layout: command, record kind, position, 8 or 12, the code (16 bits big-endian), the serial (32
// bits big-endian); these ten bytes are padded with zeros to kAcceRecordLength, 13.
std::vector<uint8_t> acce_record(int axis, uint16_t code, uint32_t serial) {
  ByteWriter w;
  w.u8(cat::kCmdHardware);
  w.u8(cat::kHwBoardRecord);
  w.u8(static_cast<uint8_t>(acce_position(axis)));
  w.u8(axis == kAcceNinth ? kAcceCodeNinth : kAcceCodeAxis);
  w.be16(code);
  w.be32(serial);
  w.zeros(kAcceRecordLength - w.size());
  return w.take();
}

// Asks before configuring an accelerometer and sends its record.
void configure_acce(UnitSession& session, int axis, uint16_t code, uint32_t serial) {
  // Nothing is sent unless the operator answers yes, which is the offered answer.
  if (prompt_yes_no(session.con, "\n - OK to configure ?", 1) != 1) return;
  if (exchange_record(session, acce_record(axis, code, serial)) != 0)
    console_print(session.con, "^5\n - write failure - ");
  else
    console_print(session.con, "\n - written");
}

}  // namespace

// Six single bytes and the 32-bit big-endian serial make ten bytes; zeros pad them to 13. Position
// and code are cut to one byte.
std::vector<uint8_t> board_record(int position, int code, char version, char revision,
                                  uint32_t serial) {
  ByteWriter w;
  w.u8(cat::kCmdHardware);
  w.u8(cat::kHwBoardRecord);
  w.u8(static_cast<uint8_t>(position));
  w.u8(static_cast<uint8_t>(code));
  w.u8(static_cast<uint8_t>(version));
  w.u8(static_cast<uint8_t>(revision));
  w.be32(serial);
  w.zeros(kBoardRecordLength - w.size());
  return w.take();
}

std::vector<uint8_t> ltm_record(int position, int code, char version, char revision,
                                uint32_t serial, uint16_t rate_code, uint32_t rate_serial,
                                uint16_t acce_code, uint32_t acce_serial) {
  // resize drops the board record's three padding bytes, keeping its ten-byte head.
  std::vector<uint8_t> r = board_record(position, code, version, revision, serial);
  r.resize(kLtmRecordHead);
  ByteWriter w;
  w.bytes(r.data(), r.size());
  // 10 + 2 + 4 + 2 + 4 = 22 bytes; two zeros bring them to 24.
  w.be16(rate_code);
  w.be32(rate_serial);
  w.be16(acce_code);
  w.be32(acce_serial);
  w.zeros(kLtmRecordLength - w.size());
  return w.take();
}

// Out-of-range selectors give board code 0.
int selector_board_code(int selector, bool imu) {
  if (selector < 0 || selector >= kSelectors) return 0;
  if (selector == kSelectSc7 && imu) return kBoardMsid;
  return kBoardCodes[selector];
}

// An out-of-range selector falls back to entry 0, the SC7 entry.
int selector_defaults_index(int selector) {
  return selector >= 0 && selector < kSelectors ? kBoardChoices[selector].defaults_index : 0;
}

int exchange_record(UnitSession& session, const std::vector<uint8_t>& payload) {
  // The answer frame is read and dropped; callers see only the exchange result, 0 for success.
  CommandFrame f = command_frame_bytes(payload);
  RxFrame answer{};
  return exchange_frame(*session.proto, f, kRecordWaitSeconds, answer);
}

int init_board(UnitSession& session, BoardDefaults& defaults, int selector) {
  if (selector < 0 || selector >= kSelectors) return -1;
  ScanCode code;
  // A scanned label can override the selector; a typed entry keeps it.
  const int entry = scan_or_keyboard(session, "\nScan or keyboard entry ?", code);
  if (entry == kEntryBadScan) return -1;
  if (entry == kEntryScanned) selector = scanned_selector(code.board, selector);
  const bool imu = session.contact.imu_unit;
  const BoardChoice& choice = kBoardChoices[selector];
  const int board_code = selector_board_code(selector, imu);
  console_print(session.con, "%s",
                selector == kSelectSc7 && imu ? "\nInit MSID board" : choice.text);
  // SC7, SC8 and SC9 use slot 0; SIB, SID, SP9 and DERU all share slot 1 and its batch text.
  BoardInfo& slot = session.info.boards[choice.slot];
  std::string& text = session.production.board_text[choice.slot];
  if (entry == kEntryScanned) {
    take_scan(slot, code);
    text = "QRcode";
  } else {
    // Typed entry always restarts from the defaults entry, unlike init_ltm_board, which keeps a
    // slot serial of 10 or more.
    take_defaults(slot, defaults.boards[choice.defaults_index]);
    text = defaults.boards[choice.defaults_index].batch;
    if (!ask_board_values(session, slot, kBoardSerialMax)) return -1;
  }
  // The slot code is set before the confirmation, so a declined write still leaves the slot
  // changed in session.info.
  slot.code = static_cast<int16_t>(board_code);
  // Controllers go to position 0, the others to their selector: SIB 1, SID 2, SP9 3, DERU 6.
  const int position = choice.slot == 0 ? 0 : selector;
  const auto record = board_record(position, board_code, static_cast<char>(slot.version),
                                   static_cast<char>(slot.revision), slot.serial);
  // Declining returns the selector, not 0, and leaves the defaults untouched.
  if (prompt_yes_no(session.con, "\n - OK to init Board ?", 1) != 1) return selector;
  if (exchange_record(session, record) != 0) {
    console_print(session.con, "^5\n - write failure - ");
    return -1;
  }
  console_print(session.con, "\n - written");
  // Defaults advance only after the unit acknowledged the record.
  advance_defaults(defaults, choice.defaults_index, slot, text, has_board_file(selector));
  return 0;
}

int init_ltm_board(UnitSession& session, BoardDefaults& defaults, int axis) {
  Console& con = session.con;
  // Offers the current axis letter; letter - 'x' turns x, y, z into 0, 1, 2.
  const int letter = prompt_char(con, "\nLTM sensor  (x,y,z): ", 'x', 'z', 'x' + axis);
  if (was_escaped(session)) return -1;
  axis = letter - 'x';
  // z uses the LTM2 code and defaults entry; x and y share the LTM1 entry, so their serials come
  // from one sequence.
  const bool z = axis == 2;
  const int board_code = z ? kBoardLtm2 : kBoardLtm1;
  const int index = z ? kDefaultsLtm2 : kDefaultsLtm1;
  // LTM boards fill slots 3, 4 and 5.
  BoardInfo& slot = session.info.boards[3 + axis];
  std::string& text = session.production.board_text[3 + axis];
  ScanCode code;
  const int entry = scan_or_keyboard(session, "\nScan or keyboard entry ..", code);
  if (entry == kEntryBadScan) return -1;
  if (entry == kEntryScanned) {
    // A label of the wrong kind stops here after the operator saw it and pressed a key; the slot
    // is not touched.
    if (code.board.find(z ? "LTM2" : "LTM1") == std::string::npos) {
      console_print(con, "\n - wrong board code '");
      console_puts_data(con, code.board);
      console_print(con, "'");
      key_wait(con);
      return -1;
    }
    take_scan(slot, code);
    text = "QRcode";
  } else {
    // Slot serials of 10 or more are offered again as they are; lower ones take the defaults.
    if (slot.serial < kSlotSerialUnset) take_defaults(slot, defaults.boards[index]);
    text = defaults.boards[index].batch;
    if (!ask_board_values(session, slot, kLtmSerialMax)) return -1;
  }
  slot.code = static_cast<int16_t>(board_code);
  // These are copies: the chosen sensor codes and serials go into the record only, and
  // session.info.sensors stays as it was.
  SensorInfo rate = session.info.sensors[axis];
  SensorInfo acce = session.info.sensors[3 + axis];
  if (!choose_sensor(session, "\nRate %c type:   ", static_cast<char>(letter), kSensorLtmRate,
                     rate.code, rate.serial) ||
      !choose_sensor(session, "\nAcce %c type:   ", static_cast<char>(letter), kSensorLtmAcce,
                     acce.code, acce.serial))
    return -1;
  // Position 14, 15 or 16 by axis.
  const auto record = ltm_record(kLtmPositionX + axis, board_code, static_cast<char>(slot.version),
                                 static_cast<char>(slot.revision), slot.serial, rate.code,
                                 rate.serial, acce.code, acce.serial);
  // Declining returns 2 just like a written record, but leaves the defaults alone.
  if (prompt_yes_no(con, "\n - OK to init Board ?", 1) != 1) return 2;
  if (exchange_record(session, record) != 0) {
    console_print(con, "\n - write failure - ");
    return -1;
  }
  console_print(con, "\n - written");
  // LTM entries always rewrite their board file.
  advance_defaults(defaults, index, slot, text, true);
  return 2;
}

int digital_acce_info(UnitSession& session, int axis) {
  Console& con = session.con;
  // Negative axis: up to 100 rounds starting at x; otherwise a single round at that axis.
  const int rounds = axis < 0 ? kAcceRounds : 1;
  int current = axis < 0 ? 0 : axis;
  for (int round = 0; round < rounds; ++round) {
    const int c = prompt_char(con, "\nAcce sensor  (x,y,z,9): ", '9', 'z', axis_letter(current));
    // The prompt's range '9'..'z' also admits other characters, so only '9' and x..z pass this
    // test.
    if (was_escaped(session) || !(c == '9' || (c >= 'x' && c <= 'z'))) return -1;
    current = c == '9' ? kAcceNinth : c - 'x';
    uint16_t code = 0;
    // The serial starts at 0 each round, so choose_sensor offers 0.
    uint32_t serial = 0;
    if (!choose_sensor(session, "\nAcce %c type:   ", static_cast<char>(c), kSensorDigitalAcce,
                       code, serial))
      return -1;
    // Declining here does not end the loop; the next round follows.
    configure_acce(session, current, code, serial);
    // x moves to y and y to z; z and the ninth position are offered again in the next round.
    if (current < 2) ++current;
    console_print(con, "\n");
  }
  return 2;
}

int digital_acce_identity(UnitSession& session, int axis) {
  const UnitInfo& info = session.info;
  // The ninth position takes z's sensor: index 2, so its code is acce_sensor[2] and its serial
  // sensors[5].
  const int index = axis == kAcceNinth ? 2 : axis;
  const uint16_t code = static_cast<uint16_t>(unit_type_row(info).acce_sensor[index]);
  // The serial comes from sensors[3 + index], the accelerometer entries following the three rate
  // sensors.
  configure_acce(session, axis, code, info.sensors[kAxes + index].serial);
  return 2;
}

}  // namespace vorn
