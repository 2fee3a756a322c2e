// The answer wait (see answer_wait.h).
#include "protocol/answer_wait.h"

#include <algorithm>

namespace vorn {
namespace {

using namespace cat;

// A poll limit of 0 is replaced by kPollLimitZero.
int silence_limit(const RxState& rx) { return rx.poll_limit == 0 ? kPollLimitZero : rx.poll_limit; }

// Waits until the link holds a byte or the clock reads end_ms; a pause ends
// early when input arrives.
void wait_input_until(UnitLink& link, int64_t end_ms) {
  while (link_available(link) == 0) {
    const int64_t left = end_ms - link.clock->monotonic_ms();
    if (left <= 0) return;
    // Each pause lasts at most kFirstBytePauseMs, so the clock is checked again at least that
    // often.
    pause_for_input(link, static_cast<int>(std::min<int64_t>(left, kFirstBytePauseMs)));
  }
}

}  // namespace

// A negative code or sub_code accepts any value in that payload byte.
AnswerTest binary_answer(uint8_t kind, int code, int sub_code) {
  return [=](int result, const RxFrame& item) {
    if (result != kRxBinary || item[0] != kind) return false;
    if (code >= 0 && payload_byte(item, 0) != code) return false;
    return sub_code < 0 || payload_byte(item, 1) == sub_code;
  };
}

// Only the bits under kAckCodeMask of payload byte 1 are compared.
AnswerTest ack_answer(uint8_t code) {
  return [code](int result, const RxFrame& item) {
    return result == kRxBinary && item[0] == kKindAck &&
           (payload_byte(item, 1) & kAckCodeMask) == (code & kAckCodeMask);
  };
}

// Non-binary results, Q items, and data items carrying a status, or a welcome or text answer of
// the expected length, count as sent by the unit unasked.
bool is_unasked_item(int result, const RxFrame& item) {
  if (result != kRxBinary) return true;
  if (item[0] == kKindQ || item[0] == kKindQLower) return true;
  if (item[0] != kKindData) return false;
  const uint8_t code = payload_byte(item, 0);
  return code == kAnswerStatus || (code == kAnswerWelcome && item[1] == kWelcomeLength) ||
         (code == kAnswerText && item[1] == kTextAnswerLength);
}

// The deadline is the later of begin_by_ms and now plus the silence limit. Each unwanted item goes
// to the hook; unasked ones do not move the deadline and are capped at kUnaskedItemsMax, while
// other ones move it and, after max_items of them, end the wait with kAwaitItemsSpent.
int await_item_by(ProtocolContext& ctx, const AnswerTest& wanted, int max_items,
                  int64_t begin_by_ms, RxFrame& item) {
  const Clock& clock = *ctx.link.clock;
  const int limit = silence_limit(ctx.rx);
  int64_t give_up = std::max(begin_by_ms, clock.monotonic_ms() + limit);
  int counted = 0;
  for (int unasked = 0; unasked < kUnaskedItemsMax;) {
    // Waits for input only until begin_by_ms; after that rx_receive does its own waiting.
    wait_input_until(ctx.link, begin_by_ms);
    const int result = rx_receive(ctx.rx, ctx.link, item);
    if (result == kRxTimeout) return kRxTimeout;
    if (wanted(result, item)) return result;
    pass_unasked(ctx, result, item);
    if (is_unasked_item(result, item)) {
      ++unasked;
    } else {
      if (++counted >= max_items) return kAwaitItemsSpent;
      give_up = std::max(begin_by_ms, clock.monotonic_ms() + limit);
    }
    if (clock.monotonic_ms() >= give_up) return kRxTimeout;
  }
  return kRxTimeout;
}

int await_item(ProtocolContext& ctx, const AnswerTest& wanted, int max_items, RxFrame& item) {
  // With begin_by set to now, only the silence limit bounds the wait for the first item.
  return await_item_by(ctx, wanted, max_items, ctx.link.clock->monotonic_ms(), item);
}

void pass_unasked(ProtocolContext& ctx, int result, const RxFrame& item) {
  if (ctx.on_unasked_item) ctx.on_unasked_item(result, item);
}

void pass_stale_input(ProtocolContext& ctx) {
  RxFrame item{};
  // The first step resets the receiver, later steps continue from the link, for at most
  // kStaleBytesMax steps; binary and higher results other than kRxMLine go to the hook.
  int control = kRxReset;
  for (int taken = 0; taken < kStaleBytesMax && link_available(ctx.link) > 0; ++taken) {
    const int result = rx_step(ctx.rx, ctx.link, control, item);
    control = kRxFromLink;
    if (result >= kRxBinary && result != kRxMLine) pass_unasked(ctx, result, item);
  }
}

}  // namespace vorn
