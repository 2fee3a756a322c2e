// Describing received frames for the status line, and the idle listener that
// the main menu runs while it waits for a key (see exchange.h).
//
// Kept apart from the sending side so that the fuzz target can take the
// receiver and the describer without the console.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "protocol/exchange.h"

namespace vorn {
namespace {

using namespace cat;

// Cuts to one byte less than frame_text so that the text always ends with a zero.
void set_text(ProtocolContext& ctx, const char* text, size_t length) {
  length = std::min(length, sizeof ctx.frame_text - 1);
  std::memcpy(ctx.frame_text, text, length);
  ctx.frame_text[length] = 0;
}

// The word starts at payload offset 2, after the code and the item. unit_mode becomes the highest
// set bit among bits 0..3: word 0b0101 gives mode 2. A word with none of these bits set leaves
// unit_mode as it was.
void set_status(ProtocolContext& ctx, const uint8_t* frame, size_t size) {
  const uint32_t word = payload_reader(frame, size).seek(2).be32();
  ctx.bind.unit_status_word = word;
  for (int bit = 0; bit < 4; ++bit)
    if (word & (1u << bit)) ctx.bind.unit_mode = bit;
}

// " K: " and the payload in hex, until the text is 80 characters long.
void hex_dump(ProtocolContext& ctx, const uint8_t* frame, size_t size) {
  // Each byte adds three characters, and the loop stops once the text reaches kFrameTextHexLimit.
  // Bytes the length promises but the frame lacks print as 00.
  int used = std::snprintf(ctx.frame_text, sizeof ctx.frame_text, " %c: ", frame[0]);
  const int length = size > 1 ? frame[1] : 0;
  for (int i = 0; i < length && used < kFrameTextHexLimit; ++i)
    used += std::snprintf(ctx.frame_text + used, sizeof ctx.frame_text - used, "%02x ",
                          payload_byte(frame, size, i));
}

// A data frame ("c"): answers the display code, or -1 when the frame is none
// of the messages the status line knows.
int describe_data(ProtocolContext& ctx, const uint8_t* frame, size_t size) {
  // Checks run in this order, so a status item 0 is taken as the status word before the other code
  // 9 cases are tried.
  const int length = frame[1];
  const uint8_t code = payload_byte(frame, size, 0);
  const uint8_t item = payload_byte(frame, size, 1);
  if (code == kAnswerStatus && item == kStatusWordItem) {
    std::snprintf(ctx.frame_text, sizeof ctx.frame_text, "MRU Status message");
    if (length >= 6) set_status(ctx, frame, size);
    return kDescribeStatus;
  }
  if (code == kAnswerWelcome && length == kWelcomeLength) {
    std::snprintf(ctx.frame_text, sizeof ctx.frame_text, "MRU welcome message");
    return kDescribeMessage;
  }
  if (code == kAnswerStatus && item == kStatusAbnormal) {
    std::snprintf(ctx.frame_text, sizeof ctx.frame_text, "MRU Abnormal mode message");
    return kDescribeMessage;
  }
  if (code == kAnswerStatus && item >= kStatusEventBase) {
    std::snprintf(ctx.frame_text, sizeof ctx.frame_text, "MRU Event %d", item - kStatusEventBase);
    return kDescribeMessage;
  }
  // The text starts at payload byte 1 and is bounded both by length - 1 and by the bytes received.
  // An unterminated text therefore stops at the frame's end.
  if (code == kAnswerText && length == kTextAnswerLength && size > 3) {
    const char* text = reinterpret_cast<const char*>(frame + 3);
    set_text(ctx, text, strnlen(text, std::min<size_t>(length - 1, size - 3)));
    return kDescribeMessage;
  }
  return -1;
}

}  // namespace

// Answers 0 outside the declared length or the received bytes. With size 4 and length 5, i = 1
// reads frame[3] and i = 2 answers 0.
uint8_t payload_byte(const uint8_t* frame, size_t size, int i) {
  if (size < 2 || i < 0 || i >= frame[1] || static_cast<size_t>(i) + 2 >= size) return 0;
  return frame[2 + i];
}

// Limited to both the declared length and the bytes received. A frame shorter than two bytes gives
// an empty reader whose every read answers 0.
ByteReader payload_reader(const uint8_t* frame, size_t size) {
  if (size < 2) return ByteReader(frame, 0);
  return ByteReader(frame + 2, std::min<size_t>(frame[1], size - 2));
}

uint32_t payload_be32(const RxFrame& frame, int i) {
  return payload_reader(frame).seek(static_cast<size_t>(i)).be32();  // i < 0: far past the end
}

// The text is cleared first, so the early returns that set nothing leave it empty.
int describe_frame(ProtocolContext& ctx, const uint8_t* frame, size_t size) {
  ctx.frame_text[0] = 0;
  if (size < 2) return kDescribeMessage;
  const uint8_t kind = frame[0];
  // Text lines are copied up to their first zero or the frame's end.
  if (kind == '$' || kind == ':') {
    const char* text = reinterpret_cast<const char*>(frame);
    set_text(ctx, text, strnlen(text, size));
    return kDescribeMessage;
  }
  if (kind == kKindQ || kind == kKindQLower) return kDescribeMessage;
  if (kind == kKindAck) {
    // Acknowledgements appear only in verbose mode; otherwise the caller is told there is nothing
    // to show.
    if (!ctx.bind.verbose) return kDescribeNothing;
    std::snprintf(ctx.frame_text, sizeof ctx.frame_text,
                  payload_byte(frame, size, 0) ? "%d - NOT OK " : "%d - OK ",
                  payload_byte(frame, size, 1));
    return kDescribeMessage;
  }
  if (kind == kKindData) {
    const int code = describe_data(ctx, frame, size);
    if (code >= 0) return code;
  }
  // Unrecognised data frames and all other kinds fall through to the hex dump.
  hex_dump(ctx, frame, size);
  return kDescribeMessage;
}

// One receiver step per call. A consumed byte clears the pending reset and restarts the quiet
// time. With no byte, the time actually waited is added to quiet_ms, which is capped at
// kIdleResetMs + 1 so it cannot overflow. Once that limit is passed, the next step is given
// kRxReset.
void rx_idle_poll(ProtocolContext& ctx) {
  IdleListener& idle = ctx.idle;
  const int result = rx_step(ctx.rx, ctx.link, idle.reset_next, idle.frame);
  if (result == kRxConsumed) {
    idle.reset_next = 0;
    idle.quiet_ms = 0;
  } else if (result == kRxNoByte) {
    const int64_t start = ctx.link.clock->monotonic_ms();
    link_idle_wait(ctx.link, kIdleWaitMaxMs);
    const int64_t waited = ctx.link.clock->monotonic_ms() - start;
    idle.quiet_ms = static_cast<int>(std::min<int64_t>(idle.quiet_ms + waited, kIdleResetMs + 1));
    if (idle.quiet_ms > kIdleResetMs) idle.reset_next = kRxReset;
  } else if (result == kRxBinary) {
    // The callback is optional; without one, the frame is described and dropped.
    const int code = describe_frame(ctx, idle.frame);
    if (ctx.on_unasked_frame) ctx.on_unasked_frame(ctx.frame_text, code);
  }
}

}  // namespace vorn
