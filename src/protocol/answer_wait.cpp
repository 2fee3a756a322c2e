// The answer wait (see answer_wait.h).
#include "protocol/answer_wait.h"

namespace vorn {

AnswerTest binary_answer(uint8_t kind, int code, int sub_code) {
  return [=](int result, const RxFrame& item) {
    if (result != kRxBinary || item[0] != kind) return false;
    if (code >= 0 && payload_byte(item, 0) != code) return false;
    return sub_code < 0 || payload_byte(item, 1) == sub_code;
  };
}

int await_item(ProtocolContext& ctx, const AnswerTest& wanted, int max_items, RxFrame& item) {
  for (int taken = 0; taken < max_items; ++taken) {
    const int result = rx_receive(ctx.rx, ctx.link, item);
    if (result == kRxTimeout) return kRxTimeout;
    if (wanted(result, item)) return result;
    pass_unasked(ctx, result, item);
  }
  return kAwaitItemsSpent;
}

void pass_unasked(ProtocolContext& ctx, int result, const RxFrame& item) {
  if (ctx.on_unasked_item) ctx.on_unasked_item(result, item);
}

}  // namespace vorn
