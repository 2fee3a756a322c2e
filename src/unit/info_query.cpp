// The information query: asks the unit for the four pages of its information
// record through the command exchange, decodes them into the unit record and
// the configuration fields, names the unit through the type tables, and
// prints the record when asked.
//
// Texts and characters from the unit (the version letter, board marks) are
// kept as data, cut to their fields, and printed with console_puts_data,
// never inside a format or a coded print.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "protocol/answer_wait.h"
#include "session/unit_files.h"
#include "session/unit_session.h"
#include "session/unit_tables.h"
#include "unit/info_panel.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

// The four pages of the information record.
constexpr int kPageAnnotation = cat::kReadInfoPage0;
constexpr int kPageVesselInfo = cat::kReadInfoPage0 + 1;
constexpr int kPageUnitText = cat::kReadInfoPage0 + 2;
constexpr int kPageRecord = cat::kReadInfoPage3;

constexpr int kPageWait = 1;           // no wait beyond the receiver's own limit
constexpr size_t kPageHead = 2;        // 0x20 and the page number lead the payload
constexpr size_t kPageTextCap = 247;   // a text page holds at most this much
constexpr size_t kAnswerHead = 2;      // kind and length lead a received frame
constexpr int kUnitChannelMax = 14;    // a larger channel byte names the Ethernet channel
constexpr int kFamilyWithVariant = 3;  // the KVS line names its variant in the title
constexpr int kVariantMask = 7;
constexpr int kSecondsPerHour = 3600;
constexpr int kJunctionBoxPresentAbove = 90;
constexpr uint32_t kFlagVirgin = 1u << 1;
constexpr uint32_t kFlagDefaultIp = 1u << 2;
constexpr uint32_t kFlagJunctionV2 = 1u << 9;
constexpr uint32_t kFlagJunctionV1 = 1u << 10;
constexpr int kMsidKind = 50;
constexpr int kImuChannel = 0;

// IMU output: channel 0 (COM1), DAZOZA, every 5 ms, token 41.
constexpr int kImuVariableCount = 10;
constexpr int kImuInterval = 5;
constexpr int kImuToken = 41;
constexpr int kImuVariables[kImuVariableCount] = {21, 22, 23, 24, 25, 26, 152, 173, 166, 179};
constexpr int kImuValueTypes[kImuVariableCount] = {3, 3, 3, 3, 3, 3, 3, 1, 1, 1};

// Sensor serials of the factory's reference units, and their unit serials.
constexpr uint32_t kSpecialSensorSerials[] = {10, 11, 12};
constexpr int32_t kSpecialUnitSerials[] = {20001, 40001, 50001};

struct CpuBoard {
  int code;
  const char* name;
  int kind;
  int board_word;  // for the text view's status decoding; 0 leaves it
};
constexpr CpuBoard kCpuBoards[] = {
    {99, "SC7", 7, 0}, {95, "SC8", 8, 8}, {94, "SC9", 9, 9}, {101, "MSID", kMsidKind, 0}};
constexpr int kMsidBoardCode = 101;

struct IoBoard {
  int code;
  const char* name;
  int kind;
};
constexpr IoBoard kIoBoards[] = {{97, "SID", 1}, {98, "SIB", 0}};

struct JunctionName {
  int type;
  const char* name;
};
constexpr JunctionName kJunctionNames[] = {{7, "JB7 "}, {6, "ZE6 "}, {4, "JB4 "}, {3, "JB3 "}};

// Unasked frames passed over while waiting for one page.
constexpr int kStrayFramesSkipped = 4;

bool is_page(const RxFrame& answer, int page) {
  return answer[0] == cat::kKindData && payload_byte(answer, 0) == cat::kCmdRead &&
         payload_byte(answer, 1) == page && answer[1] >= kPageHead;
}

// Exchanges one page request; true when the answer is that page. Unasked
// frames the unit sent meanwhile (status and event messages) are passed
// over, so that one of them does not shift every later page by one.
bool request_page(UnitSession& session, int page, RxFrame& answer) {
  answer.fill(0);
  CommandFrame f = command_frame({cat::kCmdRead, static_cast<uint8_t>(page), 0, 0, 0});
  if (exchange_frame(*session.proto, f, kPageWait, answer) != 2) return false;
  if (is_page(answer, page)) return true;
  pass_unasked(*session.proto, kRxBinary, answer);
  const auto this_page = [page](int result, const RxFrame& item) {
    return result == kRxBinary && is_page(item, page);
  };
  return await_item(*session.proto, this_page, kStrayFramesSkipped, answer) == kRxBinary;
}

const uint8_t* page_data(const RxFrame& answer) { return answer.data() + kAnswerHead + kPageHead; }
size_t page_size(const RxFrame& answer) { return answer[1] - kPageHead; }

std::string page_text(const RxFrame& answer) {
  const char* text = reinterpret_cast<const char*>(page_data(answer));
  return std::string(text, strnlen(text, std::min(page_size(answer), kPageTextCap)));
}

// Requests a text page; an answer that does not match leaves the text empty.
void read_text_page(UnitSession& session, int page, std::string& field, size_t cap) {
  RxFrame answer{};
  if (request_page(session, page, answer)) field = cut_to(page_text(answer), cap);
}

template <typename T, size_t N>
bool listed(const T (&list)[N], T value) {
  for (const T& v : list)
    if (v == value) return true;
  return false;
}

int special_unit(const UnitInfo& info) {
  return listed(kSpecialSensorSerials, info.sensors[0].serial) ||
         listed(kSpecialUnitSerials, info.serial);
}

void find_type_row(UnitInfo& info) {
  const int index = unit_type_find(info.type_code, info.variant);
  info.type_row = index;
  if (unit_type_known(info.type_code, info.variant)) info.type_row_index = index;
}

void make_title(UnitInfo& info) {
  const int family = unit_type_row(info).family;
  const std::string ident =
      unit_type_ident(info.type_code, info.variant, static_cast<char>(info.version_letter));
  char text[96];
  if (family == 1 || family == 2)
    std::snprintf(text, sizeof text, "%s %d", ident.c_str(), info.serial);
  else if (family == kFamilyWithVariant)
    std::snprintf(text, sizeof text, "%s %d %s", ident.c_str(), info.serial,
                  kvs_variant_choice(info.kvs_variant & kVariantMask).c_str());
  else
    return;
  info.title = cut_to(text, kTitleCap);
}

void set_data_channel(UnitSession& session, int reported) {
  if (session.link->udp_mode) reported = kUdpDataChannel;
  if (reported < 0) reported = 0;
  if (reported > kUnitChannelMax) reported = kUdpDataChannel;
  session.data_channel = reported;
}

void name_boards(UnitInfo& info) {
  for (const CpuBoard& b : kCpuBoards) {
    if (b.code != info.boards[0].code) continue;
    info.cpu_name = b.name;
    info.cpu_kind = b.kind;
    if (b.board_word) info.cpu_board_word = b.board_word;
  }
  info.io_kind = -1;
  for (const IoBoard& b : kIoBoards) {
    if (b.code != info.boards[1].code) continue;
    info.io_kind = b.kind;
    info.io_name = b.name;
  }
}

void update_origin(UnitConfig& config, uint32_t flag_word) {
  if (config.origin > kConfigUnitBuild) config.origin = kConfigDefault;
  if (flag_word & kFlagDefaultIp) config.origin = kConfigDefaultIp;
  if (!(flag_word & kFlagVirgin)) return;
  config.origin = kConfigVirgin;
  config.annotation = "Virgin configuration";
}

int calibration_state(const std::string& unit_text) {
  if (unit_text.find("calibrated") == std::string::npos) return 0;
  if (unit_text.find("~+") != std::string::npos) return 1;
  if (unit_text.find("~-") != std::string::npos) return -1;
  return 0;
}

int certificate_state(const UnitFiles& files) {
  const int64_t certificate = file_time(files.calibration_report);
  if (certificate == 0) return 0;
  return certificate > file_time(files.product_record) ? 1 : -1;
}

// Step of a valid record of a real unit: calibration, unit files, caption.
void adopt_unit(UnitSession& session) {
  UnitInfo& info = session.info;
  info.calibration_state = calibration_state(session.config.unit_text);
  if (info.serial != info.last_directory_unit) {
    set_unit_files(session, info.serial);
    info.last_directory_unit = info.serial;
  }
  session.config.unit_number = info.serial;
  if (session.options->production_mode)
    info.certificate_state = certificate_state(session.unit_files);
  caption_update(session);
}

void set_imu_output(UnitSession& session) {
  session.config.origin = kConfigDefaultIp;
  session.data_channel = kImuChannel;
  ChannelConfig& out = session.config.channels[kImuChannel];
  out.protocol = cfg::kProtocolDazoza;
  out.interval = kImuInterval;
  out.token = kImuToken;
  out.var_count = kImuVariableCount;
  for (int i = 0; i < kImuVariableCount; ++i)
    out.vars[i] = {static_cast<int16_t>(kImuVariables[i]), static_cast<int16_t>(kImuValueTypes[i])};
}

// A board's version and revision characters, as the unit gave them, in the
// colour of "^1".
void print_marks(Console& con, uint8_t version, uint8_t revision) {
  const char marks[] = {static_cast<char>(version), ' ', static_cast<char>(revision)};
  console_puts_data(con, std::string_view(marks, sizeof marks), '1');
}

void print_board(UnitSession& session, int label, const BoardInfo& b) {
  console_print(session.con, "\nBrd%d:^1 %s: ", label, board_name(b.code).c_str());
  print_marks(session.con, b.version, b.revision);
  console_print(session.con, "  ^0code^1 %2d ^0serno^1 %3d", b.number, static_cast<int>(b.serial));
}

void print_head(UnitSession& session) {
  const UnitInfo& info = session.info;
  console_print(session.con, "\n\nInfo from Unit:^1  %s", date_text(info.unit_time).c_str());
  console_print(session.con, "\nSW  :^1 %d  ^0Serno:^1 %d  ^0Type:^1 ", info.sw_version,
                info.serial);
  console_puts_data(session.con,
                    unit_type_label(info.type_code, static_cast<char>(info.version_letter)), '1');
  console_print(session.con, "  ^0SwLev:^1 %d  ^0Build:^1 %s", info.sw_level,
                date_text(info.build_date).c_str());
  console_print(session.con, "\nStat:^1 x%lx = %s  ^0Opt:^1 %d  ^0Acc.time:^1 %d hours",
                static_cast<unsigned long>(info.unit_status_word), mode_name(info.unit_mode),
                info.options, info.run_time / kSecondsPerHour);
  print_board(session, 1, info.boards[0]);
}

const char* junction_name(int type) {
  for (const JunctionName& j : kJunctionNames)
    if (j.type == type) return j.name;
  return "JB? ";
}

void print_junction_box(UnitSession& session) {
  const UnitInfo& info = session.info;
  if (info.jb_serial <= kJunctionBoxPresentAbove) {
    console_print(session.con, "\nno junction box found");
    return;
  }
  const BoardInfo& slot = info.boards[kJunctionBoxSlot];
  console_print(session.con, "\nJBx :^1 %s: %ld  ^0code^1 %2d , %ld ", junction_name(info.jb_type),
                static_cast<long>(info.jb_serial), info.jb_code, static_cast<long>(slot.serial));
  print_marks(session.con, slot.version, slot.revision);
  if (info.flag_word & kFlagJunctionV1) console_print(session.con, " V1");
  if (info.flag_word & kFlagJunctionV2) console_print(session.con, " V2");
}

void print_sensors(UnitSession& session) {
  const UnitInfo& info = session.info;
  for (int i = 0; i < 6; ++i) {
    console_print(session.con, i < 3 ? "\nRate_sens_%d: " : "\nAcce_sens_%d: ", i % 3);
    console_print(session.con, "^1%s ^0serno^1 %8d", sensor_name(info.sensors[i].code).c_str(),
                  static_cast<int>(info.sensors[i].serial));
  }
}

void print_measurements(UnitSession& session) {
  const UnitInfo& info = session.info;
  constexpr int kShownVolts = 9, kShownTemps = 5;
  console_print(session.con, "\n\nVolt: ");
  for (int i = 0; i < kShownVolts; ++i) console_print(session.con, "^1 %7.2f", info.volts[i]);
  console_print(session.con, "\nTemp: ");
  for (int i = 0; i < kShownTemps; ++i) console_print(session.con, "^1 %7.2f", info.temps[i]);
  console_print(session.con, "\nErr : ");
  for (uint32_t word : info.error_words) console_print(session.con, "^1 %08x", word);
}

void print_record(UnitSession& session) {
  const UnitInfo& info = session.info;
  print_head(session);
  print_board(session, 2, info.boards[1]);
  print_junction_box(session);
  for (int slot = 3; slot < kBoardSlots; ++slot)
    if (info.boards[slot].code != 0) print_board(session, slot + 1, info.boards[slot]);
  print_sensors(session);
  if (session.production.gyro_result >= 0)
    console_print(session.con, "\n%s", session.production.gyro_text.c_str());
  print_measurements(session);
}

// The gyro frequency check, once after a contact request or a sensor write,
// in production; a quiet query still shows a new result and waits for a key.
void run_gyro_check(UnitSession& session, int quiet) {
  ProductionState& p = session.production;
  if (session.options->production_mode && p.gyro_check_due) {
    p.gyro_check_due = false;
    p.gyro_result = session_gyro_check(session.hooks);
  }
  if (!quiet || p.gyro_result != 1) return;
  console_print(session.con, "\n%s", p.gyro_text.c_str());
  key_wait(session.con);
  p.gyro_result = 2;
}

void report_missing_record(UnitSession& session, const RxFrame& answer, const char* failure) {
  if (session.options->verbose) {
    console_print(session.con, "\nansw: ");
    console_puts_data(session.con, std::string_view(reinterpret_cast<const char*>(&answer[0]), 1));
    console_print(session.con, " %02x %02x %02x %02x", answer[1], answer[2], answer[3], answer[4]);
    return;
  }
  set_unit_output(*session.proto, 0);
  console_print(session.con, "%s", failure);
}

// Step 1: forget what the last query learnt.
void start_query(UnitSession& session, const char* title) {
  UnitInfo& info = session.info;
  info.valid = 0;
  for (int i = 0; i < kQueriedSensorSlots; ++i) info.sensors[i].serial = 0;
  for (int i = 0; i < 3; ++i) info.boards[i].serial = 0;
  std::fill(std::begin(info.error_words), std::end(info.error_words), 0u);
  session.config.annotation.clear();
  session.config.unit_text.clear();
  session.config.vessel_info.clear();
  info.title = title;
}

// Steps after a decoded record, common to both kinds of unit.
void finish_record(UnitSession& session) {
  UnitInfo& info = session.info;
  info.special_unit = special_unit(info);
  info.unit_mode = mode_from_status(info.unit_status_word, info.unit_mode);
  find_type_row(info);
  make_title(info);
}

int query_imu(UnitSession& session, int quiet) {
  UnitInfo& info = session.info;
  start_query(session, "IMU not connected");
  read_text_page(session, kPageUnitText, session.config.unit_text, cfg::kUnitTextCap);
  RxFrame answer{};
  if (!request_page(session, kPageRecord, answer)) {
    report_missing_record(session, answer, "\n..got no info from IMU... :(");
    return -2;
  }
  decode_imu_page(info, page_data(answer), page_size(answer));
  finish_record(session);
  set_imu_output(session);
  if (!quiet) print_head(session);
  info.valid = 1;
  info.cpu_name = info.boards[0].code == kMsidBoardCode ? "MSID" : "msid";
  info.cpu_kind = kMsidKind;
  info.io_kind = -1;
  if (info.serial > kSerialThreshold) adopt_unit(session);
  return 0;
}

}  // namespace

int query_unit_info(UnitSession& session, int quiet) {
  if (session.contact.imu_unit) return query_imu(session, quiet);
  UnitInfo& info = session.info;
  UnitConfig& config = session.config;
  start_query(session, "MRU not connected");
  read_text_page(session, kPageAnnotation, config.annotation, cfg::kAnnotationCap);
  read_text_page(session, kPageVesselInfo, config.vessel_info, cfg::kVesselInfoCap);
  read_text_page(session, kPageUnitText, config.unit_text, cfg::kUnitTextCap);
  RxFrame answer{};
  if (request_page(session, kPageRecord, answer)) {
    int reported = 0;
    decode_info_page(info, page_data(answer), page_size(answer), reported);
    set_data_channel(session, reported);
    finish_record(session);
    run_gyro_check(session, quiet);
    if (!quiet) print_record(session);
    info.valid = 1;
  } else {
    report_missing_record(session, answer, "\n..got no info from MRU... :(");
  }
  name_boards(info);
  update_origin(config, info.flag_word);
  if (!info.valid || info.serial <= kSerialThreshold) return -2;
  adopt_unit(session);
  return 0;
}

}  // namespace vorn
