// One input of the receiver fuzz target, shared by the libFuzzer entry point
// and the corpus replay test.
//
// The first byte chooses the options: bit 0 stim_input, bit 1 the forced
// 0xAA state, bit 2 verbose, bit 3 feed through the link (idle listener and
// polling loop) instead of fed bytes, bit 4 the reset bit on every "c". The
// rest is the byte stream. Every completed item and the raw input itself go
// through describe_frame. Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_common.h"
#include "link/memory_link.h"
#include "protocol/exchange.h"

namespace vorn::fuzz {

// What a completed item promises about the frame it leaves.
inline void check_item(int result, const RxFrame& f) {
  const char* text = reinterpret_cast<const char*>(f.data());
  switch (result) {
    case kRxBinary:
      require(f[1] >= 1 && f[1] <= 249);
      break;
    case kRxDollarLine:
    case kRxMLine: {
      // Lines may hold any byte but CR and LF, so the first LF is the end.
      const void* end = std::memchr(text, '\n', 451);
      require(end != nullptr);
      const size_t n = static_cast<const char*>(end) - text;
      require(n >= 1 && n <= 449 && f[n + 1] == 0);
      require(text[0] == (result == kRxDollarLine ? '$' : 'M'));
      break;
    }
    case kRxTss1Good:
    case kRxTss1Other:
      require(f[0] == ':' && f[26] == 0);
      break;
    case kRxAttitude:
      require(f[1] == 0x90 && f[10] == 0);
      break;
    case kRxDleFrame:
      require(f[0] == 0x10 && f[8] == 0x10);
      break;
    case kRxStimFrame:
      require(crc8(f.data(), 11) == f[11]);
      break;
    default:
      break;
  }
}

inline void check_state(const RxState& rx, const ProtocolContext& ctx) {
  require(rx.count >= 0 && rx.count < kRxFrameSize);
  require(rx.write_pos >= 0 && rx.write_pos < kRxFrameSize);
  require(strnlen(ctx.frame_text, sizeof ctx.frame_text) < sizeof ctx.frame_text);
}

inline int receiver_one_input(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t options = data[0];
  ++data;
  --size;
  VirtualClock clock;
  UnitLink link(clock);
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  RxState rx;
  rx.stim_input = options & 1;
  rx.forced_state_word = (options & 2) ? kForcedAaState : 0;
  int verbose = options & 4;
  int command_pause = 0;
  uint32_t status_word = 0;
  int unit_mode = kUnitModeUnknown;
  ProtocolContext ctx(link, rx, {nullptr, verbose, command_pause, status_word, unit_mode});
  ctx.on_unasked_frame = [](const char* text, int code) {
    require(code == 0 || code == 4 || code == 6);
    require(strlen(text) < kFrameTextSize);
  };
  RxFrame frame{};
  const int length = static_cast<int>(size > 60000 ? 60000 : size);
  if (options & 8) {
    pipe.unit().write(data, length);
    while (pipe.tool().available() > 0) {
      rx_idle_poll(ctx);
      check_state(rx, ctx);
    }
    pipe.unit().write(data, length);
    rx.poll_limit = 2;
    for (int result; (result = rx_receive(rx, link, frame)) >= 0;) {
      check_item(result, frame);
      describe_frame(ctx, frame);
      check_state(rx, ctx);
    }
  } else {
    for (int i = 0; i < length; ++i) {
      const int reset = (options & 16) && data[i] == 'c' ? kRxResetBit : 0;
      const int result = rx_step(rx, link, kRxFeedBit | reset | data[i], frame);
      if (result >= 0) {
        check_item(result, frame);
        describe_frame(ctx, frame);
      }
      check_state(rx, ctx);
    }
  }
  describe_frame(ctx, frame);
  describe_frame(ctx, data, size);
  check_state(rx, ctx);
  return 0;
}

}  // namespace vorn::fuzz
