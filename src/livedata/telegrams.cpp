// The telegram description, the dispatcher, the receive step and the slot
// conversions (see telegrams.h). The decoders live in decode_binary.cpp and
// decode_text.cpp.
#include "livedata/telegrams.h"

#include "livedata/decode_common.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "protocol/exchange.h"

namespace vorn {
namespace {

using namespace tg;

// Pairs a protocol index with the header label shown for it. telegram_spec_from_channel scans
// kLabels in order and takes the first match, so a protocol missing from the table, DAZOZA among
// them, gets kNoLabel.
struct FormatLabel {
  int16_t protocol;
  const char* label;
};

constexpr FormatLabel kLabels[] = {
    {cfg::kProtocolNmeap, "Format: NMEAP    "}, {kProtocolSound, "Format: SOUNDER  "},
    {kProtocolTss1, "Format: TSS1  "},          {kProtocolXt9000, "Format: Toldek XT 9000"},
    {kProtocolAtlas, "Format: ATLAS"},          {kProtocolBin23, "Format: BIN23"},
    {kProtocolBin25, "Format: BIN25"},          {kProtocolBin26, "Format: BIN26"},
    {kProtocolPfree, "Format: PFREE"},          {kProtocolRdid, "Format: RDID"},
    {kProtocolNmean, "Format: NMEAN"},          {kProtocolStim, "Format: STIM_90  "},
};
// Answered when no entry of kLabels matches, and also for a channel slot outside the
// configuration.
constexpr const char* kNoLabel = "                 ";  // 17 blanks

// The formats with a decoder: DAZOZA (P23 is read as DAZOZA), NMEAP, SOUND,
// TSS1, XT9000, ATLAS, BIN23, PFREE and STIM.
bool has_decoder(int protocol) {
  // BIN25, BIN26, RDID and NMEAN have labels but are not listed here, so telegram_decode sends
  // their items to undecoded instead of to a decoder.
  switch (protocol) {
    case cfg::kProtocolDazoza:
    case cfg::kProtocolNmeap:
    case kProtocolSound:
    case kProtocolTss1:
    case kProtocolXt9000:
    case kProtocolAtlas:
    case kProtocolBin23:
    case kProtocolPfree:
    case kProtocolStim:
      return true;
    default:
      return false;
  }
}

// NMEAP token 5 gives id 105; SOUND (protocol 2) gives 202 and NMEAN (11) gives 211; DAZOZA and
// STIM (24, outside 2..11) carry the channel's token unchanged.
int16_t telegram_id(const ChannelConfig& ch) {
  if (ch.protocol == cfg::kProtocolNmeap) return static_cast<int16_t>(ch.token + kNmeapIdOffset);
  if (ch.protocol >= kProtocolSound && ch.protocol <= kProtocolNmean)
    return static_cast<int16_t>(ch.protocol + kFixedIdOffset);
  return ch.token;
}

// A TSS1-type text goes to the decoder of the channel's format; on a channel
// of any other format the kind names the refusal (2 as SOUND, 3 as TSS1).
int decode_tss1_type(TelegramSpec& desc, ValueSlots& slots, int kind, const RxFrame& item,
                     const DecodeEnv& env) {
  // A TSS1 channel always goes to decode_tss1 whatever the kind; a SOUND channel, or a kRxTss1Good
  // item on any other channel, goes to decode_sound; anything left goes to decode_tss1.
  if (desc.protocol == kProtocolTss1) return decode_tss1(desc, slots, item, env);
  if (desc.protocol == kProtocolSound || kind == kRxTss1Good)
    return decode_sound(desc, slots, item, env);
  return decode_tss1(desc, slots, item, env);
}

// On a channel without a decoder only foreign binary frames are told apart,
// so the unit's status and event messages are still described.
int undecoded(int kind, const RxFrame& item, const DecodeEnv& env) {
  // Every non-binary item, and every binary frame whose first byte is a DAZOZA kind byte, answers
  // kNoDecoder; only the other binary frames reach refuse_item.
  if (kind != kRxBinary || is_dazoza_kind_byte(item[0])) return kNoDecoder;
  return refuse_item(env, item, kOtherFrame);
}

// Turns a real slot into an integer without undefined conversion. A non-finite value becomes 0,
// and the clamp to ±9.2e18 (just under 2^63) keeps llround in range. llround rounds halves away
// from zero: 2.5 gives 3, -2.5 gives -3.
int64_t rounded(double v) {
  constexpr double kLimit = 9.2e18;  // inside the range of int64_t
  if (!std::isfinite(v)) return 0;
  return std::llround(std::clamp(v, -kLimit, kLimit));
}

}  // namespace

// Types 6 and 8 and above fall to the default and take no bytes.
int tg::type_bytes(int type) {
  switch (type) {
    case kTypeI8:
    case kTypeU8:
      return 1;
    case kTypeI16:
    case kTypeU16:
      return 2;
    case kTypeI32:
    case kTypeF32:
      return 4;
    case kTypeF64:
      return 8;
    default:
      return 0;
  }
}

std::string telegram_spec_from_channel(const UnitConfig& config, int channel_slot,
                                       TelegramSpec& desc) {
  // The whole description is reset and every variable set to ChannelVar{0, 0}, so nothing of an
  // earlier channel survives. A rejected slot returns right after this and keeps the default
  // protocol, kProtocolOff.
  desc = TelegramSpec{};
  desc.vars.fill(ChannelVar{0, 0});
  if (channel_slot < 0 || channel_slot >= cfg::kChannels) return kNoLabel;
  const ChannelConfig& ch = config.channels[channel_slot];
  desc.id = telegram_id(ch);
  desc.protocol = ch.protocol;
  // var_count is clamped to 0..32 so copy_n stays inside desc.vars: a var_count of 40 gives count
  // 32 and shown 24, and -1 gives 0.
  desc.count = static_cast<int16_t>(std::clamp<int>(ch.var_count, 0, kValueSlots));
  desc.shown = std::min<int16_t>(desc.count, kShownMax);
  std::copy_n(ch.vars.begin(), desc.count, desc.vars.begin());
  desc.interval = ch.interval;
  desc.stim_format = ch.protocol == kProtocolStim;
  for (const FormatLabel& f : kLabels)
    if (f.protocol == ch.protocol) return f.label;
  return kNoLabel;
}

int telegram_decode(TelegramSpec& desc, ValueSlots& slots, int kind, const RxFrame& item,
                    const DecodeEnv& env) {
  // The protocol is checked before the kind, so a format without a decoder never reaches a
  // decoder.
  if (!has_decoder(desc.protocol)) return undecoded(kind, item, env);
  switch (kind) {
    case kRxBinary:
      return decode_dazoza(desc, slots, item, env);
    case kRxDollarLine:
      return decode_nmeap(desc, slots, item, env);
    case kRxTss1Good:
    case kRxTss1Other:
      return decode_tss1_type(desc, slots, kind, item, env);
    case kRxAttitude:
      return decode_xt9000(desc, slots, item, env);
    case kRxDleFrame:
      return decode_atlas(desc, slots, item, env);
    case kRxAaLong:
      return decode_bin23(desc, slots, item, env);
    case kRxAaShort:
      return decode_pfree(desc, slots, item, env);
    case kRxStimFrame:
      return decode_stim(desc, slots, item, env);
    default:
      return kNoDecoder;
  }
}

int telegram_receive(ProtocolContext& ctx, TelegramSpec& desc, ValueSlots& slots, int poll,
                     int channel_slot, int64_t start_time) {
  // The poll request carries the channel slot as its second byte; with poll 0 the channel is
  // expected to stream on its own.
  if (poll != 0) {
    CommandFrame request = command_frame({cat::kCmdPoll, static_cast<uint8_t>(channel_slot)});
    send_frame(ctx.link, request);
  }
  RxFrame item{};
  // Accepts any kind, so the first item of any sort ends the wait and is handed to the dispatcher.
  const AnswerTest any_item = [](int, const RxFrame&) { return true; };
  const int kind = await_item(ctx, any_item, 1, item);
  if (kind < 0) return kTimeout;
  // Refused items are copied into the exchange's last_answer through this span.
  const DecodeEnv env{std::span<uint8_t>(ctx.last_answer), start_time};
  return telegram_decode(desc, slots, kind, item, env);
}

bool telegram_item_copied(int result) {
  return result == kOtherFrame || result == kBadSentence || result == kNotSound ||
         result == kNotTss1;
}

double telegram_value_real(const VarCatalogue& catalogue, const TelegramSpec& desc,
                           const ValueSlots& slots, int i) {
  if (i < 0 || i >= kValueSlots) return 0.0;
  // The scale row is looked up for every type, floats too, though only the integer cases divide by
  // it.
  const uint8_t scale = catalogue.at(desc.vars[i].number).scale;
  switch (desc.vars[i].type) {
    case kTypeF32:
      return slots.get<float>(i);
    case kTypeF64:
      return slots.get<double>(i);
    case kTypeI32:
      // If the divisor for an I16 slot's row were 100, a stored 1234 would show as 12.34.
      return slots.get<int32_t>(i) / catalogue_divisor(scale, IntWidth::k32);
    case kTypeI16:
      return slots.get<int16_t>(i) / catalogue_divisor(scale, IntWidth::k16);
    case kTypeU16:
      return slots.get<uint16_t>(i) / catalogue_divisor(scale, IntWidth::k16);
    case kTypeI8:
      return slots.get<int8_t>(i) / catalogue_divisor(scale, IntWidth::k8);
    case kTypeU8:
      return slots.get<uint8_t>(i) / catalogue_divisor(scale, IntWidth::k8);
    default:
      return 0.0;
  }
}

// A float slot of 12.6 answers 13, and a NaN answers 0, through rounded.
int64_t telegram_value_integer(const TelegramSpec& desc, const ValueSlots& slots, int i) {
  if (i < 0 || i >= kValueSlots) return 0;
  switch (desc.vars[i].type) {
    case kTypeF32:
      return rounded(slots.get<float>(i));
    case kTypeF64:
      return rounded(slots.get<double>(i));
    case kTypeI32:
      return slots.get<int32_t>(i);
    case kTypeI16:
      return slots.get<int16_t>(i);
    case kTypeU16:
      return slots.get<uint16_t>(i);
    case kTypeI8:
      return slots.get<int8_t>(i);
    case kTypeU8:
      return slots.get<uint8_t>(i);
    default:
      return 0;
  }
}

}  // namespace vorn
