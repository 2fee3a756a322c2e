// The unit description: everything the simulated unit reports about itself
// and how it behaves, read from a small keyword text file (sim/README.md
// documents the format; sim/units/ holds samples).
//
// A description is plain data. The parser checks every value against the
// width it travels in on the wire, so whatever a description holds can be
// encoded without overflow: texts fit their pages, slots and blocks stay in
// range, channels carry at most kChannelVarsMax variables.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "service_persona.h"

namespace vorn::sim {

constexpr int kBoardSlots = 8;   // Brd1..Brd8; slot 6 also holds an older junction box
constexpr int kSensorSlots = 9;  // rate sensors 0..2, accelerometers 3..5, further 6..8
constexpr int kVoltCount = 12;
constexpr int kTempCount = 6;
constexpr int kErrorWordCount = 8;
constexpr int kEventBlocks = 48;       // one block per event type
constexpr int kEventsPerBlock = 32;    // the unit keeps the latest 32 of each type
constexpr int kImuEventBlocks = 20;    // an IMU keeps fewer types ...
constexpr int kImuEventsPerBlock = 8;  // ... and fewer entries of each
constexpr int kHwErrorWords = 16;
constexpr int kSavedWords = 8;
// A text page answer is 0x20, the page, the text and its zero: 249 bytes at most.
constexpr int kPageTextMax = 246;
// The "I" answer carries the identity and its zero within 249 payload bytes.
constexpr int kIdentityMax = 200;
constexpr int kChannelSlots = 24;    // the configuration's channel slots (COM1 0, UDP1 9)
constexpr int kFirstUdpSlot = 9;     // UDP1
constexpr int kUdpChannelSlots = 7;  // UDP1..UDP7
constexpr const char* kConfigFileName = "mru.cfu";  // the unit's configuration file
constexpr int kChannelVarsMax = 32;  // value slots of a telegram
constexpr int kAuxAddressMax = 19;
constexpr int kIntervalMaxMs = 3600000;  // one hour: longer intervals and silences are mistakes

struct Board {
  int code = 0;  // board code, travels as one signed byte
  char version = ' ';
  char revision = ' ';
  int number = 0;
  uint32_t serial = 0;
};

struct Sensor {
  int code = 0;  // 16 bits on the wire
  uint32_t serial = 0;
};

// The junction box in every layout the software versions use: a type and a
// code (5321 on), a type letter (5320), and the board slot 6 version and
// revision (up to 5320).
struct JunctionBox {
  int type = 0;
  int code = 0;
  uint32_t serial = 0;
  char letter = 0;  // 0: taken from the type (6 "V", 4 "T", 3 "S")
  char version = ' ';
  char revision = ' ';
};

struct Event {
  uint32_t time = 0;  // seconds since 1970; 0 marks an empty entry
  uint16_t code = 0;
  uint16_t number = 0;
};

// Telegram formats, numbered as the configuration's protocol keywords
// (STIM is the keyword P24).
enum class Protocol {
  kDazoza = 0,
  kNmeap = 1,
  kSound = 2,
  kTss1 = 3,
  kXt9000 = 4,
  kAtlas = 5,
  kBin23 = 6,
  kPfree = 9,
  kStim = 24,
};
constexpr int kMeasurementPoints = 4;  // the unit, CG, MP1, MP2
constexpr int kIntervalMinMs = 5;      // shorter intervals are 0: sent only when polled

struct ChannelVar {
  int number = 0;  // variable number 0..499
  int type = 3;    // value type: 0 i8, 1 i16, 2 i32, 3 f32, 4 u8, 5 u16, 7 f64
};

struct Channel {
  int slot = 0;
  Protocol protocol = Protocol::kDazoza;
  int token = 0;        // the telegram's id byte (DAZOZA) or token field (NMEAP)
  int point = 0;        // fixed formats: the measurement point that chose the variables
  int interval_ms = 0;  // 0: sent only when polled
  std::vector<ChannelVar> vars;
  // Where the telegrams go as datagrams, one per telegram (network order;
  // loopback only); 0: a UDP slot's where the unit's configuration file
  // sends them (when the unit has a UDP port), any other's on the unit's
  // ports like every other item.
  uint32_t to_address = 0;
  int to_port = 0;
};

// The vessel's motion the telegrams report: sines of these amplitudes and
// periods (roll and pitch in radians, heave in metres).
struct Sway {
  double amplitude = 0;
  double period_s = 1;
};
struct Motion {
  Sway roll{0.06, 8.0};
  Sway pitch{0.03, 9.5};
  Sway heave{0.5, 10.0};
};

// The production test telegram: a DAZOZA channel of token 42 carries, slot
// by slot, values near these references (rates in degrees, accelerations in
// m/s^2), temperatures near 35, then a sample counter.
constexpr int kTestReferences = 6;
struct TestTelegram {
  bool on = false;
  std::array<double, kTestReferences> reference{0, 0, 0, 0, 0, 9.82};
};

// Where a UDP channel's telegrams go (address in network order); port 0:
// nowhere.
struct UdpDestination {
  uint32_t address = 0;
  int port = 0;
};

inline bool is_udp_slot(int slot) {
  return slot >= kFirstUdpSlot && slot < kFirstUdpSlot + kUdpChannelSlots;
}

// The destinations that the "UDP<n> <port> <a.b.c.d> ..." lines of a
// configuration file's text give UDP1..UDP7; a channel without a line, or
// whose address is off 127.0.0.0/8, gets none.
std::array<UdpDestination, kUdpChannelSlots> udp_destinations(const std::string& config_text);

struct StoredFile {
  std::string name;  // as the unit names it ("mru.cfu")
  std::string path;  // local file with its contents
};

// A read answer is the code, the sub-code, the data and a closing byte
// within the 249 bytes of one frame.
constexpr int kFileBlockMax = 246;
constexpr int kFileBlockDefault = 200;
constexpr size_t kStoredFileMax = 1 << 20;  // files the unit serves are far smaller

// What the binary configuration image (command 10) carries.
struct ConfigImage {
  double latitude = 0;
  uint16_t size_comp = 0;
  uint16_t decone = 0;
};

// The header of the calibration parameter image (command 11); its two
// sensor sets follow a fixed pattern (sim/README.md).
struct ParamImage {
  uint16_t format = 3;
  uint32_t word = 0;
};

// Faults of the two binary images.
enum class ImageFault { kNone, kCrc, kMarker, kSerial, kShort };

constexpr int kRefuseAll = 256;  // refuse_command value meaning every command

// Switches of the write side, set by tests and the command line.
struct FileStoreFaults {
  int lose_ack_of_block = 0;  // the n-th data block is stored, its acknowledgement lost
  int drop_block = 0;         // the n-th data block is lost on its way: no answer
  int refuse_sub = -1;        // this 27 sub-code is refused (status 1); 26 refuses datagrams too
  bool status_before_ack = false;  // a status message goes ahead of every block acknowledgement
  int close_delay_ms = 0;          // the close is acknowledged this much later
};

// A gyro module record, as the gyro information order (39 'x') reports it.
struct GyroModule {
  uint32_t serial = 0;  // 24 bits; 0 and 1 mean no module
  uint8_t status = 0;
  uint8_t type = 0;
  uint8_t version = 0;
  uint32_t time = 0;  // seconds since 1970
};
constexpr int kGyroModules = 3;

// Faults the unit can be told to show.
struct Faults {
  bool silent = false;         // answers nothing and obeys nothing
  int silent_command = -1;     // this command code is ignored (-1: none)
  int silent_sub = -1;         // ... only when its first argument is this (-1: any)
  int drop_every = 0;          // every n-th answer is lost (0: off)
  int delay_ms = 0;            // answers leave this much later
  int refuse_command = -1;     // refused with a nonzero acknowledgement (-1 none, kRefuseAll)
  int garbage = 0;             // bytes that start no item, before every item
  int bad_checksum_every = 0;  // every n-th checked item carries a wrong check (0: off)
  ImageFault image = ImageFault::kNone;  // what is wrong with the binary images
  int file_silence_after = -1;  // read answers of one open file before the unit falls silent
  int wrong_block = -1;         // the answer to this event block names the next block
  FileStoreFaults file;         // the write side's switches
  int frozen_slot = -1;         // this slot of the test telegram keeps its first value (-1: none)
  ServiceFaults service;        // channels, counters, self-test, module (service_persona.h)
};

struct UnitDescription {
  std::string identity;
  uint32_t serial = 0;
  int type_code = 0;
  int variant = 0;
  char version_letter = 'v';
  int kvs_variant = 0;
  int sw_version = 0;
  int sw_level = 0;
  int options = 0;
  int64_t build_date = 0;
  uint32_t status_word = 1;          // bit 0: normal mode
  std::optional<int64_t> unit_time;  // the unit's clock at start; none: the host's clock
  uint32_t run_time = 0;             // accumulated seconds at start
  uint32_t starts = 0;
  uint32_t flag_word = 0;
  std::array<Board, kBoardSlots> boards{};
  JunctionBox junction_box;
  std::array<Sensor, kSensorSlots> sensors{};
  std::array<double, kVoltCount> volts{};
  std::array<double, kTempCount> temps{};
  std::array<uint32_t, kErrorWordCount> error_words{};
  int data_channel = 0;
  int config_byte_9 = 0;      // the system configuration's byte 9 (record offset 10)
  int hw_class = 0;           // the system configuration's class byte (record offset 13)
  int64_t install_time = 0;   // of the last system configuration written
  std::array<uint16_t, 3> dither{};    // ring-laser gyro dither frequencies
  std::array<uint32_t, 3> q_factor{};  // and Q factors in millionths
  std::string annotation;   // page 0x84
  std::string vessel_info;  // page 0x85
  std::string unit_text;    // page 0x86
  std::array<std::vector<Event>, kEventBlocks> events;
  std::array<uint32_t, kHwErrorWords> hw_errors{};
  std::array<uint32_t, kSavedWords> saved_data{};
  std::map<int, uint32_t> status_items;  // items beyond the five the unit derives
  std::vector<StoredFile> files;
  int file_block = kFileBlockDefault;  // data bytes per read answer
  ConfigImage config_image;
  ParamImage params;
  std::vector<Channel> channels;
  Motion motion;
  TestTelegram test_telegram;
  ChannelSim service_sim;  // what the service tests read (service_persona.h)
  ModulePersona module;    // the remote module persona (off unless described)

  // Behaviour.
  int baud = 57600;
  int parity = 0;              // 0 none, 1 odd, 2 even
  bool strict_line = false;    // on a pseudo-terminal: silent unless the line is baud/parity
  bool paced_line = false;     // on a pseudo-terminal: bytes take their line time
  bool binary_gate = true;     // binary commands wait for "$PQDV,88"
  int status_interval_ms = 0;  // unasked status messages; 0: none
  int mix_messages = 0;        // a status and an event message after every n-th telegram (0: none)
  int restart_silence_ms = 5000;
  int announce_format = 20;  // discovery answer: 20 ("c" 20 8) or 35 ("c" 35 7)
  int announce_delay_ms = 0;
  Faults faults;
  std::string keep_dir;  // where files written to the unit are also kept (empty: memory only)
  bool echo = false;     // every byte that arrives goes back as it came (the terminal's tests)
  std::array<GyroModule, kGyroModules> gyro_modules{};
};

// Bytes a value of this type takes in a binary telegram; 0 for types without bytes.
int value_type_bytes(int type);
// The variables a fixed format carries from a measurement point, in the
// order of the configuration's channel line (empty for DAZOZA and NMEAP).
std::vector<ChannelVar> fixed_format_vars(Protocol protocol, int point);

// Whether the rate is one of the unit's serial rates (1200 .. 921600 bit/s).
bool is_unit_baud(int baud);
// 0, 1, 2 for the parity names "none", "odd", "even"; -1 for anything else.
int parity_code(const std::string& name);

// Whether the unit is an IMU (identity "Duv6...") or a remote module ("DeRu...").
bool is_imu(const UnitDescription& d);
bool is_remote_module(const UnitDescription& d);

// Reads a description; on failure answers "line N: what is wrong".
// base_dir resolves the relative paths of "file" lines.
std::optional<std::string> parse_description(const std::string& text, const std::string& base_dir,
                                             UnitDescription& out);
std::optional<std::string> load_description(const std::string& path, UnitDescription& out);

// Applies one fault switch in the words of a "fault" line ("drop_every 3");
// the command line shares this with the description file.
std::optional<std::string> apply_fault(const std::vector<std::string>& words, Faults& faults);

}  // namespace vorn::sim
