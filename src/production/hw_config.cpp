// The system configuration of a unit being built (type, variant, version,
// serial number, hardware class), the KVS variant and option commands, the
// unit's service commands (virginize, clear starts, clear event log), and the
// shared steps of the production commands: the type choice list, the
// information query of a unit being built, contact after a restart.
#include "production/hw_config.h"

#include <fstream>
#include <iterator>

#include "console/file_helpers.h"
#include "console/prompts.h"
#include "production/board_init.h"
#include "production/hw_menu.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "session/paths.h"
#include "session/unit_files.h"
#include "session/unit_tables.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// The record is zero-padded to 23 bytes: 10 single bytes, a 2-byte serial, a 4-byte marker and a
// 4-byte time make 20, so 3 zeros follow.
constexpr int kSystemRecordLength = 23;
// The unit reads a serial number above 16 bits from its low 16 bits and this
// marker; the other marker says the 16 bits are the whole number.
constexpr uint32_t kMarkerSerial16 = 376324;
constexpr uint32_t kMarkerSerialAbove = 376326;
// Serials above 65536 send their low 16 bits with kMarkerSerialAbove. For example, 70000 sends
// 4464, while 40000 sends 40000 with kMarkerSerial16.
constexpr int32_t kSerial16Limit = 65536;
constexpr int kContactTries = 3;
constexpr int kClearLogPauseMs = 100;
// clear_event_log waits 100 ms after sending, then up to 30 one-second rounds for the acknowledge.
constexpr int kClearLogRounds = 30;
constexpr int kClearLogRoundMs = 1000;
// Codes 132..146 inclusive count as ring-laser gyros. Only such units update the gyro serial file.
constexpr uint16_t kRingLaserFirst = 132;
constexpr uint16_t kRingLaserLast = 146;
// q_factor is divided by this before it is printed with five decimals.
constexpr double kMillionths = 1000000.0;
constexpr const char* kGyroSerialFile = "P:\\Production documentation\\Sensors\\GG1320_serno.txt";

// Software levels by the boards found.
constexpr int kLevelAboveSc7 = 2;
constexpr int kLevelSid = 3;
constexpr int kLevelAboveSc8 = 4;

struct SerialRange {
  int family;
  const char* prompt;
  long low;
  long high;
};
// Inclusive serial ranges by family. Their low ends are also what is_first_serial takes as the
// mark of a new unit.
constexpr SerialRange kSerialRanges[] = {
    {0, "\nZRT serial no: ", 70000, 79999},
    {2, "\nOrvaMRU serno: ", 40000, 49999},
    {3, "\nKVS serial no: ", 50000, 54999},
    {1, "\nMRU serial no: ", 20000, 39999},
};
// A family missing from the table gets this prompt and the range 0..0.
constexpr SerialRange kOtherFamily = {-1, "wrong type..", 0, 0};
constexpr const char* kImuSerialPrompt = "\nIMU serial no: ";
constexpr long kImuSerialLow = 0;
constexpr long kImuSerialHigh = 199999;
constexpr long kAnySerialLow = 20000;
constexpr long kAnySerialHigh = 79999;
constexpr int kKvsFamily = 3;
constexpr uint8_t kKvsVariantOfLine = 1;

bool was_escaped(UnitSession& session) { return session.con.prompt.escape_flag != 0; }

void print_sensor_names(Console& con, const int32_t (&codes)[3]) {
  for (int32_t code : codes) {
    console_print(con, " ");
    console_puts_data(con, sensor_name(code));
    console_print(con, " ");
  }
}

void print_type(UnitSession& session, const char* format_tail) {
  Console& con = session.con;
  const UnitType& row = unit_type_row(session.info);
  console_print(con, "\n");
  console_puts_data(con, unit_type_label(row.code, static_cast<char>(session.info.version_letter)));
  console_print(con, format_tail, row.variant);
  print_sensor_names(con, row.rate_sensor);
  console_print(con, "\n acce : ");
  print_sensor_names(con, row.acce_sensor);
}

// The family's row comes first and an IMU unit replaces it with 0..199999. no_numcheck then widens
// the range to 20000..79999 (20000..199999 for an IMU) and keeps the prompt.
SerialRange serial_range(const UnitSession& session, int family, int no_numcheck) {
  SerialRange range = kOtherFamily;
  for (const SerialRange& r : kSerialRanges)
    if (r.family == family) range = r;
  const bool imu = session.contact.imu_unit;
  if (imu) range = {family, kImuSerialPrompt, kImuSerialLow, kImuSerialHigh};
  if (no_numcheck) range = {family, range.prompt, kAnySerialLow, imu ? kImuSerialHigh : kAnySerialHigh};
  return range;
}

// Step 2: the chosen row goes into the unit record.
void take_type_row(UnitSession& session, int index) {
  UnitInfo& info = session.info;
  const UnitType& row = kUnitTypes[index];
  info.type_row = index;
  info.type_row_index = index;
  info.type_code = static_cast<uint8_t>(row.code);
  info.version_letter = static_cast<uint8_t>(row.version_letter);
  info.variant = static_cast<uint8_t>(row.variant);
  info.spare_byte_12 = row.hw_class;
  // The KVS variant, spare byte 9 and options are reset with each type choice. system_hw_config
  // sets kvs_variant again for the KVS family.
  info.kvs_variant = 0;
  info.spare_byte_9 = 0;
  info.options = 0;
  info.sw_level = 0;
  if (info.cpu_kind > 7) info.sw_level = kLevelAboveSc7;
  if (info.io_kind == 1) info.sw_level = kLevelSid;
  if (info.cpu_kind > 8) info.sw_level = kLevelAboveSc8;
}

bool is_ring_laser(uint16_t code) { return code >= kRingLaserFirst && code <= kRingLaserLast; }

void virginize_asked(UnitSession& session) {
  Console& con = session.con;
  // The work window holds 79 characters a line: the sentence goes on two.
  console_print(con, "\nvirginize MRU is clearing number of starts, accumulated run time,");
  console_print(con, "\n and all events");
  console_print(con, "\n Also, gyro serial numbers are set to zero");
  // The default answer is no, so only an explicit yes virginizes.
  if (prompt_yes_no(con, "\nvirginize MRU ?", 0) != 1) return;
  console_print(con, "\nvirginize MRU...");
  // new_unit is set before the command is sent, so the next board sequence applies default sensors
  // even if the exchange fails.
  session.production.new_unit = 1;
  link_purge(*session.link);
  const int result = exchange_record(session, service_payload(cat::kSvcVirginize));
  console_print(con, result != 0 ? "NOT OK" : " OK");
}

// Appends the unit's ring-laser gyros to the site's gyro serial file,
// through a copy of the file that replaces it.
int update_gyro_file(UnitSession& session) {
  Console& con = session.con;
  const std::string path = site_path(kGyroSerialFile);
  // Outside production mode the file is left alone and 0 is returned, as on success.
  if (!session.options->production_mode) {
    console_print(con, "\n - ");
    console_puts_data(con, path);
    console_print(con, " NOT updated");
    return 0;
  }
  // Declining returns -1, which system_hw_config passes on as its own -1.
  if (prompt_yes_no(con, "\n - update GG1320 serial number file ?", 1) != 1) return -1;
  std::string old;
  {
    // The current file is read whole and then written back ahead of the new entry, so the entry is
    // appended. A file that cannot be opened reads as empty.
    std::ifstream in(path, std::ios::binary);
    old.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ReplaceFile file(path);
  // Open and commit failures both print "could not find" and return 0, so the caller carries on.
  if (!file.is_open()) {
    console_print(con, "\n - could not find ");
    console_puts_data(con, path);
    return 0;
  }
  const UnitInfo& info = session.info;
  const ProductionState& p = session.production;
  file.out() << old;
  char text[64];
  std::snprintf(text, sizeof text, "\nKVS %5d", info.serial);
  file.write_text(text);
  for (int i = 0; i < 3; ++i) {
    // Serial 1 writes a dash row. Other modules get serial, dither and Q, e.g. 123456, 7 and 45678
    // give "  123456-007-0.04568".
    if (info.sensors[i].serial == 1)
      std::snprintf(text, sizeof text, "  MRG   -   -       ");
    else
      std::snprintf(text, sizeof text, "  %6d-%03d-%7.5f", static_cast<int>(info.sensors[i].serial),
                    p.dither[i], p.q_factor[i] / kMillionths);
    file.write_text(text);
  }
  file.write_text("  " + now_text(session));
  if (!file.commit()) {
    console_print(con, "\n - could not find ");
    console_puts_data(con, path);
    return 0;
  }
  console_print(con, "\n - ");
  console_puts_data(con, path);
  console_print(con, " updated");
  return 0;
}

}  // namespace

std::vector<uint8_t> service_payload(uint8_t letter) {
  // Five bytes: the service command, the guard, the service letter and two zeros.
  return {cat::kCmdService, cat::kServiceGuard, letter, 0, 0};
}

std::vector<uint8_t> system_record(const UnitInfo& info, int32_t install_time) {
  ByteWriter w;
  w.u8(cat::kCmdHardware);
  w.u8(cat::kHwSystemConfig);
  w.u8(info.kvs_variant);
  w.u8(info.variant);
  w.u8(info.version_letter);
  w.u8(info.type_code);
  w.u8(info.spare_byte_9);
  w.u8(info.sw_level);
  w.u8(info.options);
  w.u8(info.spare_byte_12);
  w.be16(static_cast<uint16_t>(info.serial & 0xFFFF));
  w.be32(info.serial > kSerial16Limit ? kMarkerSerialAbove : kMarkerSerial16);
  w.be32(static_cast<uint32_t>(install_time));
  w.zeros(kSystemRecordLength - w.size());
  return w.take();
}

void build_type_choices(UnitSession& session, int family) {
  ProductionState& p = session.production;
  // Every row gets a label, so list indices are row indices. type_first..type_end runs from the
  // family's first matching row to its last, taking in rows between them.
  p.type_choices.clear();
  p.type_first = 0;
  p.type_end = 0;
  bool found = false;
  for (int i = 0; i < kUnitTypeRows; ++i) {
    p.type_choices.push_back(unit_type_choice_label(i));
    if (kUnitTypes[i].family != family) continue;
    if (!found) p.type_first = i;
    found = true;
    p.type_end = i + 1;
  }
  // An IMU unit may choose any row from the family's first row to the end of the table.
  if (session.contact.imu_unit) p.type_end = kUnitTypeRows;
}

int choose_unit_type(UnitSession& session, int def) {
  const ProductionState& p = session.production;
  if (p.type_choices.empty()) build_type_choices(session, controller_family(session.info.cpu_kind));
  int first = p.type_first, end = p.type_end;
  // A range without rows offers the unit's current type alone.
  if (end <= first) {
    first = session.info.type_row_index;
    end = first + 1;
  }
  std::vector<const char*> names;
  for (const std::string& s : p.type_choices) names.push_back(s.c_str());
  // If the range runs past the label list, nothing is asked and -1 is returned.
  if (static_cast<int>(names.size()) < end) return -1;
  const int index = prompt_choice(session.con, "\nUnit type    : ", names.data(), first, end, def);
  return was_escaped(session) ? -1 : index;
}

int system_hw_config(UnitSession& session, int no_numcheck) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  console_print(con, "\nSystem HW configuration\n");
  console_print(con, "\nCurrently selected type: \n");
  print_type(session, " variant %d with\n rate : ");
  console_print(con, "\n\n Control and confirm that selected type and sensors are correct:");
  console_print(con, "\n");
  const int index = choose_unit_type(session, info.type_row_index);
  if (index < 0) return -1;
  take_type_row(session, index);
  const UnitType& row = kUnitTypes[index];
  // The version accepts '0'..'z', defaults to the row's letter and replaces the letter
  // take_type_row set.
  info.version_letter =
      static_cast<uint8_t>(prompt_char(con, "\nversion      : ", '0', 'z', row.version_letter));
  if (was_escaped(session)) return -1;
  const SerialRange range = serial_range(session, row.family, no_numcheck);
  if (row.family == kKvsFamily) info.kvs_variant = kKvsVariantOfLine;
  const long serial = prompt_int(con, range.prompt, range.low, range.high, info.serial);
  if (was_escaped(session)) return -1;
  info.serial = static_cast<int32_t>(serial);
  session.production.install_time = static_cast<int32_t>(session.clock->calendar_seconds());
  const auto record = system_record(info, session.production.install_time);
  // Declining writes nothing and returns -1, and virginize is not offered.
  if (prompt_yes_no(con, "\n - OK to write System Configuration?", 1) != 1) return -1;
  int result = 0;
  if (exchange_record(session, record) != 0) {
    console_print(con, "^5\n - write failure - ");
    result = -2;
  } else {
    console_print(con, "\n - written");
  }
  // Virginize is offered even after a failed write. The gyro file is updated only after a
  // successful write on a ring-laser unit, and its -1 replaces the result.
  virginize_asked(session);
  if (result != 0 || !is_ring_laser(info.sensors[0].code)) return result;
  return update_gyro_file(session) < 0 ? -1 : result;
}

int set_kvs_variant(UnitSession& session, int variant) {
  return exchange_record(session, {cat::kCmdHardware, cat::kHwSetupStep6,
                                   static_cast<uint8_t>(variant)}) == 0
             ? 0
             : -2;
}

int set_unit_options(UnitSession& session, int options) {
  return exchange_record(session, {cat::kCmdHardware, cat::kHwSetupStep7,
                                   static_cast<uint8_t>(options)}) == 0
             ? 0
             : -2;
}

int await_service_ack(UnitSession& session) {
  RxFrame item{};
  // With no byte waiting this answers 0 at once; the caller's one-second rounds do the waiting.
  if (!link_available(*session.link)) return 0;
  const int result = rx_receive(session.rx, *session.link, item);
  // Only a binary acknowledge counts, and only when its first payload byte is 0 and its masked
  // second byte is the service command.
  return result == kRxBinary && item[0] == cat::kKindAck && payload_byte(item, 0) == 0 &&
         (payload_byte(item, 1) & cat::kAckCodeMask) == cat::kCmdService;
}

int clear_event_log(UnitSession& session) {
  Console& con = session.con;
  link_purge(*session.link);
  CommandFrame f = command_frame_bytes(service_payload(cat::kSvcClearEvents));
  send_frame(*session.link, f);
  pause_ms(con, kClearLogPauseMs);
  for (int round = 0; round < kClearLogRounds; ++round) {
    pause_ms(con, kClearLogRoundMs);
    // The round number is printed with two digits and then backspaced over, so each count
    // overwrites the last.
    console_print(con, " %02d\b\b\b", round);
    if (await_service_ack(session)) {
      console_print(con, " OK ");
      return 0;
    }
  }
  return 1;
}

int contact_with_retries(UnitSession& session) {
  int result = -1;
  // The loop stops at the first 0; otherwise the last attempt's result is returned.
  for (int t = 0; t < kContactTries && result != 0; ++t) result = session_contact(session.hooks, 1);
  return result;
}

int refresh_unit_info(UnitSession& session) {
  query_unit_info(session, 1);
  const UnitInfo& info = session.info;
  // When the query leaves info invalid, -2 is returned and new_unit is left as it was.
  if (!info.valid) return -2;
  // A serial equal to a family's low end, such as 20000 or 70000, marks a new unit. new_unit is
  // only ever set here, never cleared.
  if (is_first_serial(info.serial)) session.production.new_unit = 1;
  return 0;
}

bool is_first_serial(int32_t serial) {
  for (const SerialRange& r : kSerialRanges)
    if (serial == r.low) return true;
  return false;
}

}  // namespace vorn
