// The production reports: the processor board test report (.tst), the
// sensor interface board report and the unit's hardware configuration
// report (.cfg). Texts are built whole, then written through a temporary
// file and a rename, with CR LF line ends.
//
// Kept true: a report says "ok" or "tested OK" only for a test that ran and
// passed, names only the bring-up steps that finished and every step whose
// errors the operator went past; the board report's "Board ok" and the
// screen's green label come from board_verdict alone. Board report dates
// are the bench's local time. A board defaults file never goes back to a lower
// serial number.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "console/file_helpers.h"
#include "console/number_text.h"
#include "console/prompts.h"
#include "platform/clock_local.h"
#include "production/board_tests.h"
#include "session/paths.h"
#include "session/unit_files.h"
#include "session/unit_tables.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// io_kind 1 means a SID board; any other value is reported as SIB.
constexpr int kSidKind = 1;
// Seven voltage readings; the entry after them, cpu.voltages[7], is the temperature.
constexpr int kVoltageLines = 7;
// Voltages are held in thousandths, e.g. 5012 prints as 5.012.
constexpr double kMilli = 1000.0;
// Longest .cfg file name prompt_string accepts.
constexpr int kCfgNameMax = 80;
constexpr int kNameTries = 16;  // names asked before the .cfg report gives up
constexpr int kRingLaserFirst = 132;
constexpr int kRingLaserLast = 146;
constexpr uint32_t kDitherSerialAbove = 1000;
// Q factors are held in millionths, e.g. 998750 prints as 0.99875.
constexpr double kMillionth = 1e6;
// Instrument family whose type line adds the KVS variant text.
constexpr int kFamilyKvsReport = 2;
// Board slots listed in the .cfg report.
constexpr int kSlotCount = 8;
// First lines of defaults files are read up to 255 characters.
constexpr size_t kDefaultsLineCap = 255;

// Each char goes through unsigned char so toupper never sees a negative value.
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}

// The board reports' date: the bench's local time, as the operator and the
// label on the board go by the wall clock. (The .cfg report keeps the time
// text of the unit's files, UTC.)
std::string now_date(const UnitSession& s) {
  const int64_t now = s.clock->calendar_seconds();
  // The offset is taken for the same instant and added before the date is formatted.
  return date_text(now + local_offset_s(now));
}

// Codes missing from kSensorTypes leave their sensor out of the .cfg report.
bool sensor_known(int code) {
  for (int i = 0; i < kSensorTypeRows; ++i)
    if (kSensorTypes[i].code == code) return true;
  return false;
}

// Indexed like info.sensors: rate sensors 0..2, accelerometers 3..5.
const char* kPositionLabels[6] = {
    "Roll  Rate Sensor   ", "Pitch Rate Sensor   ", "Yaw   Rate Sensor   ",
    "Roll  Accelerometer ", "Pitch Accelerometer ", "Yaw   Accelerometer ",
};

// Type codes 12, 18, 33 and 34 label every slot "IntSer", type 13 only its accelerometer slots
// 3..5.
const char* serial_label(int type_code, int slot) {
  const bool inner = type_code == 12 || type_code == 18 || type_code == 33 || type_code == 34 ||
                     (type_code == 13 && slot >= 3);
  return inner ? "IntSer " : "Serial ";
}

// 1 gives ok, 2 not tested, any other value not ok.
const char* result_text(int result, const char* ok, const char* not_tested, const char* not_ok) {
  return result == 1 ? ok : result == 2 ? not_tested : not_ok;
}

// Writes text to path, making its folder when missing; false when the file
// could not be made.
bool write_report(const std::string& path, const std::string& text) {
  // The folder is made first; the result is commit's, so a file that opened but could not be
  // completed still gives false.
  make_parent_folder(path);
  ReplaceFile file(path);
  if (!file.is_open()) return false;
  file.write_text(text);
  return file.commit();
}

// Asks before an existing report is replaced; false when the operator says no.
bool may_overwrite(UnitSession& s, const std::string& path) {
  // A missing file is written without asking; yes is the offered answer.
  if (!file_exists(path)) return true;
  console_print(s.con, "\n\nWarning: '");
  console_puts_plain(s.con, path.c_str());
  console_print(s.con, "' exist, overwriting...");
  return prompt_yes_no(s.con, "", 1) == 1;
}

std::string io_name(const UnitSession& s) { return s.info.io_kind == kSidKind ? "SID" : "SIB"; }

// The serial number a defaults file holds first; 0 when it has none.
int defaults_file_serial(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  int serial = 0;
  if (in && read_text_line(in, line, kDefaultsLineCap)) std::sscanf(line.c_str(), "%d", &serial);
  return serial;
}

}  // namespace

// Errors land in ec and are ignored, so this never throws; a bare file name has no folder to make.
void make_parent_folder(const std::string& path) {
  const std::filesystem::path folder = std::filesystem::path(path).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
}

// Board ok needs result 0, passed communication and high/low tests (1), a passed sensor interface
// test for kind 8 only, and no step the operator went past.
bool board_verdict(const UnitSession& s, int result) {
  const UnitInfo& i = s.info;
  return result == 0 && i.comm_result == 1 && i.hilo_result == 1 &&
         (s.production.cpu.kind != 8 || i.board_test_result == 1) && s.production.overrides.empty();
}

// The max keeps the file from going back: a file holding 75 with next 61 writes 75; a missing file
// gives 0, so 61. Version, revision and batch are always replaced.
bool advance_defaults_file(const std::string& path, int next_serial, char version, char revision,
                           const std::string& batch) {
  const int serial = std::max(next_serial, defaults_file_serial(path));
  return write_report(path, format_text("%d %c %c ", serial, version, revision) + batch + "\n");
}

// E.g. name "sc7" and serial 42 give "sc7/sc7_0042.tst" under report_dir.
std::string board_report_path(const UnitSession& s) {
  const CpuBoardRecord& cpu = s.production.cpu;
  return site_path(s.production.options.report_dir +
                   format_text("%s/%s_%04d.tst", cpu.name.c_str(), cpu.name.c_str(), cpu.serial));
}

std::string board_report_text(const UnitSession& s, int result) {
  const CpuBoardRecord& cpu = s.production.cpu;
  const ProductionState& p = s.production;
  const UnitInfo& info = s.info;
  std::string t = "MRUBT0694\n";
  t += "Test of MRU " + upper(cpu.name) + " board  " + now_date(s) + "\n";
  // The code field is always printed as 0; the batch is appended after the formatted part.
  t += format_text("\nserial : %4d   vers : %c   rev : %c  code : %d  batch : ", cpu.serial,
                   cpu.version, cpu.revision, 0) +
       cpu.batch + "\n";
  t += std::string("\nTest Software ") + kVersionText + "\n";
  t += board_verdict(s, result) ? "\nBoard ok\n" : "\nBoard NOT ok\n";
  // One line per overridden step, right after the verdict, which those steps already made "NOT
  // ok".
  for (const std::string& step : p.overrides) t += "Operator went on past errors: " + step + "\n";
  t += "\nVoltages";
  for (int i = 0; i < kVoltageLines; ++i) t += format_text(" %8.3f", cpu.voltages[i] / kMilli);
  t += format_text("\nTemp     %8.3f", cpu.voltages[kVoltageLines] / kMilli);
  t += "\n";
  // Each bring-up line appears only when its step finished in this session's production state.
  if (p.monitor_burned) t += "\nMonitor burned, vers " + p.options.monitor_file;
  if (p.program_written) t += "\nrun.bex written,vers " + s.options->program_file;
  if (p.config_written) t += "\nmru.cfu written";
  if (p.eeprom_written) t += "\nEEPROM  written";
  t += format_text("\nCPLD    vers %d", cpu.cpld_version);
  t += info.comm_result == 1 ? "\nCommunication    tested OK\n" : "\nCommunication    tested NOT OK\n";
  t += info.hilo_result == 1 ? format_text("\nHigh/low voltage tested OK :  %8.3f    %8.3f\n",
                                           info.hilo_high, info.hilo_low)
                             : "\nHigh/low voltage tested NOT OK\n";
  // Only kind 8 prints the sensor interface line, matching board_verdict, which checks that test
  // only for kind 8.
  if (cpu.kind == 8)
    t += info.board_test_result == 1 ? "\nSensor interface tested OK\n"
                                     : "\nSensor interface tested NOT OK\n";
  return t;
}

std::string six_report_path(const UnitSession& s, const BoardDefault& board) {
  // Named by the board's serial, held in next_serial, e.g. SID board 61 gives "sid/sid_0061.tst".
  const std::string dir = s.info.io_kind == kSidKind ? "sid/sid_" : "sib/sib_";
  return site_path(s.production.options.report_dir + dir +
                   format_text("%04d.tst", board.next_serial));
}

std::string six_report_text(const UnitSession& s, const BoardDefault& b) {
  const std::string name = io_name(s);
  std::string t = s.info.io_kind == kSidKind ? "MRUBT0695\n" : "MRUBT0694\n";
  t += "Test of MRU " + name + " board  " + now_date(s);
  t += format_text("\nserial : %4d   vers : %c   rev : %c  code : %d\n", b.next_serial,
                   b.version, b.revision, 0);
  t += std::string("\nTest Software ") + kVersionText + "\n";
  // This report's verdict rests on six_result alone; a 2 prints Not tested below but still "Board
  // NOT ok".
  t += s.info.six_result == 1 ? "\nBoard ok\n" : "\nBoard NOT ok\n";
  t += "\n" + name +
       result_text(s.info.six_result, " interface tested OK\n", " interface Not tested\n",
                   " interface tested NOT OK\n");
  return t;
}

int write_six_report(UnitSession& s, const BoardDefault& board) {
  const std::string path = six_report_path(s, board);
  // Refusing the overwrite returns 0 and leaves the defaults file alone.
  if (!may_overwrite(s, path)) return 0;
  if (write_report(path, six_report_text(s, board))) {
    console_print(s.con, "\nfile ");
    console_puts_plain(s.con, path.c_str());
    console_print(s.con, " written , remember to affix a green label on Board ");
  } else {
    console_print(s.con, "\ncould not open ");
    console_puts_plain(s.con, (path + "\n").c_str());
  }
  // The file name comes from io_name, e.g. "SID_brd.txt" under board_dir.
  const std::string defaults = site_path(s.production.options.board_dir + io_name(s) + "_brd.txt");
  // Offers the board serial plus one next, e.g. 61 gives 62 unless the file already holds more;
  // this runs whether or not the report could be written.
  advance_defaults_file(defaults, board.next_serial + 1, board.version, board.revision, board.batch);
  // 1 once the overwrite was allowed, whatever the write's outcome.
  return 1;
}

std::string hw_report_text(const UnitSession& s) {
  const UnitInfo& info = s.info;
  const ProductionState& p = s.production;
  // The unit type row is chosen by type_row and supplies the family and hardware class.
  const UnitType& row = kUnitTypes[info.type_row];
  std::string t = "T173098\n% HW Configuration report for Velkor MRU series instrument\n\n";
  t += "Written          : " + date_text(s.clock->calendar_seconds()) + "\n";  // the unit's UTC
  t += format_text("Serial number    : %ld\n\n", static_cast<long>(info.serial));
  t += "Instrument type  : " + unit_type_model(info.type_code) + " " +
       (row.family == kFamilyKvsReport ? kvs_variant_report(info.kvs_variant) : "") + "\n";
  t += format_text("Version          : %c %d %d %d %d\n", info.version_letter, info.variant,
                   info.options, row.hw_class, info.kvs_variant);
  t += "Install date     : " + date_text(p.install_time) + "\n";
  t += "\nBoards installed :\n";
  for (int i = 0; i < kSlotCount; ++i) {
    const BoardInfo& b = info.boards[i];
    // Slots with board code 0 are empty and skipped.
    if (b.code == 0) continue;
    t += format_text(" type : %d", b.code) + " " + board_name(b.code) +
         format_text(" vers: %c rev: %c  SW code: %2d  Serial no: %3u\n", b.version, b.revision,
                     b.number, b.serial);
  }
  t += "\nSensors installed :\n";
  for (int i = 0; i < 6; ++i) {
    const SensorInfo& sensor = info.sensors[i];
    if (!sensor_known(sensor.code)) continue;
    t += std::string(" ") + kPositionLabels[i] + " " + sensor_name(sensor.code) + "  ";
    // Serials of 0 or 1 are left out.
    if (sensor.serial > 1)
      t += std::string(serial_label(info.type_code, i)) +
           format_text("no: %ld", static_cast<long>(sensor.serial));
    // Only rate slots 0..2 get dither and Q, and only for ring-laser codes with a serial above
    // 1000.
    if (i < 3 && sensor.code >= kRingLaserFirst && sensor.code <= kRingLaserLast &&
        sensor.serial > kDitherSerialAbove)
      t += format_text("  dither %3d  Q %7.5f", p.dither[i], p.q_factor[i] / kMillionth);
    t += "\n";
  }
  // The voltages are labelled with the board in slot 0.
  t += "\nVoltages on " + board_name(info.boards[0].code) + " : ";
  for (int i = 0; i < kVoltageLines; ++i) t += format_text(" %7.2f", info.volts[i]);
  t += "\nTemperatures    : ";
  // Five temperature readings.
  for (int i = 0; i < 5; ++i) t += format_text(" %7.2f", info.temps[i]);
  t += "\n";
  // Communication and sensor interface lines use result_text, so a 2 prints Not tested.
  t += std::string("\n") +
       result_text(info.comm_result, "Communication tested OK", "Communication Not tested",
                   "Communication tested NOT OK") +
       "\n\n";
  t += std::string(result_text(info.six_result, "Sensor interface tested OK",
                               "Sensor interface Not tested", "Sensor interface tested NOT OK")) +
       "\n";
  return t;
}

int write_hw_report(UnitSession& s) {
  // The folder of the suggested name is made before asking; a name typed instead gets its folder
  // from write_report.
  make_parent_folder(site_path(s.unit_files.hw_report));
  // Up to 16 names; declining an overwrite or failing to write asks for another name.
  for (int tries = 0; tries < kNameTries; ++tries) {
    std::string name;
    prompt_string(s.con, "\nCfg file name : ", s.unit_files.hw_report, name, kCfgNameMax);
    // Esc or an empty name ends without writing.
    if (s.con.prompt.escape_flag || name.empty()) return 0;
    add_extension(name, "cfg");
    const std::string path = site_path(name);
    if (file_exists(path)) {
      console_print(s.con, "\n-OK to overwrite file '");
      console_puts_plain(s.con, path.c_str());
      console_print(s.con, "' ?");
      if (prompt_yes_no(s.con, "", 1) != 1) continue;
    }
    if (!write_report(path, hw_report_text(s))) {
      console_print(s.con, "\n - could not open '");
      console_puts_plain(s.con, path.c_str());
      console_print(s.con, "'");
      continue;
    }
    console_print(s.con, "\nfile ");
    console_puts_plain(s.con, path.c_str());
    console_print(s.con, " written");
    return 0;
  }
  // Every path returns 0, so callers cannot tell a written report from giving up.
  return 0;
}

}  // namespace vorn
