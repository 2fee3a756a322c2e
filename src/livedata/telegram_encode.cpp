// The telegram encoder (see telegram_encode.h). Each format's layout mirrors
// its decoder in decode_binary.cpp or decode_text.cpp: the same fields, the
// same scales, the same byte order.
#include "livedata/telegram_encode.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "livedata/telegram_bytes.h"
#include "livedata/telegram_layout.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"
#include "protocol/receiver.h"

namespace vorn {
namespace {

using namespace tg;
using Bytes = std::vector<uint8_t>;
using namespace tg::layout;

constexpr double kTwoPi = 2 * kPi;
// These limits keep each formatted field within kFieldText. Here 1e9 with "%.6f" is at most 19
// characters (",-1000000000.000000") and 1e12 with "%.9f" is at most 25.
constexpr double kNmeapRealLimit = 1e9;     // keeps an NMEAP real field short
constexpr double kNmeapDoubleLimit = 1e12;  // ... and a float64 one
constexpr int kFieldText = 48;
constexpr char kAidingLetters[kTss1Aidings + 1] = "UGHF";
constexpr int32_t kS24Max = 0x7FFFFF;

// The value rounded and held within lo..hi (0 for a value that is no number).
int64_t fit(double v, double lo, double hi) {
  // NaN gives 0 and infinities clamp to lo or hi. llround rounds halves away from zero, so
  // fit(2.5, 0, 10) is 3 and fit(-2.5, -10, 10) is -3.
  if (std::isnan(v)) return 0;
  return std::llround(std::clamp(v, lo, hi));
}
int16_t fit16(double v) { return static_cast<int16_t>(fit(v, INT16_MIN, INT16_MAX)); }
int32_t fit32(double v) { return static_cast<int32_t>(fit(v, INT32_MIN, INT32_MAX)); }

double finite(double v, double limit) {
  // A NaN or an infinity becomes 0, and any other value is held within -limit..limit.
  return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0;
}

// The range of each integer type and the divisor column of its width.
struct IntegerType {
  int16_t type;
  double lo, hi;
  IntWidth width;
};
// The I32 value is fitted into INT32_MIN..UINT32_MAX, and the later uint32_t cast keeps its low 32
// bits. So 3e9 goes out as it is and -1 goes out as 0xFFFFFFFF.
constexpr IntegerType kIntegerTypes[] = {
    {kTypeI8, INT8_MIN, INT8_MAX, IntWidth::k8},      {kTypeU8, 0, UINT8_MAX, IntWidth::k8},
    {kTypeI16, INT16_MIN, INT16_MAX, IntWidth::k16},  {kTypeU16, 0, UINT16_MAX, IntWidth::k16},
    {kTypeI32, INT32_MIN, UINT32_MAX, IntWidth::k32},  // a 32-bit bit set may use the top bit
};

const IntegerType* integer_type(int type) {
  for (const IntegerType& t : kIntegerTypes)
    if (t.type == type) return &t;
  return nullptr;
}

// A displayed value as the integer the unit sends for it.
int64_t integer_value(const VarCatalogue& catalogue, const ChannelVar& var, double value) {
  const IntegerType* t = integer_type(var.type);
  // Types missing from the table (the reals among them) get no divisor and are only rounded into
  // the int32 range.
  if (!t) return fit(value, INT32_MIN, INT32_MAX);
  // The shown value is multiplied by the catalogue divisor for the type's width. With a divisor of
  // 100, 1.234 becomes 123.4 and is sent as 123.
  return fit(value * catalogue_divisor(catalogue.at(var.number).scale, t->width), t->lo, t->hi);
}

// Clamping keeps the loops within vars and value, even for a negative or oversized count.
int var_count(const ChannelConfig& ch) { return std::clamp<int>(ch.var_count, 0, kValueSlots); }

// The frame is the kind byte (Q when reduced, q otherwise), the payload length, the payload
// (token, then each variable's bytes), and the low byte of the payload's byte sum. For example, a
// payload of 5, 1, 2 has the sum byte 8.
Bytes dazoza(const VarCatalogue& catalogue, const ChannelConfig& ch, const TelegramSample& s) {
  ByteWriter payload;
  payload.u8(static_cast<uint8_t>(ch.token));
  for (int i = 0; i < var_count(ch); ++i) {
    const ChannelVar& var = ch.vars[i];
    const int64_t v = integer_value(catalogue, var, s.value[i]);
    switch (type_bytes(var.type)) {
      case 1:
        // One- and two-byte types send the low bytes of the fitted integer.
        payload.u8(static_cast<uint8_t>(v));
        break;
      case 2:
        payload.be16(static_cast<uint16_t>(v));
        break;
      case 4:
        // Clamping to the float maximum keeps the float cast from overflowing to infinity.
        if (var.type == kTypeF32)
          payload.be_f32(static_cast<float>(finite(s.value[i], std::numeric_limits<float>::max())));
        else
          payload.be32(static_cast<uint32_t>(v));
        break;
      case 8:
        payload.be_f64(finite(s.value[i], std::numeric_limits<double>::max()));
        break;
      default:
        break;  // the type carries no bytes
    }
  }
  // An oversized payload yields an empty frame instead of a truncated one.
  if (payload.size() > kDazozaPayloadMax) return {};
  const Bytes body = payload.take();
  Bytes frame = {s.reduced ? cat::kKindQ : cat::kKindQLower, static_cast<uint8_t>(body.size())};
  frame.insert(frame.end(), body.begin(), body.end());
  unsigned sum = 0;
  for (uint8_t b : body) sum += b;
  frame.push_back(static_cast<uint8_t>(sum));
  return frame;
}

Bytes nmeap(const VarCatalogue& catalogue, const ChannelConfig& ch, const TelegramSample& s) {
  // An explicit sentence number wins; otherwise the reduced flag picks between the two fixed
  // numbers.
  const int sentence =
      s.sentence != 0 ? s.sentence : (s.reduced ? kNmeapReducedSentence : kNmeapGoodSentence);
  char field[kFieldText];
  std::snprintf(field, sizeof field, "$PQDV,%d,%d", sentence, ch.token);
  std::string text = field;
  for (int i = 0; i < var_count(ch); ++i) {
    const ChannelVar& var = ch.vars[i];
    if (var.type == kTypeF32)
      std::snprintf(field, sizeof field, ",%.6f", finite(s.value[i], kNmeapRealLimit));
    else if (var.type == kTypeF64)
      std::snprintf(field, sizeof field, ",%.9f", finite(s.value[i], kNmeapDoubleLimit));
    else
      std::snprintf(field, sizeof field, ",%lld",
                    static_cast<long long>(integer_value(catalogue, var, s.value[i])));
    text += field;
  }
  const std::string line = sentence_text(text.c_str());
  // An overlong line yields an empty result.
  if (line.size() > kTextLineMax + 2) return {};  // CR and LF follow the characters kept
  return Bytes(line.begin(), line.end());
}

// A sign and four digits: " 0200", "-0012".
void decimal_field(std::string& text, double counts) {
  // The count is held within the field limit. The sign character is chosen first and the magnitude
  // printed with four zero-padded digits.
  const int v = static_cast<int>(fit(counts, -kDecimalFieldLimit, kDecimalFieldLimit));
  char field[16];
  std::snprintf(field, sizeof field, "%c%04d", v < 0 ? '-' : ' ', std::abs(v));
  text += field;
}

char tss1_status(const ChannelConfig& ch, const TelegramSample& s) {
  // An explicit status wins. SOUND uses '?' when reduced and a blank otherwise. Other protocols
  // use the aiding letter, with the index clamped to 0..kTss1Aidings-1 and the letter lowercased
  // when reduced, so aiding 1 reduced gives 'g'.
  if (s.status != 0) return s.status;
  if (ch.protocol == kProtocolSound) return s.reduced ? '?' : ' ';
  const char letter = kAidingLetters[std::clamp(s.aiding, 0, kTss1Aidings - 1)];
  return s.reduced ? static_cast<char>(letter - 'A' + 'a') : letter;
}

// Slots in the order of the SOUND and TSS1 variables: heave, horizontal and
// vertical acceleration, roll, pitch.
Bytes tss1_text(const ChannelConfig& ch, const TelegramSample& s) {
  // Horizontal is fitted to a signed byte, and the & 0xFF prints it as two's-complement hex: -3
  // prints as "FD". Vertical is fitted to 0..65535 for its four hex digits.
  const int64_t horizontal = fit(s.value[1] / kHorizontalScale, INT8_MIN, INT8_MAX);
  const int64_t vertical = fit(s.value[2] / kVerticalScale, 0, UINT16_MAX);
  char head[16];
  std::snprintf(head, sizeof head, ":%02X%04X ", static_cast<unsigned>(horizontal & 0xFF),
                static_cast<unsigned>(vertical));
  std::string text = head;
  decimal_field(text, s.value[0] / kTss1HeaveScale);
  text += tss1_status(ch, s);
  decimal_field(text, s.value[3] / kTss1AngleScale);
  text += ' ';
  decimal_field(text, s.value[4] / kTss1AngleScale);
  text += "\r\n";
  return Bytes(text.begin(), text.end());
}

// Slots: heave, roll, pitch, heading.
Bytes xt9000(const TelegramSample& s) {
  ByteWriter w;
  w.u8(s.reduced ? kXtReducedStatus : kXtLead);
  w.u8(kXtLead);
  w.le16(static_cast<uint16_t>(fit16(s.value[1] / kXtAngle)));
  w.le16(static_cast<uint16_t>(fit16(s.value[2] / kXtAngle)));
  w.le16(static_cast<uint16_t>(fit16(s.value[0] / kXtHeaveScale)));
  // fmod keeps the sign, so a negative heading is moved up by 2π: -π/2 is sent as 3π/2. A
  // non-finite heading is sent as 0.
  const double heading = std::isfinite(s.value[3]) ? std::fmod(s.value[3], kTwoPi) : 0;
  w.le16(static_cast<uint16_t>(
      fit((heading < 0 ? heading + kTwoPi : heading) / kXtAngle, 0, UINT16_MAX)));
  return w.take();
}

uint16_t atlas_angle(double radians) {
  // remainder gives -π..π, and a negative result is raised by 2π. So 7 rad becomes about 0.717 rad
  // and -1 rad becomes about 5.28 rad.
  const double a = std::isfinite(radians) ? std::remainder(radians, kTwoPi) : 0;
  return static_cast<uint16_t>(fit((a < 0 ? a + kTwoPi : a) / kAtlasAngleStep, 0, UINT16_MAX));
}

// Slots: roll, pitch, heave.
Bytes atlas(const TelegramSample& s) {
  ByteWriter w;
  w.u8(kDle);
  w.be16(atlas_angle(s.value[0]));
  w.be16(atlas_angle(s.value[1]));
  w.be16(static_cast<uint16_t>(fit16(s.value[2] * kAtlasHeaveScale)));
  // The status byte is the clamped aiding times kAtlasAidingStep, plus kAtlasReducedBit when
  // reduced.
  w.u8(static_cast<uint8_t>(std::clamp(s.aiding, 0, kTss1Aidings - 1) * kAtlasAidingStep +
                            (s.reduced ? kAtlasReducedBit : 0)));
  w.u8(kDle);
  return w.take();
}

// Slots: the ten variables (four hundredths, six angles), then seconds,
// fraction, latitude, longitude and height.
Bytes bin23(const TelegramSample& s) {
  ByteWriter w;
  w.u8(kAaLead);
  w.u8(kBin23Second);
  w.be32(static_cast<uint32_t>(fit(s.value[kBin23SecondsSlot], 0, UINT32_MAX)));
  w.be16(static_cast<uint16_t>(fit16(s.value[kBin23FractionSlot] / kBin23FractionScale)));
  w.be32(static_cast<uint32_t>(fit32(s.value[kBin23LatitudeSlot] / kBin23LatScale)));
  w.be32(static_cast<uint32_t>(fit32(s.value[kBin23LongitudeSlot] / kBin23LatScale)));
  w.be32(static_cast<uint32_t>(fit32(s.value[kBin23HeightSlot] * kBin23Hundredths)));
  for (int k = 0; k < kBin23HundredthFields; ++k)
    w.be16(static_cast<uint16_t>(fit16(s.value[k] * kBin23Hundredths)));
  for (int k = 0; k < kBin23AngleFields; ++k)
    w.be16(static_cast<uint16_t>(fit16(s.value[kBin23AngleSlot + k] / kBin23AngleScale)));
  // The writer is padded with zero bytes up to kBin23Size.
  w.zeros(kBin23Size - w.size());  // the status word and the two bytes after it
  return w.take();
}

// Slots: heave, then the time counted from the receiver's start.
Bytes pfree(const TelegramSample& s) {
  const double time = std::isfinite(s.value[1]) ? s.value[1] : 0;
  // This is the inverse of pfree_time_value. Adding start_time and taking off kPfreeTimeLead turns
  // the slot back into the sent time.
  const double t = time + static_cast<double>(s.start_time) - kPfreeTimeLead;
  const int64_t seconds = fit(std::floor(t), 0, UINT32_MAX);
  // The fraction is clamped to kPfreeFractions - 1 so that rounding never reaches a whole second.
  // A negative t sends 0 seconds and a 0 fraction.
  const int64_t fraction =
      fit((t - static_cast<double>(seconds)) * kPfreeFractions, 0, kPfreeFractions - 1);
  ByteWriter w;
  w.u8(kAaLead);
  w.u8(kPfreeSecond);
  w.be32(static_cast<uint32_t>(seconds));
  w.be16(static_cast<uint16_t>(fraction));
  w.be16(static_cast<uint16_t>(fit16(s.value[0] / kPfreeHeaveScale)));
  w.zeros(kPfreeSize - w.size());
  return w.take();
}

// Slots: three rates in radians.
Bytes stim(const TelegramSample& s) {
  ByteWriter w;
  w.u8(kStimLead);
  for (int axis = 0; axis < kStimAxes; ++axis)
    be_s24(w, static_cast<int32_t>(
                  fit(s.value[axis] / kStimDegree * kStimPerDegree, -kS24Max, kS24Max)));
  w.u8(s.reduced ? 1 : 0);
  Bytes frame = w.take();
  // The checksum byte is crc8 over the first kStimChecked bytes of the frame.
  frame.push_back(crc8(frame.data(), kStimChecked));
  return frame;
}

}  // namespace

double pfree_time_value(double seconds, int64_t start_time) {
  return seconds - static_cast<double>(start_time) + kPfreeTimeLead;
}

std::vector<uint8_t> encode_telegram(const VarCatalogue& catalogue, const ChannelConfig& channel,
                                     const TelegramSample& sample) {
  // SOUND and TSS1 share one text layout and differ only in the status character. A protocol
  // without an encoder yields an empty vector.
  switch (channel.protocol) {
    case cfg::kProtocolDazoza:
      return dazoza(catalogue, channel, sample);
    case cfg::kProtocolNmeap:
      return nmeap(catalogue, channel, sample);
    case kProtocolSound:
    case kProtocolTss1:
      return tss1_text(channel, sample);
    case kProtocolXt9000:
      return xt9000(sample);
    case kProtocolAtlas:
      return atlas(sample);
    case kProtocolBin23:
      return bin23(sample);
    case kProtocolPfree:
      return pfree(sample);
    case kProtocolStim:
      return stim(sample);
    default:
      return {};
  }
}

}  // namespace vorn
