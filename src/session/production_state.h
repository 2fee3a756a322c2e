// What the production commands keep about the unit being built beyond its
// information record: the values of the system and sensor records that the
// record does not report (install time, dither frequencies and Q factors),
// the new-unit flag, the boards' batch texts, the results of the board
// checks and the type choice list of the hardware configuration menu.
//
// Kept true: type_first <= type_end <= the number of type choices; the
// choice list is rebuilt at every entry to the hardware configuration menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "session/unit_record.h"

namespace vorn {

constexpr int kRateSensors = 3;

struct ProductionState {
  int new_unit = 0;               // a first serial number of a line, or virginized
  int32_t install_time = 0;       // of the last system configuration written
  uint16_t dither[kRateSensors] = {};    // ring-laser gyro dither frequency per rate sensor
  uint32_t q_factor[kRateSensors] = {};  // Q factor in millionths per rate sensor
  int64_t start_counter = -1;     // the unit's count of starts; -1 until read
  int sensor_info_written = 0;    // set when sensor information went to the unit
  int scanner_open = 0;           // the code scanner's port is open
  std::string board_text[kBoardSlots];  // batch text of each board slot

  // Board checks of the initialisation sequence: 1 passed, 0 failed.
  int controller_check = 0;
  int interface_check = 0;
  int sp9_check = 0;

  // The type choice list of the menu and the rows the operator may choose.
  std::vector<std::string> type_choices;
  int type_first = 0;
  int type_end = 0;
};

}  // namespace vorn
