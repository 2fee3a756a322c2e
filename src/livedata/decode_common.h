// Pieces the telegram decoders share: copying a refused item for the
// describer, and storing a number into a slot in the width of its type.
// Internal to the live-data folder.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "livedata/telegrams.h"
#include "protocol/catalogue.h"

namespace vorn {

// The kind bytes of a DAZOZA frame: "q" good, "Q" reduced accuracy.
inline bool is_dazoza_kind_byte(uint8_t kind) {
  return kind == cat::kKindQLower || kind == cat::kKindQ;
}

// Copies the item to last_answer (as much as fits) and answers result.
inline int refuse_item(const DecodeEnv& env, const RxFrame& item, int result) {
  const size_t n = std::min(env.last_answer.size(), item.size());
  std::copy_n(item.begin(), n, env.last_answer.begin());
  return result;
}

// The channel's variable count as a slot bound.
inline int slot_count(const TelegramSpec& desc) {
  return std::clamp<int>(desc.count, 0, tg::kValueSlots);
}

// An integer into slot i in the width of the type, cut to its low bits as
// the unit's own conversion would; types of no width take 32 bits.
inline void store_integer(ValueSlots& slots, int i, int type, int64_t v) {
  switch (type) {
    case tg::kTypeI8:
    case tg::kTypeU8:
      slots.put(i, static_cast<uint8_t>(v));
      return;
    case tg::kTypeI16:
    case tg::kTypeU16:
      slots.put(i, static_cast<uint16_t>(v));
      return;
    default:
      slots.put(i, static_cast<uint32_t>(v));
      return;
  }
}

// A decoded real into slot i in the type of the channel's variable i, so
// that the slot reads back as the value whatever type the channel gives it
// (float32 for a slot beyond the variables); an integer type takes the value
// rounded.
inline void store_real(ValueSlots& slots, const TelegramSpec& desc, int i, double v) {
  const int type = i < slot_count(desc) ? desc.vars[i].type : tg::kTypeF32;
  if (type == tg::kTypeF64) {
    slots.put(i, v);
  } else if (type == tg::kTypeF32) {
    slots.put(i, static_cast<float>(v));
  } else {
    constexpr double kLimit = 2147483647.0;
    store_integer(slots, i, type,
                  std::isfinite(v) ? std::llround(std::clamp(v, -kLimit, kLimit)) : 0);
  }
}

// A count into slot i in the type of the channel's variable i (a real type
// takes its value), or as 32 bits beyond the variables.
inline void store_count(ValueSlots& slots, const TelegramSpec& desc, int i, int64_t v) {
  const int type = i < slot_count(desc) ? desc.vars[i].type : tg::kTypeI32;
  if (type == tg::kTypeF64)
    slots.put(i, static_cast<double>(v));
  else if (type == tg::kTypeF32)
    slots.put(i, static_cast<float>(v));
  else
    store_integer(slots, i, type, v);
}

// The status of an aided format (TSS1, ATLAS) into the description: the
// reduced and aiding bits cleared, then set from what the telegram says;
// answers the telegram's result.
inline int keep_status(TelegramSpec& desc, bool reduced, uint32_t aiding) {
  const uint32_t before = desc.status;
  desc.status &= ~(tg::kStatusReduced | tg::kStatusAidingMask);
  if (reduced) desc.status |= tg::kStatusReduced;
  desc.status |= aiding;
  desc.status_changed = desc.status != before ? 1 : 0;
  return reduced ? tg::kReduced : tg::kGood;
}

}  // namespace vorn
