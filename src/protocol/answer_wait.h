// The one answer wait of the command exchange: take received items until one
// is the answer asked for, hand every other item met on the way (the unit's
// unasked status and event messages, its data telegrams, stray lines) to the
// context's sink, and give up when the answer's time has passed. The unit's
// unasked items never end a wait early: they may come at any rate and in any
// number while the answer is due, so only the time bounds them (and a count
// far above what any unit sends, against a clock that stands still). Other
// items that are not the answer (an answer to something else) are counted.
// ScopedPollLimit changes the receiver's silence limit for one wait and puts
// it back on every path.
//
// Kept true: an item is either the answer or given to the sink, never both;
// a wait never takes more than max_items counted items nor more than
// kUnaskedItemsMax unasked ones; a wait never changes poll_limit for its
// caller; stale input is taken only up to kStaleBytesMax bytes.
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/exchange.h"
#include "protocol/receiver.h"

namespace vorn {

// True for the item that answers the request (the receiver's result code and
// the item as it stands in the frame).
using AnswerTest = std::function<bool(int result, const RxFrame& item)>;

// await_item: max_items counted items came and none was the answer.
constexpr int kAwaitItemsSpent = -6;

// Unasked items one wait passes over at most: a status message every
// millisecond for a quarter of an hour.
constexpr int kUnaskedItemsMax = 1 << 20;
// Bytes of stale input taken at most before a request: far more than a unit
// queues, bounded against a stream that never ends.
constexpr int kStaleBytesMax = 65536;

// A binary frame of this kind whose first payload byte is code (and second
// sub-code); a negative code or sub-code matches any.
AnswerTest binary_answer(uint8_t kind, int code = -1, int sub_code = -1);
// An acknowledgement ("a") of this command code (its low six bits).
AnswerTest ack_answer(uint8_t code);

// True for what the unit sends of its own accord: every item but a binary
// frame (its data telegrams and lines), its telegram frames ("q", "Q"), and
// its status, abnormal-mode and event messages ("c" 9), welcome ("c" 8 of
// length 20) and text messages ("c" 7 of length 35).
bool is_unasked_item(int result, const RxFrame& item);

// Receives items until one passes the test and answers its result code.
// Unasked items go to the sink uncounted; other items that are not the
// answer go there too and are counted, and max_items of them answer
// kAwaitItemsSpent. The answer may begin until the clock reads begin_by_ms,
// or for the receiver's silence limit from the start of the wait when that
// is later; kRxTimeout once that time has passed or the link fell silent
// for the silence limit.
int await_item_by(ProtocolContext& ctx, const AnswerTest& wanted, int max_items,
                  int64_t begin_by_ms, RxFrame& item);
// await_item_by with no time for the answer to begin beyond the silence limit.
int await_item(ProtocolContext& ctx, const AnswerTest& wanted, int max_items, RxFrame& item);

// Gives an item that is not the answer to the context's sink.
void pass_unasked(ProtocolContext& ctx, int result, const RxFrame& item);

// Takes what the link holds now and gives its whole items to the sink, so
// that the next answer taken answers what is sent next and not an earlier
// request (an answer that came twice, a late one).
void pass_stale_input(ProtocolContext& ctx);

// exchange_frame for a request whose answer passes its_answer: wait >= 0
// sends (0 only sends), a negative wait only receives; the answer may begin
// within wait seconds (wait > 1) or the silence limit, and answers to other
// requests are passed over until kExchangeItemTries of them came. Results as
// exchange_frame: 0 acknowledged, -3 refused, 2 another answer (copied to
// last_answer), -1 none came.
int exchange_answer(ProtocolContext& ctx, CommandFrame& frame, int wait,
                    const AnswerTest& its_answer, RxFrame& answer);

class ScopedPollLimit {
 public:
  ScopedPollLimit(RxState& rx, int limit) : rx_(rx), saved_(rx.poll_limit) {
    rx.poll_limit = limit;
  }
  ~ScopedPollLimit() { rx_.poll_limit = saved_; }
  ScopedPollLimit(const ScopedPollLimit&) = delete;
  ScopedPollLimit& operator=(const ScopedPollLimit&) = delete;
  int saved() const { return saved_; }

 private:
  RxState& rx_;
  int saved_;
};

}  // namespace vorn
