// An in-memory link: two connected ends, each with a bounded inbox. What one
// end writes the other reads. Tests attach one end to a UnitLink and play the
// unit on the other; the simulator does the same without a device.
//
// An end can carry a receive hook that runs after bytes arrived in its inbox,
// so a scripted peer can answer as soon as a frame has been written.
//
// Invariants: an inbox never holds more than its capacity (excess bytes of a
// write are dropped and the write answers how many were taken); each inbox is
// guarded by its own mutex, so the two ends may live on different threads;
// hooks run outside the lock. Gather modes do not apply: every byte written
// is at once readable by the peer.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "link/unit_link.h"

namespace vorn {

constexpr size_t kMemoryInboxCapacity = 65536;  // plenty for any exchange, bounded

class MemoryEnd final : public LinkChannel {
 public:
  int available() override;
  int pending() override { return available(); }
  int read_byte() override;  // -1 when the inbox is empty
  int write_byte(int byte) override;
  int write(const uint8_t* data, int length) override;
  void purge() override;
  void close() override {}
  void set_gather_mode(int) override {}

  // Runs (on the writer's thread) after the peer put bytes into this inbox.
  std::function<void(MemoryEnd& self)> on_receive;

 private:
  friend class MemoryPipe;
  // Appends to this end's inbox; answers how many bytes fitted.
  int deliver(const uint8_t* data, int length);

  MemoryEnd* peer_ = nullptr;
  size_t capacity_ = kMemoryInboxCapacity;
  std::mutex mutex_;
  std::deque<uint8_t> inbox_;
};

class MemoryPipe {
 public:
  explicit MemoryPipe(size_t capacity = kMemoryInboxCapacity);
  MemoryPipe(const MemoryPipe&) = delete;
  MemoryPipe& operator=(const MemoryPipe&) = delete;

  MemoryEnd& tool() { return a_; }  // the end a UnitLink attaches
  MemoryEnd& unit() { return b_; }  // the end that plays the unit

 private:
  MemoryEnd a_, b_;
};

}  // namespace vorn
