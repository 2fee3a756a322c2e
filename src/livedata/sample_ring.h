// The text view's ring buffer: the newest samples of the shown value slots,
// kept while the view runs so they can be written to a log file later. One
// block of 120000 bytes, taken at the first store and freed with the ring;
// with n shown variables it holds the newest 15000 / n samples (n taken as 1
// when 0), overwriting the oldest.
//
// Kept true: stored <= capacity, write_pos < capacity once a block is held;
// capacity * width slots always fit the block.
#pragma once

#include <cstdint>
#include <memory>

#include "livedata/telegrams.h"

namespace vorn {

struct UnitSession;
struct LiveData;

constexpr int kRingBytes = 120000;
constexpr int kRingSlots = kRingBytes / tg::kSlotBytes;  // 15000

struct SampleRing {
  std::unique_ptr<uint8_t[]> block;  // kRingBytes; empty until the first store
  int width = 1;                     // slots per sample
  int capacity = kRingSlots;
  int stored = 0;
  int write_pos = 0;
};

// Forgets the stored samples and sizes the ring for the shown variables.
void ring_reset(SampleRing& ring, int shown);
// Stores the first width slots as the newest sample; false when the block
// could not be had (nothing stored).
bool ring_store(SampleRing& ring, const ValueSlots& slots);
// Sample k of the stored ones, 0 the oldest, into the first width slots.
void ring_sample(const SampleRing& ring, int k, ValueSlots& slots);
// "y": asks the log prompts at the row (the stored count the largest first
// sample and the default last) and writes stored samples first..last, oldest
// first, through the log's per-telegram step; " - no data " when the ring is
// empty. 1 when a file was written, 0 otherwise.
int ring_dump(UnitSession& session, LiveData& live, const TelegramSpec& desc,
              const SampleRing& ring, int row);

}  // namespace vorn
