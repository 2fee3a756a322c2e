// The decoders of the binary telegram formats (see telegrams.h): DAZOZA
// frames (and so P23), the XT9000 and ATLAS attitude frames, the BIN23
// navigation frame, the PFREE delayed heave frame and the STIM rate frame.
//
// Each reads through a ByteReader bounded by its item: a DAZOZA frame by its
// length byte, the fixed frames by their size.
#include <cmath>
#include <iterator>

#include "livedata/decode_common.h"
#include "livedata/telegram_bytes.h"
#include "livedata/telegram_layout.h"
#include "protocol/catalogue.h"

namespace vorn {
namespace {

using namespace tg;
using namespace tg::layout;

constexpr uint8_t kXtGoodStatus = kXtLead;  // a status byte above it marks reduced accuracy
constexpr int kPfreeHeaveSlot = 0;
constexpr int kPfreeTimeSlot = 1;

// The first size bytes of a fixed-size frame.
ByteReader frame_reader(const RxFrame& item, size_t size) { return ByteReader(item.data(), size); }

uint32_t atlas_aiding(uint8_t rest) {
  constexpr uint32_t kAiding[] = {0, kStatusAidedG, kStatusAidedH, kStatusAidedF};
  const bool known = rest % kAtlasAidingStep == 0 && rest / kAtlasAidingStep < std::size(kAiding);
  return known ? kAiding[rest / kAtlasAidingStep] : 0;
}

double atlas_angle(uint16_t raw) {
  const double angle = raw * kAtlasAngleStep;
  return raw > kAtlasHalfTurn ? angle - kAtlasTurn : angle;
}

// One DAZOZA value of the type from the reader into slot i.
void read_value(ByteReader& r, ValueSlots& slots, int i, int type) {
  switch (type) {
    case kTypeF32:
      slots.put(i, be_f32(r));
      return;
    case kTypeF64:
      slots.put(i, be_f64(r));
      return;
    case kTypeI32:
      slots.put(i, r.be32());
      return;
    case kTypeI16:
    case kTypeU16:
      slots.put(i, r.be16());
      return;
    case kTypeI8:
    case kTypeU8:
      slots.put(i, r.u8());
      return;
    default:
      return;  // no bytes, the slot keeps its value
  }
}

}  // namespace

int decode_dazoza(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item,
                  const DecodeEnv& env) {
  if (!is_dazoza_kind_byte(item[0])) return refuse_item(env, item, kOtherFrame);
  ByteReader r(item.data() + kDazozaPayloadAt, std::min<size_t>(item[1], item.size() - 2));
  if (r.u8() != desc.id) return kOtherId;
  const int count = slot_count(desc);
  size_t needed = 0;
  for (int i = 0; i < count; ++i) needed += static_cast<size_t>(type_bytes(desc.vars[i].type));
  if (needed > r.remaining()) return kOtherId;  // shorter than its values: refused whole
  for (int i = 0; i < count; ++i) read_value(r, slots, i, desc.vars[i].type);
  return item[0] == cat::kKindQ ? kReduced : kGood;
}

int decode_xt9000(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv&) {
  ByteReader r = frame_reader(item, kXtSize);
  const uint8_t status = r.u8();
  r.skip(1);
  const int16_t roll = le_s16(r);
  const int16_t pitch = le_s16(r);
  const int16_t heave = le_s16(r);
  const uint16_t heading = r.le16();
  store_real(slots, desc, 0, heave * kXtHeaveScale);
  store_real(slots, desc, 1, roll * kXtAngle);
  store_real(slots, desc, 2, pitch * kXtAngle);
  store_real(slots, desc, 3, heading * kXtAngle);
  if (desc.protocol != kProtocolXt9000) return kNotXt9000;
  return status > kXtGoodStatus ? kReduced : kGood;
}

int decode_atlas(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv&) {
  ByteReader r = frame_reader(item, kAtlasSize);
  r.skip(1);
  const uint16_t roll = r.be16();
  const uint16_t pitch = r.be16();
  const int16_t heave = be_s16(r);
  uint8_t status = r.u8();
  store_real(slots, desc, 0, atlas_angle(roll));
  store_real(slots, desc, 1, atlas_angle(pitch));
  store_real(slots, desc, 2, heave / kAtlasHeaveScale);
  if (desc.protocol != kProtocolAtlas) return kNotAtlas;
  const bool reduced = status & kAtlasReducedBit;
  status &= static_cast<uint8_t>(~kAtlasReducedBit);
  return keep_status(desc, reduced, atlas_aiding(status));
}

int decode_bin23(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv&) {
  if (desc.protocol != kProtocolBin23) return kNotBin23;
  ByteReader r = frame_reader(item, kBin23Size);
  r.seek(kAaFieldsAt);
  store_count(slots, desc, kBin23SecondsSlot, r.be32());
  // The fraction times 100000 wraps in 32 bits as the unit's own product does.
  store_count(slots, desc, kBin23FractionSlot,
              static_cast<int32_t>(static_cast<uint32_t>(be_s16(r)) *
                                   static_cast<uint32_t>(kBin23FractionScale)));
  store_real(slots, desc, kBin23LatitudeSlot, static_cast<int32_t>(r.be32()) * kBin23LatScale);
  store_real(slots, desc, kBin23LongitudeSlot, static_cast<int32_t>(r.be32()) * kBin23LatScale);
  store_real(slots, desc, kBin23HeightSlot, static_cast<int32_t>(r.be32()) / kBin23Hundredths);
  for (int k = 0; k < kBin23HundredthFields; ++k)
    store_real(slots, desc, k, be_s16(r) / kBin23Hundredths);
  for (int k = 0; k < kBin23AngleFields; ++k)
    store_real(slots, desc, kBin23AngleSlot + k, be_s16(r) * kBin23AngleScale);
  return kGood;  // the status word and the last two bytes are not examined
}

int decode_pfree(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env) {
  if (desc.protocol != kProtocolPfree) return kNotPfree;
  ByteReader r = frame_reader(item, kPfreeSize);
  r.seek(kAaFieldsAt);
  const uint32_t seconds = r.be32();
  const int16_t fraction = be_s16(r);
  const int16_t heave = be_s16(r);
  store_real(slots, desc, kPfreeHeaveSlot, heave * kPfreeHeaveScale);
  const double time = static_cast<double>(seconds) - static_cast<double>(env.start_time) +
                      kPfreeTimeLead + fraction / kPfreeFractions;
  store_real(slots, desc, kPfreeTimeSlot, time);
  return kGood;
}

int decode_stim(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv&) {
  ByteReader r = frame_reader(item, kStimSize);
  r.skip(1);
  for (int axis = 0; axis < kStimAxes; ++axis)
    store_real(slots, desc, axis, be_s24(r) / kStimPerDegree * kStimDegree);
  return item[kStimStatusAt] != 0 ? kReduced : kGood;
}

}  // namespace vorn
