// One input of the telegram fuzz target, shared by the libFuzzer entry point
// and the corpus replay test (tests/livedata/fuzz_corpus_test.cpp).
//
// Input: byte 0 chooses the channel's protocol (kFuzzProtocols), byte 1 the
// variable count (low six bits, up to 32) and the receiver's STIM option
// (bit 7), byte 2 the token, then two bytes per variable (number, type);
// the rest is the byte stream. The stream goes through the receiver and the
// dispatcher; its first 512 bytes also go to the dispatcher as an item of
// every kind, whatever the receiver would make of them; and its bytes,
// taken as reals, are encoded on the channel and must decode again. Broken
// promises abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "livedata/catalogue.h"
#include "livedata/telegram_encode.h"
#include "livedata/telegrams.h"
#include "platform/clock.h"
#include "protocol/receiver.h"

namespace vorn::fuzz {

constexpr int16_t kFuzzProtocols[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 24, -1};
constexpr int kFuzzKinds[] = {kRxBinary,   kRxDollarLine, kRxTss1Good, kRxTss1Other, kRxAttitude,
                              kRxDleFrame, kRxAaLong,     kRxAaShort,  kRxStimFrame};
constexpr size_t kFuzzHeader = 3;
constexpr int kFuzzTypes = 10;  // types 0..9: the seven with values and three without
constexpr uint8_t kFuzzCanary = 0xA5;
constexpr size_t kFuzzAnswerSize = 514;  // the exchange's last_answer

inline void require_telegram(bool condition) {
  if (!condition) std::abort();
}

inline bool known_result(int r) {
  switch (r) {
    case tg::kGood:
    case tg::kReduced:
    case tg::kOtherId:
    case tg::kOtherFrame:
    case tg::kNoDecoder:
    case tg::kBadSentence:
    case tg::kNotSound:
    case tg::kNotTss1:
    case tg::kNotXt9000:
    case tg::kNotAtlas:
    case tg::kNotBin23:
    case tg::kNotPfree:
      return true;
    default:
      return false;
  }
}

struct TelegramFuzz {
  explicit TelegramFuzz(const VarCatalogue& c) : catalogue(c) {}
  const VarCatalogue& catalogue;
  UnitConfig config;
  TelegramSpec desc;
  ValueSlots slots;
  uint8_t answer[kFuzzAnswerSize + 16] = {};  // a canary after the answer's room
  DecodeEnv env{std::span<uint8_t>(answer, kFuzzAnswerSize), 1718000000};

  void check(int result) {
    require_telegram(known_result(result));
    for (size_t i = kFuzzAnswerSize; i < sizeof answer; ++i)
      require_telegram(answer[i] == kFuzzCanary);
    if (result != tg::kGood && result != tg::kReduced) return;
    for (int i = 0; i < tg::kValueSlots; ++i) {
      require_telegram(std::isfinite(telegram_value_real(catalogue, desc, slots, i)));
      telegram_value_integer(desc, slots, i);
    }
  }

  // Every item the receiver makes of the stream, decoded.
  void stream(const uint8_t* data, size_t size, bool stim) {
    VirtualClock clock;
    UnitLink link(clock);
    RxState rx;
    rx.stim_input = stim ? 1 : 0;
    RxFrame item{};
    for (size_t i = 0; i < size; ++i) {
      const int kind = rx_step(rx, link, kRxFeedBit | data[i], item);
      if (kind >= 0) check(telegram_decode(desc, slots, kind, item, env));
    }
  }

  // The stream's start as an item of every kind.
  void raw_items(const uint8_t* data, size_t size) {
    RxFrame item{};
    std::memcpy(item.data(), data, std::min(size, item.size()));
    for (int kind : kFuzzKinds) check(telegram_decode(desc, slots, kind, item, env));
  }

  // The stream's bytes as a sample: what the encoder makes must decode.
  void round_trip(const uint8_t* data, size_t size, uint8_t token) {
    TelegramSample sample;
    for (size_t i = 0; i < sample.value.size() && size >= sizeof(double); ++i) {
      uint64_t bits = 0;
      std::memcpy(&bits, data + (i * sizeof bits) % (size - sizeof bits + 1), sizeof bits);
      sample.value[i] = std::bit_cast<double>(bits);
    }
    sample.reduced = token & 1;
    sample.aiding = (token >> 1) & 3;
    sample.start_time = env.start_time;
    const std::vector<uint8_t> bytes = encode_telegram(catalogue, config.channels[0], sample);
    if (bytes.empty()) return;
    VirtualClock clock;
    UnitLink link(clock);
    RxState rx;
    rx.stim_input = desc.protocol == tg::kProtocolStim ? 1 : 0;
    RxFrame item{};
    int items = 0;
    for (uint8_t b : bytes) {
      const int kind = rx_step(rx, link, kRxFeedBit | b, item);
      if (kind < 0) continue;
      ++items;
      const int r = telegram_decode(desc, slots, kind, item, env);
      check(r);
      require_telegram(r == tg::kGood || r == tg::kReduced);
    }
    require_telegram(items == 1);
  }
};

// One input with a catalogue made beforehand (the entry point makes it once).
inline int telegram_one_input(const VarCatalogue& catalogue, const uint8_t* data, size_t size) {
  if (size < kFuzzHeader) return 0;
  TelegramFuzz f(catalogue);
  std::memset(f.answer + kFuzzAnswerSize, kFuzzCanary, sizeof f.answer - kFuzzAnswerSize);
  ChannelConfig& ch = f.config.channels[0];
  ch.protocol = kFuzzProtocols[data[0] % std::size(kFuzzProtocols)];
  ch.var_count = static_cast<int16_t>((data[1] & 0x3F) % (tg::kValueSlots + 1));
  const bool stim = data[1] & 0x80;
  ch.token = data[2];
  size_t at = kFuzzHeader;
  for (int i = 0; i < ch.var_count && at + 1 < size; ++i, at += 2) {
    ch.vars[i].number = static_cast<int16_t>(data[at] * 2);  // 0..510, past the catalogue too
    ch.vars[i].type = static_cast<int16_t>(data[at + 1] % kFuzzTypes);
  }
  telegram_spec_from_channel(f.config, 0, f.desc);
  const uint8_t* rest = data + std::min(at, size);
  const size_t rest_size = size - std::min(at, size);
  f.stream(rest, rest_size, stim);
  f.raw_items(rest, rest_size);
  f.round_trip(rest, rest_size, data[2]);
  return 0;
}

// The catalogue is constant data: made once for the run, never changed.
inline int telegram_one_input(const uint8_t* data, size_t size) {
  static const VarCatalogue catalogue = [] {
    VarCatalogue c;
    catalogue_init(c);
    return c;
  }();
  return telegram_one_input(catalogue, data, size);
}

}  // namespace vorn::fuzz
