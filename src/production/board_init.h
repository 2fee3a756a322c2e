// Board initialisation and sensor set-up: the commands that write a board's
// identity (board code, version, revision, serial number) and the unit's
// sensor information into the unit, and the sequence that Auto config runs
// for a new unit. The identities are scanned from the board's label or
// typed, with the next board of each kind offered from the board defaults.
//
// Kept true: nothing is sent after an Esc; a board defaults entry and its
// file change only after the unit acknowledged the record; every record is
// built with its stated length.
#pragma once

#include <cstdint>
#include <vector>

#include "production/board_defaults.h"
#include "session/unit_session.h"

namespace vorn {

// Selectors of init_board.
constexpr int kSelectSc7 = 0;  // MSID in IMU mode
constexpr int kSelectSib = 1;
constexpr int kSelectSid = 2;
constexpr int kSelectSp9 = 3;
constexpr int kSelectSc8 = 4;
constexpr int kSelectSc9 = 5;
constexpr int kSelectDeru = 6;

// Board codes of the boards initialised here.
constexpr int kBoardSc7 = 99;
constexpr int kBoardSc8 = 95;
constexpr int kBoardSc9 = 94;
constexpr int kBoardMsid = 101;
constexpr int kBoardSib = 98;
constexpr int kBoardSid = 97;
constexpr int kBoardSp9 = 93;
constexpr int kBoardDeru = 80;
constexpr int kBoardLtm1 = 91;
constexpr int kBoardLtm2 = 92;

// Read-out codes sent in place of a sensor's own code.
constexpr int kReadoutMrgRate = 240;
constexpr int kReadoutLtmRate = 246;
constexpr int kReadoutLtmAcce = 247;
constexpr int kReadoutMrgAcce = 245;
constexpr int kReadoutDigitalAcce = 777;

// Record lengths.
constexpr size_t kBoardRecordLength = 13;
constexpr size_t kLtmRecordLength = 24;
constexpr size_t kAcceRecordLength = 13;
constexpr size_t kSensorRecordLength = 56;

// The ninth accelerometer position of digital_acce_info.
constexpr int kAcceNinth = 9;

// The board record: 31, 1, position, board code, version, revision, the
// serial number (32 bits), three zeros.
std::vector<uint8_t> board_record(int position, int code, char version, char revision,
                                  uint32_t serial);
// The LTM board record: the board record's first ten bytes, the rate sensor
// code and serial number, the accelerometer code and serial number, and two
// zeros to its 24 bytes.
std::vector<uint8_t> ltm_record(int position, int code, char version, char revision,
                                uint32_t serial, uint16_t rate_code, uint32_t rate_serial,
                                uint16_t acce_code, uint32_t acce_serial);
// The sensor information record from the unit record and production state.
std::vector<uint8_t> sensor_record(const UnitInfo& info, const ProductionState& p);

// The board code of a selector (MSID for the controller in IMU mode).
int selector_board_code(int selector, bool imu);
// The board defaults entry of a selector.
int selector_defaults_index(int selector);

// 0 written, -1 failure or Esc, the selector when the operator declined.
int init_board(UnitSession& session, BoardDefaults& defaults, int selector);
// 2 written or declined, -1 failure or Esc.
int init_ltm_board(UnitSession& session, BoardDefaults& defaults, int axis);
// Negative axis: x, y, z in turn (up to 100 rounds); 0..2 that axis, 9 the
// ninth position. 2 when the rounds are used up, -1 on Esc or another answer.
int digital_acce_info(UnitSession& session, int axis);
// One round for an axis with the unit's own accelerometer code and serial. 2.
int digital_acce_identity(UnitSession& session, int axis);
// 0 written, other values failure, -1 Esc or declined.
int sensor_config(UnitSession& session, int no_question, int use_defaults);
// The same record without questions; answers the exchange result.
int default_sensor_config(UnitSession& session, int quiet);
// 0 when all written, -1 otherwise.
int board_init_sequence(UnitSession& session, BoardDefaults& defaults);

// Helpers shared with the hardware configuration menu.
// Exchanges a record, waiting up to 5 s: the exchange result.
int exchange_record(UnitSession& session, const std::vector<uint8_t>& payload);
// Contact after a restart, tried a few times: 0 contact, else the last result.
int contact_with_retries(UnitSession& session);
// The information query without printing; 0 valid. Marks a new unit.
int refresh_unit_info(UnitSession& session);

}  // namespace vorn
