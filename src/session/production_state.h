// The production commands' program-wide record. About the unit being built,
// beyond its information record: the values of the system and sensor records
// that the record does not report (install time, dither frequencies and Q
// factors), the new-unit flag, the boards' batch texts, the results of the
// board checks and the type choice list of the hardware configuration menu.
// About the bench: the options the board tests, the laboratory power supply
// and the JTAG bring-up read (copied from the run's settings at start-up),
// the supply found, the processor board under test, the debugger probe, and
// the gyro frequency check's result.
//
// Kept true: type_first <= type_end <= the number of type choices; the
// choice list is rebuilt at every entry to the hardware configuration menu;
// supply_state is one of the kSupply codes; the probe, when set, is the one
// every bring-up step talks to; gyro_result is -1, 1 or 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/debug_probe.h"
#include "session/unit_record.h"

namespace vorn {

constexpr int kRateSensors = 3;

// What detect_power_supply found.
constexpr int kSupplyNone = 0;
constexpr int kSupplyPl601 = 1;
constexpr int kSupplyTenma = 2;
// The model settings: what the operator says is on the bench.
constexpr int kModelPl601 = 601;
constexpr int kModelTenma = 2550;

// Options of the bench, as the run's settings give them.
struct ProductionOptions {
  int supply_port = -1;           // COM port of the laboratory supply; 0 or less: none
  int supply_model = kModelPl601;
  int scanner_port = -1;          // COM port of the code scanner; 0 or less: none
  std::string bdi_address = "192.168.1.200";  // the debugger, "host" or "host:port"
  std::string monitor_file = "monhcc102.mot";
  std::string report_dir = "./";  // board test reports (the hardware directory)
  std::string board_dir = "P:\\MruProd\\work\\board\\";  // board defaults files
  // Where the bring-up's own files lie ("ScxInit.mot", "mb.cfu", the images,
  // "bdidone.txt"): the working directory unless a test moves it.
  std::string work_dir;
  std::string mrg_frequency_file = "P:\\MrgProd\\sensors\\mrg_sghxx_ser.txt";
};

// The processor board under test.
struct CpuBoardRecord {
  int serial = 0;
  char version = 'C';
  char revision = '?';
  std::string batch = "unknown";  // up to 19 characters
  int voltages[8] = {};  // millivolts; the eighth is the temperature in thousandths of a degree
  int cpld_version = 0;
  std::string name;  // "SC7", "SC8" or "SC9"
  int kind = 0;      // 7, 8 or 9
  int code = 0;      // 99, 95 or 94
};

struct ProductionState {
  int new_unit = 0;               // a first serial number of a line, or virginized
  int32_t install_time = 0;       // of the last system configuration written
  uint16_t dither[kRateSensors] = {};    // ring-laser gyro dither frequency per rate sensor
  uint32_t q_factor[kRateSensors] = {};  // Q factor in millionths per rate sensor
  int64_t start_counter = -1;     // the unit's count of starts; -1 until read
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

  // The bench.
  ProductionOptions options;
  int supply_state = kSupplyNone;
  std::string supply_reply;  // the supply's identification
  CpuBoardRecord cpu;
  // The debugger probe; made on first use for the debugger's address unless
  // a test set one.
  std::shared_ptr<DebugProbe> probe;
  // What the bring-up finished, so that a report names only what was done.
  bool monitor_burned = false;
  bool program_written = false;
  bool config_written = false;
  bool eeprom_written = false;
  // The steps of the board test whose errors the operator chose to go past
  // ("c"), in order; the report names each and the board is not ok.
  std::vector<std::string> overrides;
  // The gyro frequency check: due once after a contact request or a sensor
  // write; its last result (-1 none, 1 shown line pending, 2 seen) and line.
  bool gyro_check_due = false;
  int gyro_result = -1;
  std::string gyro_text;
};

}  // namespace vorn
