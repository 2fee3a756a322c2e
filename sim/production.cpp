// The simulated unit's production records (command 31): board identities,
// the system configuration, the sensor information, the KVS variant and
// the option byte. Each is acknowledged and kept in the description, so the
// information record (page 0x87) reports it from then on. The board
// measurement and diagnostic sub-codes stay unsimulated.
#include "protocol/bytes.h"
#include "protocol/catalogue.h"
#include "sim_unit.h"

namespace vorn::sim {

namespace {

using namespace cat;

constexpr int kBoardRecordLength = 13;
constexpr int kLtmRecordLength = 24;
constexpr int kSystemRecordLength = 23;
constexpr int kSensorRecordLength = 56;
constexpr int kSetupRecordLength = 3;
// Board positions of the board record.
constexpr int kPositionController = 0;
constexpr int kPositionLtmX = 14;
constexpr int kPositionLtmZ = 16;
constexpr int kPositionAcceX = 11;
constexpr int kPositionAcceZ = 13;
constexpr int kPositionAcceNinth = 17;
constexpr int kNinthSensorSlot = 6;
constexpr int kLtmFirstSlot = 3;
// The marker that says the serial number's 16 bits lack 65536.
constexpr uint32_t kMarkerSerialAbove = 376326;
constexpr uint32_t kSerialAboveAdd = 65536;

uint32_t be32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

Board board_of(const uint8_t* p, const Board& old) {
  Board b = old;
  b.code = static_cast<int8_t>(p[3]);
  b.version = static_cast<char>(p[4]);
  b.revision = static_cast<char>(p[5]);
  b.serial = be32(p + 6);
  return b;
}

// Sub-code 1: a board, an LTM board with its sensors, or a digital accelerometer.
bool board_record(UnitDescription& d, const uint8_t* p, int n) {
  if (n < kBoardRecordLength) return false;
  const int position = p[2];
  if (position >= kPositionAcceX && position <= kPositionAcceZ) {
    d.sensors[3 + position - kPositionAcceX] = {be16(p + 4), be32(p + 6)};
    return true;
  }
  if (position == kPositionAcceNinth) {
    d.sensors[kNinthSensorSlot] = {be16(p + 4), be32(p + 6)};
    return true;
  }
  if (position >= kPositionLtmX && position <= kPositionLtmZ) {
    if (n < kLtmRecordLength) return false;
    const int axis = position - kPositionLtmX;
    d.boards[kLtmFirstSlot + axis] = board_of(p, d.boards[kLtmFirstSlot + axis]);
    d.sensors[axis] = {be16(p + 10), be32(p + 12)};
    d.sensors[3 + axis] = {be16(p + 16), be32(p + 18)};
    return true;
  }
  const int slot = position == kPositionController ? 0 : 1;
  d.boards[slot] = board_of(p, d.boards[slot]);
  return true;
}

// Sub-code 2: type, variant, version, serial number and install time.
bool system_record(UnitDescription& d, const uint8_t* p, int n) {
  if (n < kSystemRecordLength) return false;
  d.kvs_variant = p[2];
  d.variant = p[3];
  d.version_letter = static_cast<char>(p[4]);
  d.type_code = p[5];
  d.config_byte_9 = p[6];
  d.sw_level = p[7];
  d.options = p[8];
  d.hw_class = p[9];
  d.serial = be16(p + 10) + (be32(p + 12) == kMarkerSerialAbove ? kSerialAboveAdd : 0);
  d.install_time = be32(p + 16);
  return true;
}

// Sub-code 3: six sensors, then the three dither and Q pairs.
bool sensor_record(UnitDescription& d, const uint8_t* p, int n) {
  if (n < kSensorRecordLength) return false;
  const uint8_t* at = p + 2;
  for (int i = 0; i < 6; ++i, at += 6) d.sensors[i] = {be16(at), be32(at + 2)};
  for (int i = 0; i < 3; ++i, at += 6) {
    d.dither[i] = be16(at);
    d.q_factor[i] = be32(at + 2);
  }
  return true;
}

}  // namespace

void SimUnit::hw_production_record(SimPort& port, const uint8_t* p, int n) {
  if (n < 2) {
    ack(port, p[0], kAckRefused);
    return;
  }
  bool taken = false;
  switch (p[1]) {
    case kHwBoardRecord:
      taken = board_record(d_, p, n);
      break;
    case kHwSystemConfig:
      taken = system_record(d_, p, n);
      break;
    case kHwSensorRecord:
      taken = sensor_record(d_, p, n);
      break;
    case kHwSetupStep6:
      taken = n >= kSetupRecordLength;
      if (taken) d_.kvs_variant = p[2];
      break;
    case kHwSetupStep7:
      taken = n >= kSetupRecordLength;
      if (taken) d_.options = p[2];
      break;
    default:
      log("hardware record " + std::to_string(p[1]) + " is not simulated: refused");
      ack(port, p[0], kAckUnknown);
      return;
  }
  if (taken) log("hardware record " + std::to_string(p[1]) + " written");
  ack(port, p[0], taken ? 0 : kAckRefused);
}

}  // namespace vorn::sim
