// Telegram values and layouts (see telegrams.h).
#include "telegrams.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn::sim {
namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kValueLimit = 1e6;        // keeps every NMEAP real field short
constexpr double kIntLow = -2147483648.0;  // integer values: 32-bit signed ...
constexpr double kIntHigh = 4294967295.0;  // ... up to 32-bit unsigned

// A motion: amplitude and period of a sine, for a run of variable numbers.
struct Motion {
  int first, last;
  double amplitude;
  double period_s;
};

// Roll and pitch sway a few degrees, heave half a metre, rates and
// accelerations follow the same swell; everything else wanders gently.
constexpr Motion kMotions[] = {
    {1, 3, 0.03, 8.0},      // angular rates
    {11, 13, 0.4, 8.0},     // accelerations
    {56, 56, 0.06, 8.0},    // geographic roll
    {63, 63, 0.06, 8.0},    // roll
    {64, 64, 0.03, 9.5},    // pitch
    {90, 91, 0.5, 10.0},    // heave and its velocity
    {150, 155, 0.2, 60.0},  // sensor temperatures around their level
};
constexpr double kDefaultAmplitude = 0.01;
constexpr double kDefaultPeriodS = 20.0;
constexpr double kHeadingTurnS = 600.0;  // one full turn every ten minutes
constexpr double kTemperatureLevel = 35.0;

// Integer variables that report the unit's own state.
enum Var : int {
  kMsgIndex = 70,
  kHeading = 68,
  kYaw = 65,
  kSampleTimeMs = 167,
  kTimeSec = 168,
  kTimeNano = 169,
  kStatus = 173,
  kTimeSec2 = 174,
  kTimeNano2 = 175,
  kSampleTime = 176,
  kUnitId = 178,
};

double state_value(int number, const TelegramState& s, bool& known) {
  known = true;
  switch (number) {
    case kMsgIndex:
      return s.sequence;
    case kSampleTimeMs:
    case kSampleTime:
      return static_cast<double>(s.elapsed_ms % 1000000);
    case kTimeSec:
    case kTimeSec2:
      return static_cast<double>(s.unit_time);
    case kTimeNano:
    case kTimeNano2:
      return static_cast<double>(s.elapsed_ms % 1000) * 1e6;
    case kStatus:
      return s.status_word;
    case kUnitId:
      return s.serial;
    default:
      known = false;
      return 0;
  }
}

void put_value(ByteWriter& w, int type, double v) {
  const double clamped = std::clamp(v, kIntLow, kIntHigh);
  switch (type) {
    case 0:
      w.u8(static_cast<int>(std::clamp(std::lround(v), -128L, 127L)));
      return;
    case 4:
      w.u8(static_cast<int>(std::clamp(std::lround(v), 0L, 255L)));
      return;
    case 1:
      w.be16(clamped_s16(v));
      return;
    case 5:
      w.be16(static_cast<int>(std::clamp(std::lround(v), 0L, 65535L)));
      return;
    case 2:
      w.be32(static_cast<uint32_t>(std::llround(clamped)));
      return;
    case 3:
      w.be_f32(static_cast<float>(v));
      return;
    case 7:
      w.be_f64(v);
      return;
    default:
      return;  // types without bytes
  }
}

}  // namespace

double variable_value(int number, const TelegramState& s) {
  bool known = false;
  const double state = state_value(number, s, known);
  if (known) return state;
  const double t = static_cast<double>(s.elapsed_ms) / 1000.0;
  if (number == kHeading || number == kYaw) return std::fmod(t / kHeadingTurnS, 1.0) * kTwoPi;
  for (const Motion& m : kMotions) {
    if (number < m.first || number > m.last) continue;
    const double phase = (number - m.first) * 0.7;
    const double level = m.first == 150 ? kTemperatureLevel : 0.0;
    return level + m.amplitude * std::sin(kTwoPi * t / m.period_s + phase);
  }
  return kDefaultAmplitude * (number % 10 + 1) * std::sin(kTwoPi * t / kDefaultPeriodS + number);
}

Bytes dazoza_payload(const Channel& ch, const TelegramState& s) {
  ByteWriter w;
  w.u8(ch.token);
  for (const ChannelVar& v : ch.vars) {
    if (value_type_bytes(v.type) > 0) put_value(w, v.type, variable_value(v.number, s));
  }
  return w.take();
}

std::string nmeap_text(const Channel& ch, const TelegramState& s) {
  char field[48];
  std::snprintf(field, sizeof field, "$PQDV,%d,%d", kNmeapGoodSentence, ch.token);
  std::string text = field;
  for (const ChannelVar& v : ch.vars) {
    const double value = variable_value(v.number, s);
    if (v.type == 3 || v.type == 7)
      std::snprintf(field, sizeof field, ",%.6f", std::clamp(value, -kValueLimit, kValueLimit));
    else
      std::snprintf(field, sizeof field, ",%lld",
                    static_cast<long long>(std::llround(std::clamp(value, kIntLow, kIntHigh))));
    text += field;
  }
  return text;
}

}  // namespace vorn::sim
