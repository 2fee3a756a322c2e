// The one answer wait of the command exchange: take received items until one
// is the answer asked for, hand every other item met on the way (the unit's
// unasked status and event messages, its data telegrams, stray lines) to the
// context's sink, and give up after a bounded number of items or when the
// receiver's silence limit passes. ScopedPollLimit changes the receiver's
// silence limit for one wait and puts it back on every path.
//
// Kept true: at most max_items items are taken per wait; an item is either the
// answer or given to the sink, never both; a wait never changes poll_limit
// for its caller.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/exchange.h"
#include "protocol/receiver.h"

namespace vorn {

// True for the item that answers the request (the receiver's result code and
// the item as it stands in the frame).
using AnswerTest = std::function<bool(int result, const RxFrame& item)>;

// await_item: max_items items came and none was the answer.
constexpr int kAwaitItemsSpent = -6;

// A binary frame of this kind whose first payload byte is code (and second
// sub-code); a negative code or sub-code matches any.
AnswerTest binary_answer(uint8_t kind, int code = -1, int sub_code = -1);

// Receives up to max_items items; answers the receiver's result code of the
// first one that passes the test, kRxTimeout after silence, or
// kAwaitItemsSpent after max_items other items. Every other item goes to
// ctx.on_unasked_item when it is set.
int await_item(ProtocolContext& ctx, const AnswerTest& wanted, int max_items, RxFrame& item);

// Gives an item that is not the answer to the context's sink.
void pass_unasked(ProtocolContext& ctx, int result, const RxFrame& item);

class ScopedPollLimit {
 public:
  ScopedPollLimit(RxState& rx, int limit) : rx_(rx), saved_(rx.poll_limit) { rx.poll_limit = limit; }
  ~ScopedPollLimit() { rx_.poll_limit = saved_; }
  ScopedPollLimit(const ScopedPollLimit&) = delete;
  ScopedPollLimit& operator=(const ScopedPollLimit&) = delete;
  int saved() const { return saved_; }

 private:
  RxState& rx_;
  int saved_;
};

}  // namespace vorn
