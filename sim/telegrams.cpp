// Telegram values and their bytes (see telegrams.h).
#include "telegrams.h"

#include <algorithm>
#include <cmath>

namespace vorn::sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kGravity = 9.81;
constexpr double kHeadingTurnS = 600.0;  // one full turn every ten minutes
constexpr double kTemperatureLevel = 35.0;
constexpr double kDefaultAmplitude = 0.01;
constexpr double kDefaultPeriodS = 20.0;
constexpr double kSurgeVelocity = 1.5;  // m/s north and east, swaying a little

// The variable blocks of the measurement points: the unit's own (200..249)
// and the same layout at CG, MP1 and MP2, 50 numbers further each.
constexpr int kPointBlockFirst = 200;
constexpr int kPointBlockLast = 399;
constexpr int kPointBlock = 50;

// Variables by their role at the unit's own point.
enum Var : int {
  kRateRoll = 1,
  kRatePitch = 2,
  kRateYaw = 3,
  kIncRoll = 34,
  kIncPitch = 35,
  kIncYaw = 36,
  kRollGeo = 56,
  kRoll = 63,
  kPitch = 64,
  kYaw = 65,
  kHeading = 68,
  kMsgIndex = 70,
  kRateRollHr = 401,
  kRatePitchHr = 402,
  kRateYawHr = 403,
  kRateRollRel = 83,
  kRatePitchRel = 84,
  kRateYawRel = 85,
  kHeaveIntegr = 90,
  kHeaveVelIntegr = 91,
  kTempFirst = 150,
  kTempLast = 155,
  kSampleTimeMs = 167,
  kTimeSec = 168,
  kTimeNano = 169,
  kStatus = 173,
  kTimeSec2 = 174,
  kTimeNano2 = 175,
  kSampleTime = 176,
  kUnitId = 178,
  kAccStarboardF = 204,
  kAccDownF = 205,
  kVelNorth = 218,
  kVelEast = 219,
  kVelDown = 220,
  kPosDown = 226,
  kDelayedHeave = 236,
  kDelayedHeaveTime = 237,
};

// The test telegram's slots: three rates (degrees), three accelerations, then
// seven temperatures, a small value and a counter.
constexpr int kTestRates = 3;
constexpr int kTestTempFirst = 6;
constexpr int kTestTempLast = 12;
constexpr int kTestSmallSlot = 13;
constexpr int kTestCounterSlot = 14;
constexpr double kTestSmallValue = 0.07;
constexpr double kTestCounterBase = 10000;
constexpr double kRateNoiseDeg = 0.05;
constexpr double kAccNoise = 0.05;
constexpr double kTempNoise = 2.0;
constexpr double kSmallNoise = 0.05;
constexpr double kRadiansPerDegree = kTwoPi / 360.0;

// The period must be nonzero, since the angle divides by it; with phase 0, sine gives the
// position, sine_rate its first time derivative and sine_acceleration its second, so a sway's rate
// and acceleration stay consistent with its position.
double sine(const Sway& w, double t, double phase = 0) {
  return w.amplitude * std::sin(kTwoPi * t / w.period_s + phase);
}
double sine_rate(const Sway& w, double t) {
  const double omega = kTwoPi / w.period_s;
  return w.amplitude * omega * std::cos(omega * t);
}
// The minus sign comes from differentiating the sine twice; heave acceleration is therefore
// largest downward at the top of the swing.
double sine_acceleration(const Sway& w, double t) {
  const double omega = kTwoPi / w.period_s;
  return -w.amplitude * omega * omega * std::sin(omega * t);
}

// A repeatable value in -1..1 for a telegram and a slot.
double noise(uint32_t sequence, int slot) {
  // The fractional part of a large scaled sine, stretched from 0..1 to -1..1; the same sequence
  // and slot always give the same value, so tests can predict each telegram.
  const double x = std::sin(sequence * 12.9898 + slot * 78.233) * 43758.5453;
  return 2.0 * (x - std::floor(x)) - 1.0;
}

double seconds_of(const TelegramState& s) {
  // Whole seconds come from the unit's clock and the fraction from elapsed_ms; for example
  // unit_time 100 and elapsed_ms 12345 give 100.345.
  return static_cast<double>(s.unit_time) + static_cast<double>(s.elapsed_ms % 1000) / 1000.0;
}

// Handles only the integer state variables and returns false for every other number, so
// variable_value falls through to the motions. With elapsed_ms 1234567 the sample time is 234567
// and the nanosecond part is 567e6.
bool state_value(int number, const TelegramState& s, double& v) {
  switch (number) {
    case kMsgIndex:
      v = s.sequence;
      return true;
    case kSampleTimeMs:
    case kSampleTime:
      v = static_cast<double>(s.elapsed_ms % 1000000);
      return true;
    case kTimeSec:
    case kTimeSec2:
      v = static_cast<double>(s.unit_time);
      return true;
    case kTimeNano:
    case kTimeNano2:
      v = static_cast<double>(s.elapsed_ms % 1000) * 1e6;
      return true;
    case kStatus:
      v = s.status_word;
      return true;
    case kUnitId:
      v = s.serial;
      return true;
    default:
      return false;
  }
}

// The variables of the four measurement points answer as the unit's own.
int at_own_point(int number) {
  // Numbers outside 200..399 pass unchanged; inside, each block of 50 folds onto the first, so 254
  // becomes 200 + 54 % 50 = 204, the starboard acceleration.
  if (number < kPointBlockFirst || number > kPointBlockLast) return number;
  return kPointBlockFirst + (number - kPointBlockFirst) % kPointBlock;
}

bool motion_value(int number, double t, const Motion& m, const TelegramState& s, double& v) {
  switch (at_own_point(number)) {
    case kRoll:
    case kRollGeo:
      v = sine(m.roll, t);
      return true;
    case kPitch:
      v = sine(m.pitch, t);
      return true;
    case kYaw:
    case kHeading:
      // Heading grows linearly and wraps each turn; at t = 150 s it is 0.25 of a turn, about 1.571
      // radians.
      v = std::fmod(t / kHeadingTurnS, 1.0) * kTwoPi;
      return true;
    case kRateRoll:
    case kRateRollRel:
    case kRateRollHr:
    case kIncRoll:
      v = sine_rate(m.roll, t);
      return true;
    case kRatePitch:
    case kRatePitchRel:
    case kRatePitchHr:
    case kIncPitch:
      v = sine_rate(m.pitch, t);
      return true;
    case kRateYaw:
    case kRateYawRel:
    case kRateYawHr:
    case kIncYaw:
      // The yaw rate is the constant rate of that turn, 2π/600 radians per second, matching the
      // heading above.
      v = kTwoPi / kHeadingTurnS;
      return true;
    case kHeaveIntegr:
    case kPosDown:
      v = sine(m.heave, t);
      return true;
    case kHeaveVelIntegr:
    case kVelDown:
      v = sine_rate(m.heave, t);
      return true;
    case kVelNorth:
      v = kSurgeVelocity + sine(m.pitch, t);
      return true;
    case kVelEast:
      v = kSurgeVelocity + sine(m.roll, t);
      return true;
    case kAccStarboardF:
      // Gravity projected through the roll angle, treating the sway's value as radians.
      v = kGravity * std::sin(sine(m.roll, t));
      return true;
    case kAccDownF:
      v = kGravity - sine_acceleration(m.heave, t);
      return true;
    case kDelayedHeave:
      // The heave as it was kDelayedHeaveS earlier; the next case gives the matching time.
      v = sine(m.heave, t - kDelayedHeaveS);
      return true;
    case kDelayedHeaveTime:
      v = seconds_of(s) - kDelayedHeaveS;
      return true;
    default:
      return false;
  }
}

// The test telegram's value of a slot; a frozen slot keeps the first one.
double test_value(int slot, const TelegramState& s, const UnitDescription& d) {
  // A frozen slot always uses sequence 0, so both its noise and, on the counter slot, its count
  // never change.
  const uint32_t sequence = slot == d.faults.frozen_slot ? 0 : s.sequence;
  const double n = noise(sequence, slot);
  const auto& ref = d.test_telegram.reference;
  // Reference rates are in degrees; noise is added in degrees and the sum is turned into radians.
  if (slot < kTestRates) return (ref[slot] + kRateNoiseDeg * n) * kRadiansPerDegree;
  if (slot < kTestReferences) return ref[slot] + kAccNoise * n;
  if (slot >= kTestTempFirst && slot <= kTestTempLast) return kTemperatureLevel + kTempNoise * n;
  if (slot == kTestSmallSlot) return kTestSmallValue + kSmallNoise * n;
  if (slot == kTestCounterSlot) return kTestCounterBase + sequence;
  // Slots past the counter carry only the noise.
  return n;
}

bool is_test_telegram(const Channel& ch, const UnitDescription& d) {
  // The test values replace the variables only for a DAZOZA channel whose token is 42, and only
  // while the description switches the test telegram on.
  return d.test_telegram.on && ch.protocol == Protocol::kDazoza && ch.token == kTestTelegramToken;
}

}  // namespace

double variable_value(int number, const TelegramState& s, const Motion& motion) {
  double v = 0;
  // Order matters: state variables win over motions, motions over temperatures, and anything left
  // gets the default sine.
  if (state_value(number, s, v)) return v;
  const double t = static_cast<double>(s.elapsed_ms) / 1000.0;
  if (motion_value(number, t, motion, s, v)) return v;
  if (number >= kTempFirst && number <= kTempLast)
    return kTemperatureLevel + 0.2 * std::sin(kTwoPi * t / 60.0 + (number - kTempFirst) * 0.7);
  // Each number gets its own amplitude and phase; number 57 swings by 0.01 × 8 = 0.08.
  return kDefaultAmplitude * (number % 10 + 1) * std::sin(kTwoPi * t / kDefaultPeriodS + number);
}

TelegramSample telegram_sample(const Channel& ch, const TelegramState& s,
                               const UnitDescription& d) {
  TelegramSample sample;
  const bool test = is_test_telegram(ch, d);
  // Slots stop at the smaller of the channel's variable count and the sample's capacity; variables
  // beyond it get no value.
  for (size_t i = 0; i < ch.vars.size() && i < sample.value.size(); ++i) {
    const int slot = static_cast<int>(i);
    sample.value[i] =
        test ? test_value(slot, s, d) : variable_value(ch.vars[i].number, s, d.motion);
  }
  // BIN23 overwrites its fixed slots with time, a fixed latitude and longitude and the heave,
  // whatever variables the channel lists there. The fraction is ms × 10 × 100000, so 345 ms gives
  // 3.45e8.
  if (ch.protocol == Protocol::kBin23) {
    const double t = static_cast<double>(s.elapsed_ms) / 1000.0;
    sample.value[tg::kBin23SecondsSlot] = static_cast<double>(s.unit_time);
    sample.value[tg::kBin23FractionSlot] = static_cast<double>(s.elapsed_ms % 1000) * 10 * 100000;
    sample.value[tg::kBin23LatitudeSlot] = 63.43 * kRadiansPerDegree;
    sample.value[tg::kBin23LongitudeSlot] = 10.39 * kRadiansPerDegree;
    sample.value[tg::kBin23HeightSlot] = sine(d.motion.heave, t);
  }
  // PFREE's second slot becomes the time of the delayed heave, converted by pfree_time_value.
  if (ch.protocol == Protocol::kPfree && sample.value.size() > 1)
    sample.value[1] = pfree_time_value(seconds_of(s) - kDelayedHeaveS, 0);
  return sample;
}

ChannelConfig channel_config(const Channel& ch) {
  ChannelConfig c;
  c.protocol = static_cast<int16_t>(ch.protocol);
  c.token = static_cast<int16_t>(ch.token);
  // The interval and the variable count are clamped to what the record holds; variable numbers and
  // types are narrowed to 16 bits.
  c.interval = static_cast<int16_t>(std::min(ch.interval_ms, INT16_MAX));
  c.var_count = static_cast<int16_t>(std::min<size_t>(ch.vars.size(), kChannelVarsMax));
  for (int i = 0; i < c.var_count; ++i)
    c.vars[i] = vorn::ChannelVar{static_cast<int16_t>(ch.vars[i].number),
                                 static_cast<int16_t>(ch.vars[i].type)};
  return c;
}

Bytes telegram_bytes(const VarCatalogue& catalogue, const Channel& ch, const TelegramState& s,
                     const UnitDescription& d) {
  return encode_telegram(catalogue, channel_config(ch), telegram_sample(ch, s, d));
}

}  // namespace vorn::sim
