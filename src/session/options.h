// The options that the layers below the program frame read: the link (port,
// rate, parity, the unit's UDP address and port), verbosity, the angle unit,
// production mode, the unit, program and configuration paths, the panel
// label, the log file format and the STIM input switch of the live-data
// views; and the serial rate and parity tables the link options index. The frame's Settings
// record derives from it and fills it from the option words.
#pragma once

#include <string>

namespace vorn {

constexpr const char* kVersionText = "Vorn 5.613 2024-03-26";
constexpr int kDefaultUdpPort = 7550;
// The unit's default address (auxiliary address number 0) and the highest
// auxiliary number; number n moves the unit to 192.168.1.(20 + n), UDP port
// 57550 + n (the configuration's auxiliary-address rule).
constexpr const char* kDefaultUnitAddress = "192.168.1.20";
constexpr int kAuxAddressMax = 19;

struct BaudRow {
  int hundreds;      // rate in hundreds of bit/s, as link_open takes it
  const char* name;  // as the choice prompts show it
};
constexpr int kBaudCount = 12;
extern const BaudRow kBaudTable[kBaudCount];
extern const char* const kBaudNames[kBaudCount];
extern const char* const kParityNames[3];

struct SessionOptions {
  int com_port = -1;    // 1..39 serial port; 0 UDP; negative: no link
  int baud_index = -1;  // row of kBaudTable; -1 until start-up chose one
  int parity = 0;       // 0 none, 1 odd, 2 even
  int udp_port = kDefaultUdpPort;
  std::string unit_address_text = kDefaultUnitAddress;
  int aux_address_number = 0;  // auxiliary unit address index 0..19
  std::string unit_dir;        // unit files and units directory
  std::string config_dir;
  std::string program_file = "mruv5611.bex";
  std::string panel_label;
  int angle_unit = 1;  // 0 rad, 1 deg, 2 degrees-minutes-seconds, 3 mils
  int production_mode = 0;
  int verbose = 0;
  int log_format = 0;  // 3 (-zc): log names get ".csd" by default; else ".tsa"
  int stim_input = 0;  // -os: a 0x90 byte starts the STIM sensor frame
};

}  // namespace vorn
