// The text view's ring buffer and its dump (see sample_ring.h).
#include "livedata/sample_ring.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "livedata/live_data.h"
#include "session/unit_session.h"

namespace vorn {
namespace {

constexpr int kMessageColumn = 38;  // as the log's own messages

// Samples lie one after another, each width slots long, so slot i of sample s starts at byte (s *
// width + i) * kSlotBytes. With width 3, slot 1 of sample 2 is slot index 7.
uint8_t* slot_at(const SampleRing& ring, int sample, int slot) {
  return ring.block.get() + (static_cast<size_t>(sample) * ring.width + slot) * tg::kSlotBytes;
}

}  // namespace

void ring_reset(SampleRing& ring, int shown) {
  // The block is kept and only the counters change. A shown count of 0 is sized as 1. Capacity is
  // how many whole samples fit: width 4 gives 15000 / 4 = 3750.
  ring.width = std::clamp(shown, 1, tg::kValueSlots);
  ring.capacity = kRingSlots / ring.width;
  ring.stored = 0;
  ring.write_pos = 0;
}

bool ring_store(SampleRing& ring, const ValueSlots& slots) {
  // The block is taken only at the first store. A failed allocation returns false before any
  // counter moves.
  if (!ring.block) ring.block.reset(new (std::nothrow) uint8_t[kRingBytes]);
  if (!ring.block) return false;
  for (int i = 0; i < ring.width; ++i)
    std::memcpy(slot_at(ring, ring.write_pos, i), slots.slot[i].data(), tg::kSlotBytes);
  ring.write_pos = (ring.write_pos + 1) % ring.capacity;
  // stored stops rising at capacity, so once the ring is full each store overwrites the oldest
  // sample.
  ring.stored = std::min(ring.stored + 1, ring.capacity);
  return true;
}

void ring_sample(const SampleRing& ring, int k, ValueSlots& slots) {
  if (!ring.block || k < 0 || k >= ring.stored) return;
  // The oldest sample lies stored places behind write_pos, wrapped. With capacity 5, write_pos 2
  // and stored 5, the oldest is 2 and k = 4 reads sample 1. An index k outside 0..stored-1 leaves
  // slots untouched.
  const int oldest = (ring.write_pos - ring.stored + ring.capacity) % ring.capacity;
  const int sample = (oldest + k) % ring.capacity;
  for (int i = 0; i < ring.width; ++i)
    std::memcpy(slots.slot[i].data(), slot_at(ring, sample, i), tg::kSlotBytes);
}

int ring_dump(UnitSession& session, LiveData& live, const TelegramSpec& desc,
              const SampleRing& ring, int row) {
  if (!ring.block || ring.stored == 0) {
    console_blank(session.con, kMessageColumn, row, kMessageColumn);
    console_puts_plain(session.con, " - no data ");
    return 0;
  }
  // last is set before the prompts, so the default last sample is the stored count.
  live.log.last = ring.stored;
  if (!log_open(session, live, desc, row, ring.stored)) return 0;
  ValueSlots slots;
  for (int k = 0; k < ring.stored; ++k) {
    ring_sample(ring, k, slots);
    // The loop stops once log_step ends the log, but the close still runs, and 1 is answered
    // whatever ended it.
    if (log_step(session, live, desc, slots, row) != kLogGoing) break;
  }
  log_close(session, live.log, row);
  return 1;
}

}  // namespace vorn
