// The unit's answer to the sensor interface data request (command 31,
// sub-code 4): fifteen raw channel values as 32-bit floats, the RLG
// interface status and its error count. An SC8 controller (board code 95)
// has dummy sensors on the bench: steady values at their nominal readings
// with a little noise; any other unit sits on the rocking jig: accelerations
// and rates swing through their rest values round after round.
#include <cmath>
#include <cstring>

#include "protocol/catalogue.h"
#include "sim_unit.h"

namespace vorn::sim {

namespace {

constexpr int kScxBoardCode = 95;
constexpr int kChannels = 15;
constexpr float kTemperature = 31.5f;
constexpr float kGravity = 9.81f;
constexpr float kSwingAcce = 0.6f;   // m/s2 on the jig
constexpr float kSwingRate = 0.05f;  // rad/s on the jig
constexpr float kNoise = 0.0001f;    // a dummy sensor's reading is never exactly steady
constexpr float kScxNominal[6] = {2.92f, 1.55f, 1.05f, -0.08364f, -0.16728f, 0.33456f};
// The jig swings through rest every kJigPeriod rounds.
constexpr int kJigPeriod = 4;

void put_float(Bytes& b, float v) {
  uint32_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(bits >> shift));
}

void put_u32(Bytes& b, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

void SimUnit::cmd_board_measure(SimPort& port, const uint8_t* p, int n) {
  if (n < 2 || p[1] != cat::kHwBoardMeasure) {
    log("hardware record " + std::to_string(n < 2 ? -1 : p[1]) + " is not simulated: refused");
    ack(port, p[0], kAckUnknown);
    return;
  }
  const int round = static_cast<int>(measure_rounds_++);
  float values[kChannels];
  const bool scx = d_.boards[0].code == kScxBoardCode;
  const float noise = (round % 2 == 0 ? 1.0f : -1.0f) * kNoise;
  const float swing = (round % kJigPeriod == 0) ? 0.0f : ((round % kJigPeriod) % 2 ? 1.0f : -1.0f);
  for (int c = 0; c < 3; ++c)
    values[c] = scx ? kScxNominal[c] + noise : swing * kSwingAcce + (c == 2 ? kGravity : 0.0f);
  for (int c = 3; c < 6; ++c) values[c] = scx ? kScxNominal[c] + noise : swing * kSwingRate;
  for (int c = 6; c < kChannels; ++c) values[c] = kTemperature;
  Bytes payload{cat::kCmdHardware, cat::kHwBoardMeasure};
  for (float v : values) put_float(payload, v);
  put_u32(payload, 0);  // RLG interface status
  put_u32(payload, 0);  // RLG interface error count
  answer(port, cat::kKindData, payload);
}

}  // namespace vorn::sim
