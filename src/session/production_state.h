// The production bench's program-wide record: the options the board tests,
// the laboratory power supply and the JTAG bring-up read (copied from the
// run's settings at start-up), the supply found, the processor board under
// test, the debugger probe, and the gyro frequency check's result.
//
// Kept true: supply_state is one of the kSupply codes; the probe, when set,
// is the one every bring-up step talks to; gyro_result is -1, 1 or 2.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/debug_probe.h"

namespace vorn {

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
  ProductionOptions options;
  int supply_state = kSupplyNone;
  std::string supply_reply;  // the supply's identification
  CpuBoardRecord cpu;
  // The debugger probe; made on first use for the debugger's address unless
  // a test set one.
  std::shared_ptr<DebugProbe> probe;
  // The gyro frequency check: due once after a contact request or a sensor
  // write; its last result (-1 none, 1 shown line pending, 2 seen) and line.
  // What the bring-up finished, so that a report names only what was done.
  bool monitor_burned = false;
  bool program_written = false;
  bool config_written = false;
  bool eeprom_written = false;
  // The unit's system configuration as the hardware configuration last
  // wrote or read it, for the .cfg report: install time (seconds since
  // 1970), ring-laser dither frequencies and Q factors (millionths).
  int64_t install_time = 0;
  int dither[3] = {};
  int64_t q_millionths[3] = {};
  bool gyro_check_due = false;
  int gyro_result = -1;
  std::string gyro_text;
};

}  // namespace vorn
