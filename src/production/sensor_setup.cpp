// Sensor set-up: the sensor information record (codes, serial numbers,
// dither frequencies and Q factors), asked for sensor by sensor as each
// sensor's kind requires, or written with the defaults without questions.
#include <cmath>

#include "console/prompts.h"
#include "production/board_init.h"
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "session/unit_tables.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

constexpr int kAxes = 3;
constexpr long kModuleSerialMax = 99999999;
constexpr long kSensorSerialMax = 9999999;
constexpr uint32_t kRingLaserSerialStored = 1000;  // below: the gyro's values are not yet set
constexpr uint16_t kDitherDefault = 555;
constexpr uint32_t kQDefaultMillionths = 10000;  // Q 0.01
constexpr long kDitherMax = 1000;
constexpr float kQMin = 0.00001f;
constexpr float kQMax = 0.1f;
constexpr double kMillionths = 1000000.0;
constexpr const char* kQFormat = "%9.6f";
constexpr int kMrgRecords = 3;
constexpr int kMrgFirstRecord = 5;  // payload index of the first 10-byte record
constexpr int kMrgRecordSize = 10;
constexpr uint32_t kMrgSerialMask = 0xFFFFFF;
constexpr int kMrgWaitSeconds = 5;

bool was_escaped(UnitSession& session) { return session.con.prompt.escape_flag != 0; }

void print_sensor_names(Console& con, const int32_t (&codes)[kAxes]) {
  for (int32_t code : codes) {
    console_print(con, " ");
    console_puts_data(con, sensor_name(code));
    console_print(con, " ");
  }
}

// The serial numbers of the unit's gyro modules: a record with a serial
// number above 1 gives that position's; 0 where none was found.
void fetch_module_serials(UnitSession& session, uint32_t (&serials)[kAxes]) {
  // Only an exchange result of 2 with a data answer is used; otherwise the caller's zeroed serials
  // stay as they are.
  CommandFrame f = command_frame({cat::kCmdService, cat::kServiceGuard, cat::kSvcGyroInfo, 0, 0});
  RxFrame answer{};
  if (exchange_frame(*session.proto, f, kMrgWaitSeconds, answer) != 2) return;
  if (answer[0] != cat::kKindData) return;
  for (int i = 0; i < kMrgRecords; ++i) {
    // Records start at payload index 5 and are 10 bytes apart (5, 15, 25); only the low 24 bits of
    // each 32-bit value are the serial.
    const uint32_t serial = payload_be32(answer, kMrgFirstRecord + i * kMrgRecordSize) & kMrgSerialMask;
    if (serial > 1) serials[i] = serial;
  }
}

// Shared by the three rate positions of one sensor_config call, so the unit is asked for the
// module serials at most once.
struct RateAnswers {
  bool modules_fetched = false;
  uint32_t module_serials[kAxes] = {};
};

// One rate sensor position by its kind; false on Esc.
bool ask_rate(UnitSession& session, int i, RateAnswers& state) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  ProductionState& p = session.production;
  SensorInfo& s = info.sensors[i];
  const int32_t code = unit_type_row(info).rate_sensor[i];
  console_print(con, "\nRate sensor type : ");
  console_puts_data(con, sensor_name(code));
  console_print(con, " \n");
  s.code = static_cast<uint16_t>(code);
  switch (sensor_kind(code)) {
    case kSensorMrgRate: {
      if (!state.modules_fetched) fetch_module_serials(session, state.module_serials);
      // Set even when the fetch failed, so a failed query is not repeated for the next position.
      state.modules_fetched = true;
      // Default 1 when no serial above 1 was found for this position.
      const long def = state.module_serials[i] > 1 ? state.module_serials[i] : 1;
      s.code = kReadoutMrgRate;
      s.serial = static_cast<uint32_t>(prompt_int(con, "serial number: ", 0, kModuleSerialMax, def));
      break;
    }
    case kSensorLtmRate:
      s.code = kReadoutLtmRate;
      s.serial = static_cast<uint32_t>(prompt_int(con, "  serial number: ", 0, kModuleSerialMax, 1));
      break;
    case kSensorRingLaser: {
      // A serial below 1000 means the dither and Q values are not set yet, so 555 and 10000
      // millionths (Q 0.01) become the prompt defaults.
      if (s.serial < kRingLaserSerialStored) {
        p.dither[i] = kDitherDefault;
        p.q_factor[i] = kQDefaultMillionths;
      }
      s.serial = static_cast<uint32_t>(
          prompt_int(con, "  serial number: ", 0, kSensorSerialMax, static_cast<long>(s.serial)));
      if (was_escaped(session)) return false;
      p.dither[i] = static_cast<uint16_t>(prompt_int(con, "\n - dither freq: ", 0, kDitherMax, p.dither[i]));
      if (was_escaped(session)) return false;
      // Sets the format for the next real-number prompt only.
      con.prompt.one_shot_real_format = kQFormat;
      const float q = prompt_float(con, "\n - Q factor   : ", kQMin, kQMax,
                                   static_cast<float>(p.q_factor[i] / kMillionths));
      // Q is stored in millionths, rounded: 0.012345 becomes 12345; the allowed range 0.00001 to
      // 0.1 stores as 10 to 100000.
      p.q_factor[i] = static_cast<uint32_t>(std::lround(q * kMillionths));
      break;
    }
    default:
      break;
  }
  // Esc at the last prompt of a kind is caught here, after the value was already stored.
  return !was_escaped(session);
}

// One accelerometer position by its kind; false on Esc.
bool ask_acce(UnitSession& session, int i) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  SensorInfo& s = info.sensors[kAxes + i];
  const int32_t code = unit_type_row(info).acce_sensor[i];
  console_print(con, "\nAcce sensor type : ");
  console_puts_data(con, sensor_name(code));
  console_print(con, " \n");
  s.code = static_cast<uint16_t>(code);
  switch (sensor_kind(code)) {
    case kSensorDigitalAcce:
      s.code = kReadoutDigitalAcce;
      s.serial = static_cast<uint32_t>(prompt_int(con, "  serial number: ", 0, kSensorSerialMax, 1));
      if (was_escaped(session)) return false;
      digital_acce_identity(session, i);
      break;
    case kSensorLtmAcce:
      s.code = kReadoutLtmAcce;
      s.serial = static_cast<uint32_t>(prompt_int(con, "  serial number: ", 0, kSensorSerialMax, 1));
      break;
    case kSensorMrgAcce:
      s.code = kReadoutMrgAcce;
      // An MRG accelerometer gets its readout code, then the same serial prompt as an analog one,
      // with the stored serial as default.
      [[fallthrough]];
    case kSensorAnalogAcce:
      s.serial = static_cast<uint32_t>(
          prompt_int(con, "  serial number: ", 0, kSensorSerialMax, static_cast<long>(s.serial)));
      break;
    default:
      break;
  }
  return !was_escaped(session);
}

// Gives the same code mapping as ask_acce, without prompts; analog and unknown kinds keep the
// table code.
int acce_readout(int32_t code) {
  switch (sensor_kind(code)) {
    case kSensorDigitalAcce:
      return kReadoutDigitalAcce;
    case kSensorLtmAcce:
      return kReadoutLtmAcce;
    case kSensorMrgAcce:
      return kReadoutMrgAcce;
    default:
      return code;
  }
}

int write_sensor_record(UnitSession& session) {
  const int result = exchange_record(session, sensor_record(session.info, session.production));
  // Set whatever the exchange result was.
  session.production.gyro_check_due = true;  // the next information query runs the check
  return result;
}

}  // namespace

// Two command bytes, then six code and serial pairs (rate positions 0 to 2, then accelerometers 3
// to 5), then three dither and Q pairs: 2 + 36 + 18 = 56 bytes.
std::vector<uint8_t> sensor_record(const UnitInfo& info, const ProductionState& p) {
  ByteWriter w;
  w.u8(cat::kCmdHardware);
  w.u8(cat::kHwSensorRecord);
  for (int i = 0; i < 2 * kAxes; ++i) {
    w.be16(info.sensors[i].code);
    w.be32(info.sensors[i].serial);
  }
  for (int i = 0; i < kAxes; ++i) {
    w.be16(p.dither[i]);
    w.be32(p.q_factor[i]);
  }
  return w.take();
}

// use_defaults only prints a notice and marks the unit as new; every prompt still runs. Esc at any
// position returns -1 without writing anything.
int sensor_config(UnitSession& session, int no_question, int use_defaults) {
  Console& con = session.con;
  UnitInfo& info = session.info;
  const UnitType& row = unit_type_row(info);
  console_print(con, "\n");
  console_puts_data(con, unit_type_label(info.type_code, static_cast<char>(info.version_letter)));
  console_print(con, " with\n rate : ");
  print_sensor_names(con, row.rate_sensor);
  console_print(con, "\n acce : ");
  print_sensor_names(con, row.acce_sensor);
  console_print(con, "\n");
  if (use_defaults) {
    console_print(con, "\nSet default values\n");
    session.production.new_unit = 1;
  }
  RateAnswers state;
  for (int i = 0; i < kAxes; ++i)
    if (!ask_rate(session, i, state)) return -1;
  for (int i = 0; i < kAxes; ++i)
    if (!ask_acce(session, i)) return -1;
  // Any answer other than yes cancels with -1; with no_question the record is written unasked and
  // the result is not printed.
  if (!no_question && prompt_yes_no(con, "\n - OK to write sensor info?", 1) != 1) return -1;
  const int result = write_sensor_record(session);
  if (no_question) return result;
  console_print(con, result != 0 ? "^5\n - write failure - " : "\nconfiguration written");
  return result;
}

// Writes without any prompt: MRG rate positions get the readout code and serials 1, 2 and 3; other
// serials, dither and Q values stay as they were.
int default_sensor_config(UnitSession& session, int quiet) {
  UnitInfo& info = session.info;
  const UnitType& row = unit_type_row(info);
  for (int i = 0; i < kAxes; ++i) {
    SensorInfo& rate = info.sensors[i];
    rate.code = static_cast<uint16_t>(row.rate_sensor[i]);
    if (sensor_kind(row.rate_sensor[i]) == kSensorMrgRate) {
      rate.code = kReadoutMrgRate;
      rate.serial = static_cast<uint32_t>(i + 1);
    }
    info.sensors[kAxes + i].code = static_cast<uint16_t>(acce_readout(row.acce_sensor[i]));
  }
  const int result = write_sensor_record(session);
  if (!quiet)
    console_print(session.con, result != 0 ? "\n - write failure - "
                                           : "\n default sensor configuration written");
  return result;
}

}  // namespace vorn
