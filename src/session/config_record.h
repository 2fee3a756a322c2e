// The configuration record: UnitConfig with its output channels, analogue
// outputs, filters and lever arms, as the keyword reader fills it from a .cfu
// file, and the state codes the information panel names (ConfigOrigin).
// ConfigState holds the configuration layer's program-wide values outside the
// records (the variable numbering in force, the unit's verbose mask, the last
// answers of the live-data channel set-up, which unit's the fetched local
// copies are). Plain data shared by every layer that talks to the unit; the
// reader, the defaults and the exchange live in config/.
//
// Kept true: every text field is cut to its capacity (the cfg::k...Cap
// constants, characters without a terminating zero); var_count stays within
// 0..kChannelVars; channel ports are unsigned 16-bit numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

namespace cfg {

constexpr int kChannels = 24;     // output channel slots
constexpr int kChannelVars = 32;  // variables of one channel line
constexpr int kAnalogOutputs = 4;
constexpr int kAngleFilters = 10;
// COM1..COM8 are slots 0..7, UDP1..UDP6 slots 9..14.
constexpr int kFirstUdpSlot = 9;
// The data channel selection 8 stands between COM8 and UDP1 and is read as UDP1.
constexpr int kBetweenSlot = 8;
constexpr int data_channel_slot(int data_channel) {
  return data_channel == kBetweenSlot ? kFirstUdpSlot : data_channel;
}
constexpr int kUdp6Slot = 14;
constexpr int kLastAuxSlot = 15;     // the seventh UDP slot that only the auxiliary rule sets
constexpr int kVariableCount = 500;  // variable numbers 0..499
// The local copies the fetches write under fixed names: "tmp.cfu",
// "tmpb.cfu" and "tmp.sys" (config_exchange.h).
constexpr int kLocalCopies = 3;

// Text capacities of the record (characters).
constexpr size_t kAnnotationCap = 78;
constexpr size_t kUnitTextCap = 511;
constexpr size_t kFileNameCap = 83;
constexpr size_t kAddressWordCap = 21;  // unit_address, net_mask, gateway
constexpr size_t kChannelAddressCap = 29;
constexpr size_t kVarTextCap = 81;
constexpr size_t kVesselInfoCap = 78;

// Value types of a channel variable as written after its number.
constexpr int16_t kTypeDefault = 3;
constexpr int16_t kTypeWord = 1;    // "W"
constexpr int16_t kTypeLong = 2;    // "L"
constexpr int16_t kTypeDouble = 7;  // "D"

// Framing codes of a channel line.
constexpr int16_t kFraming8n1 = 0;
constexpr int16_t kFraming8e1 = 1;
constexpr int16_t kFraming8o1 = 2;
constexpr int16_t kFramingFrm = 8;

// Protocol indexes (the protocol keyword table) the program refers to by name.
constexpr int16_t kProtocolOff = -1;
constexpr int16_t kProtocolDazoza = 0;
constexpr int16_t kProtocolNmeap = 1;
constexpr int kProtocolCount = 25;
extern const char* const kProtocolNames[kProtocolCount];

// Source table of PPS_SRC and SPEED_SRC.
constexpr int kSourceCount = 7;
extern const char* const kSourceNames[kSourceCount];

// Variable numbering of a file: VERSION 1 numbers variables the old way.
constexpr int kNumberingOld = 1;
constexpr int kNumberingCurrent = 2;

// The auxiliary-address rule: address 192.168.1.(20 + n), unit port 57550 + n,
// UDP channel ports 57550 + 20 n + slot.
constexpr int kAuxHostBase = 20;
constexpr int kAuxPortBase = 57550;
constexpr int kAuxChannelPortStep = 20;
constexpr uint32_t kAuxNetwork = 0xC0A80100;  // 192.168.1.0

// The address a channel line without a dotted address gets.
constexpr const char* kDefaultChannelAddress = "192.168.1.255";
constexpr uint32_t kDefaultChannelAddressValue = 0xC0A801FF;

}  // namespace cfg

// State codes of a UnitConfig record (its origin field); the information
// panel names them.
enum ConfigOrigin : int32_t {
  kConfigDefault = 0,
  kConfigRead = 1,  // read from a file; the panel shows no text for it
  kConfigReadFromFile = 2,
  kConfigModified = 3,
  kConfigInvalid = 4,
  kConfigUnitBuild = 7,
  kConfigVirgin = 8,  // the main program reads no file into such a record
  kConfigDefaultIp = 9,
};

struct ChannelVar {
  int16_t number = 0;  // index into the variable catalogue
  int16_t type = cfg::kTypeDefault;
};

struct ChannelConfig {
  int16_t rate = 384;  // the line's number / 100 (baud in hundreds for a COM line)
  int16_t framing = cfg::kFraming8n1;
  uint16_t port = 0;              // the line's number itself: a UDP line's port
  uint32_t address = 0xFFFFFFFF;  // first octet in the top byte
  std::string address_text;
  int16_t protocol = cfg::kProtocolOff;
  int16_t interval = 100;  // ms; 0: sent only when polled
  int16_t token = 42;
  int16_t var_count = 4;
  std::array<ChannelVar, cfg::kChannelVars> vars{};
  std::string var_text;  // the variable part of the line, cut at "#"
};

struct AnalogOutConfig {
  int16_t mode = 0;    // 0..3
  int16_t source = 0;  // variable 0..500
  double gain = 0;
  double offset = 0;
};

struct MotionFilter {
  int32_t type = 0;
  double period = 0;
  double damping = 0;
};

struct FilterCut {
  double period = 0;
  double damping = 0;
};

struct UnitConfig {
  int32_t origin = kConfigDefault;
  int32_t unit_number = 0;  // set by the information query; the reader leaves it
  int32_t read_time = 0;    // calendar seconds at which the last read began
  std::string annotation;
  std::string unit_text;  // the unit's own text, stored by the information query
  std::string file_name;  // the file the reader reads; the caller sets it
  std::array<ChannelConfig, cfg::kChannels> channels{};
  std::array<AnalogOutConfig, cfg::kAnalogOutputs> analog{};
  int16_t pps_source = 1;
  int16_t speed_source = 0;
  std::string unit_address;
  std::string net_mask;
  std::string gateway;
  MotionFilter surge_filter, sway_filter, heave_filter;
  std::array<FilterCut, cfg::kAngleFilters> angle_filters{};
  FilterCut wave_filter;
  double latitude = 0;
  double max_velocity = 50.0;
  double max_position = 50.0;
  std::array<double, 3> lever_cg{};
  std::array<double, 3> lever_mp1{};
  std::array<double, 3> lever_mp2{};
  std::array<double, 3> mount_angles{};
  int32_t ext_head_age = 20;
  double ext_tf = 1.0;
  int16_t hp_filter_on = 1;
  int16_t cog_on = 0;
  int32_t status_bit = 0;
  uint16_t size_comp = 0;  // only from the binary configuration image
  uint16_t decone = 0;
  std::string vessel_info;
  std::array<double, 3> vessel_dim{};
  double vessel_ref = 0;
  std::array<double, 3> unit_location{};
};

// The configuration layer's program-wide values outside the two records.
struct ConfigState {
  // Numbering of the last file that had a VERSION line; files without one
  // are read with it.
  int numbering = cfg::kNumberingCurrent;
  int verbose_mask = 0;  // the unit's verbose mask (VERBOSE line, Alt-v)
  // The live-data channel set-up keeps its last answers for the next use.
  int data_interval = 20;
  std::string data_variables = "1 2 3";
  // By fetch kind, the serial number of the unit whose fetch in this run
  // wrote the local copy; 0 when none did or the last fetch into it failed.
  std::array<int32_t, cfg::kLocalCopies> local_copy_unit{};
};

// A text cut to a capacity.
inline std::string cut_to(const std::string& text, size_t cap) {
  return text.size() > cap ? text.substr(0, cap) : text;
}

}  // namespace vorn
