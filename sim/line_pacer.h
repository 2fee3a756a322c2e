// Paces bytes over a simulated serial line: each byte takes its bits' time
// at the line's rate, and a direction carries one byte after the other. The
// pseudo-terminal hands bytes over at once; the pacer holds each one back
// until its last bit would have arrived on a real line.
//
// Pure bookkeeping on times the caller gives (nanoseconds of one steady
// clock). Kept true: bytes leave in the order they came, never before their
// time, and at most kPacedBytesMax wait (more is lost, as in a full UART).
#pragma once

#include <cstdint>
#include <deque>

namespace vorn::sim {

constexpr int64_t kPacedBytesMax = 1 << 20;  // far above what a unit buffers

class LinePacer {
 public:
  // Nanoseconds one byte takes on the line; 0 hands bytes over at once.
  void set_byte_ns(int64_t ns) { byte_ns_ = ns; }
  int64_t byte_ns() const { return byte_ns_; }

  // Bytes put on the line at now_ns; answers how many found room.
  int put(const uint8_t* data, int length, int64_t now_ns);
  // Takes the bytes that have arrived by now_ns, at most capacity.
  int take(uint8_t* out, int capacity, int64_t now_ns);
  // Nanoseconds until the last waiting byte arrives; -1 when none waits.
  // Waking for each byte would cost a wake-up per byte and let the wake-ups'
  // own lateness add up; a unit acts on an item only once its last byte is
  // in, and the bytes put together are one item as a rule.
  int64_t due_in_ns(int64_t now_ns) const;
  bool empty() const { return bytes_.empty(); }

 private:
  struct Byte {
    uint8_t value;
    int64_t arrives_ns;
  };
  std::deque<Byte> bytes_;
  int64_t byte_ns_ = 0;
  int64_t line_free_ns_ = 0;  // when the line has carried the last byte put on it
};

// Nanoseconds of one byte at baud bit/s: a start bit, eight data bits, the
// parity bit when there is one, and the stop bits.
int64_t byte_time_ns(int baud, bool parity, int stop_bits);

}  // namespace vorn::sim
