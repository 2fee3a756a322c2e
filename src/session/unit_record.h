// The unit record: what the information query learnt of the unit in contact
// (identity, type row, boards, sensors, voltages, temperatures, status and
// test results). Plain data shared by every layer that talks to the unit; the
// query that fills it and the texts that name it live in unit/.
//
// Kept true: texts are cut to their fields; type_row and type_row_index are
// rows of the unit type table (0 until the query found one).
#pragma once

#include <cstdint>
#include <string>

#include "protocol/exchange.h"

namespace vorn {

constexpr int kInitialSoftwareVersion = 5000;  // until the unit reports its own
constexpr int kBoardSlots = 8;
constexpr int kSensorSlots = 11;
constexpr int kQueriedSensorSlots = 9;  // slots 9 and 10 are only cleared
constexpr int kErrorWords = 8;
constexpr int kTitleCap = 39;
constexpr int kJunctionBoxSlot = 6;      // older software reports its junction box here
constexpr int kSerialThreshold = 20000;  // serials at or below belong to no real unit

// Names of the unit modes, as unit_mode holds them.

struct BoardInfo {
  int16_t code = 0;
  uint8_t version = 0;
  uint8_t revision = 0;
  uint8_t number = 0;  // shown as "code"
  uint8_t spare = 0;
  uint32_t serial = 0;
};

struct SensorInfo {
  uint16_t code = 0;
  uint32_t serial = 0;
};

struct UnitInfo {
  int32_t sw_version = kInitialSoftwareVersion;
  uint8_t type_code = 0;
  uint8_t version_letter = 0;
  uint8_t kvs_variant = 0;
  uint8_t variant = 0;
  uint8_t spare_byte_9 = 0;
  uint8_t sw_level = 0;
  uint8_t options = 0;
  uint8_t spare_byte_12 = 0;
  int32_t serial = 0;
  int32_t build_date = 0;
  BoardInfo boards[kBoardSlots];
  int32_t jb_serial = 0;  // above 90: a junction box is present
  int32_t jb_type = 0;    // 3, 4, 6 or 7
  int32_t jb_code = 0;
  SensorInfo sensors[kSensorSlots];
  int32_t type_row = 0;  // row of the unit type table the query found (also for unknown types)
  int32_t type_row_index = 0;
  std::string title = "MRU not connected";
  int32_t unit_mode = kUnitModeUnknown;  // 0 normal, 1 abnormal, 2 calibration, 3 free run
  uint32_t unit_status_word = 0;
  uint32_t flag_word = 0;
  int32_t unit_time = 0;
  int32_t run_time = 0;
  uint32_t spare_word = 0;
  int32_t raw_analog[8] = {};
  int32_t raw_temp[4] = {};
  double volts[12] = {};
  double temps[6] = {};
  int32_t valid = 0;
  std::string io_name;   // "SID" or "SIB"
  std::string cpu_name;  // "msid", "SC7", "SC8", "SC9" or "MSID"
  int32_t cpu_kind = 0;  // 7, 8, 9 or 50
  int32_t io_kind = 0;   // 1 "SID", 0 "SIB", -1 other
  uint32_t error_words[kErrorWords] = {};
  int32_t special_unit = 0;

  // Kept with the record by the query.
  int calibration_state = 0;    // 1 calibrated "~+", -1 "~-", 0 neither
  int certificate_state = 0;    // production: 1 certificate newer than the record, -1 older
  int last_directory_unit = 0;  // serial the unit directory was last prepared for
  int cpu_board_word = 0;       // 8 or 9 for the status decoding of the text view

  // Production test results: 1 OK, 2 not tested, 0 not OK.
  int init_result = 2;         // system configuration written by the board initialisation
  int sensor_init_result = 2;  // sensor configuration written by the board initialisation
  int comm_result = 2;         // communication test
  int six_result = 2;          // sensor interface board test
  int board_test_result = 2;   // controller board test
  int hilo_result = 2;         // voltage limit test
  double hilo_low = 0.0;       // lowest and highest supply voltage the unit ran on
  double hilo_high = 0.0;
};

// Sets sw_version, the bytes type_code..spare_byte_12, serial, build_date,
// every board and sensor slot and cpu_kind to 0, and empties cpu_name.

}  // namespace vorn
