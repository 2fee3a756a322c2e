// The unit's data telegrams: the description of the selected channel's
// telegrams (TelegramSpec), the 32 value slots a decoded telegram fills
// (ValueSlots), the decoders of every format the tool reads, the dispatcher
// that picks a decoder by the receiver's item kind and the channel's
// protocol, and the conversion of a slot to the number a view shows.
//
//   TelegramSpec desc;
//   ValueSlots slots;
//   const std::string label = telegram_spec_from_channel(session.config, slot, desc);
//   const int r = telegram_receive(*session.proto, desc, slots, poll, slot, start_time);
//   if (r == tg::kGood || r == tg::kReduced)
//     show(telegram_value_real(catalogue, desc, slots, i));
//
// Slot i always holds the value of the channel's variable i, for the fixed
// formats too (their slots follow the variable lists the configuration reader
// gives them). Every multi-byte field is assembled in the byte order its
// format states, never in the host's.
//
// Kept true: a decoder never reads past the item it is given (a DAZOZA frame
// past its length byte, a text past its terminating zero or the frame's end)
// and never prints; it writes each slot in the type of the channel's
// variable there, so telegram_value_real reads back what was decoded; a
// refused telegram leaves the slots as they were (but XT9000 and ATLAS
// frames on a channel of another format fill them, and say so); non-finite
// reals never reach a slot (they become 0, or the text fails).
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "livedata/catalogue.h"
#include "protocol/receiver.h"
#include "session/config_record.h"

namespace vorn {

struct ProtocolContext;

namespace tg {

constexpr int kValueSlots = 32;
constexpr int kSlotBytes = 8;
constexpr int kShownMax = 24;  // variables the views show

// Protocol indexes of the configuration's keyword table that this folder
// decodes or names (DAZOZA 0 and NMEAP 1 are cfg::kProtocolDazoza/Nmeap).
constexpr int16_t kProtocolSound = 2;
constexpr int16_t kProtocolTss1 = 3;
constexpr int16_t kProtocolXt9000 = 4;
constexpr int16_t kProtocolAtlas = 5;
constexpr int16_t kProtocolBin23 = 6;
constexpr int16_t kProtocolBin25 = 7;
constexpr int16_t kProtocolBin26 = 8;
constexpr int16_t kProtocolPfree = 9;
constexpr int16_t kProtocolRdid = 10;
constexpr int16_t kProtocolNmean = 11;
constexpr int16_t kProtocolStim = 24;  // the keyword "P24"
// NMEAP telegrams carry token + 100 as their id, the fixed formats 2..11
// protocol + 200.
constexpr int kNmeapIdOffset = 100;
constexpr int kFixedIdOffset = 200;
// The id of the production test telegram (the default token of a channel).
constexpr int kTestTelegramId = 42;

// Value types of a channel variable (the bytes it takes in a DAZOZA frame).
constexpr int16_t kTypeI8 = 0;
constexpr int16_t kTypeI16 = 1;  // "W"
constexpr int16_t kTypeI32 = 2;  // "L"
constexpr int16_t kTypeF32 = 3;  // the default
constexpr int16_t kTypeU8 = 4;
constexpr int16_t kTypeU16 = 5;
constexpr int16_t kTypeF64 = 7;  // "D"
// Bytes a value of the type takes in a DAZOZA telegram; 0 for types 6 and
// 8 and above, which carry nothing and leave their slot as it was.
int type_bytes(int type);

// Results of the decoders and of telegram_receive.
constexpr int kGood = 0;
constexpr int kReduced = 1;        // the unit marks the telegram as of reduced accuracy
constexpr int kTimeout = -1;       // nothing came (the receiver's time-out)
constexpr int kOtherId = -7;       // a DAZOZA frame of another id, or shorter than its values
constexpr int kOtherFrame = -8;    // another binary frame (copied to last_answer)
constexpr int kNoDecoder = -10;    // the channel's format has no decoder: "wait for data"
constexpr int kBadSentence = -11;  // a "$" line that is no NMEAP telegram for this view (copied)
constexpr int kNotSound = -12;     // a TSS1-type text not for this channel, or unparsable (copied)
constexpr int kNotTss1 = -13;      // the same for a TSS1 channel (copied)
constexpr int kNotXt9000 = -14;    // an XT9000 frame on a channel of another format
constexpr int kNotAtlas = -15;     // an ATLAS frame on a channel of another format
constexpr int kNotBin23 = -16;     // a 0xAA 0x51 frame on a channel of another format
constexpr int kNotPfree = -17;     // a PFREE frame on a channel of another format

// BIN23 slots: the channel's ten variables (heave, three velocities, roll,
// pitch, yaw, three rates) take slots 0..9; the fields no variable names
// follow them.
constexpr int kBin23SecondsSlot = 10;   // unsigned 32-bit seconds, as an int32 slot
constexpr int kBin23FractionSlot = 11;  // the 16-bit fraction times 100000, as an int32 slot
constexpr int kBin23LatitudeSlot = 12;  // radians
constexpr int kBin23LongitudeSlot = 13;
constexpr int kBin23HeightSlot = 14;  // metres

// Status bits kept in TelegramSpec::status from the TSS1 and ATLAS status.
constexpr uint32_t kStatusReduced = 0x400;
constexpr uint32_t kStatusAidingMask = 0xC00000;
constexpr uint32_t kStatusAidedG = 0x400000;  // TSS1 "G", ATLAS 2
constexpr uint32_t kStatusAidedH = 0x800000;  // TSS1 "H", ATLAS 4
constexpr uint32_t kStatusAidedF = 0xC00000;  // TSS1 "F", ATLAS 6

}  // namespace tg

// The description of the selected channel's telegrams.
struct TelegramSpec {
  int16_t id = 0;  // the identification the telegrams must carry
  int16_t protocol = cfg::kProtocolOff;
  int16_t count = 0;  // the channel's var_count
  int16_t shown = 0;  // count, at most 24
  std::array<ChannelVar, tg::kValueSlots> vars{};
  int32_t interval = 0;  // ms; 0: the unit sends only when polled
  uint32_t status = 0;   // bits kept from the TSS1 and ATLAS status
  int32_t status_changed = 0;
  bool stim_format = false;  // the graph view's STIM flag (protocol 24)
};

// 32 slots of 8 bytes, one per channel variable in telegram order. A slot
// holds its value in the host's layout from its first byte, in the width of
// its type; a slot the decoders never wrote reads as 0.
struct ValueSlots {
  std::array<std::array<uint8_t, tg::kSlotBytes>, tg::kValueSlots> slot{};

  template <typename T>
  void put(int i, T value) {
    static_assert(sizeof(T) <= tg::kSlotBytes);
    std::memcpy(slot[i].data(), &value, sizeof value);
  }
  template <typename T>
  T get(int i) const {
    static_assert(sizeof(T) <= tg::kSlotBytes);
    T value;
    std::memcpy(&value, slot[i].data(), sizeof value);
    return value;
  }
  // The first four bytes as one word (the test telegram's stuck-slot check).
  uint32_t word(int i) const { return get<uint32_t>(i); }
};

// What a decoder needs besides the description, the slots and the item.
struct DecodeEnv {
  // Where refused items are copied for describe_frame (the exchange's
  // last_answer); empty: not copied.
  std::span<uint8_t> last_answer;
  int64_t start_time = 0;  // calendar seconds at which the main loop began (PFREE)
};

// Fills the description from a channel slot of the configuration (the
// variable slots cleared first) and answers the format label ("Format:
// NMEAP    " and so on; 17 blanks for a format without one). A slot outside
// the configuration gives a channel that is off.
std::string telegram_spec_from_channel(const UnitConfig& config, int channel_slot,
                                       TelegramSpec& desc);

// Sends the poll request ("C", 0x01 and the channel slot) when poll is not
// 0, waits for one item and decodes it. Answers the decoder's result, or
// tg::kTimeout when nothing came.
int telegram_receive(ProtocolContext& ctx, TelegramSpec& desc, ValueSlots& slots, int poll,
                     int channel_slot, int64_t start_time);

// The dispatcher: the decoder for the receiver's result kind and, for the
// TSS1-type texts and the 0xAA frames, the channel's protocol. A channel
// whose format has no decoder gives tg::kNoDecoder for every item but
// foreign binary frames (tg::kOtherFrame, so status and event messages are
// still described).
int telegram_decode(TelegramSpec& desc, ValueSlots& slots, int kind, const RxFrame& item,
                    const DecodeEnv& env);

// The decoders, one per format. Each reads the item as the receiver left it.
int decode_dazoza(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_nmeap(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_sound(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_tss1(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_xt9000(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_atlas(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_bin23(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_pfree(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);
int decode_stim(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env);

// Whether a result means the item was copied to last_answer (the view
// describes it with describe_frame).
bool telegram_item_copied(int result);

// Slot i as a real number for display: floats as stored; integers divided by
// the divisor of the variable's scale row in the column of their width;
// types without a value 0.
double telegram_value_real(const VarCatalogue& catalogue, const TelegramSpec& desc,
                           const ValueSlots& slots, int i);
// Slot i as an integer, for variables the unit computes as integers: integer
// types as stored (no divisor); a real sent for such a variable rounded to
// the nearest integer (never its raw bits); types without a value 0.
int64_t telegram_value_integer(const TelegramSpec& desc, const ValueSlots& slots, int i);

}  // namespace vorn
