// Paced serial line of the simulated unit: see line_pacer.h.
#include "line_pacer.h"

#include <algorithm>

namespace vorn::sim {

namespace {
constexpr int64_t kNsPerSecond = 1000000000;
constexpr int kStartAndDataBits = 9;
}  // namespace

int LinePacer::put(const uint8_t* data, int length, int64_t now_ns) {
  int taken = 0;
  for (; taken < length && static_cast<int64_t>(bytes_.size()) < kPacedBytesMax; ++taken) {
    // Taking the later of line-free and now lets an idle line start afresh, while back-to-back
    // bytes queue one byte time apart.
    line_free_ns_ = std::max(line_free_ns_, now_ns) + byte_ns_;
    bytes_.push_back({data[taken], line_free_ns_});
  }
  return taken;
}

int LinePacer::take(uint8_t* out, int capacity, int64_t now_ns) {
  int n = 0;
  // Arrival times never decrease, so stopping at the first byte not yet due is enough.
  while (n < capacity && !bytes_.empty() && bytes_.front().arrives_ns <= now_ns) {
    out[n++] = bytes_.front().value;
    bytes_.pop_front();
  }
  return n;
}

int64_t LinePacer::due_in_ns(int64_t now_ns) const {
  if (bytes_.empty()) return -1;
  return std::max<int64_t>(0, bytes_.back().arrives_ns - now_ns);
}

int64_t byte_time_ns(int baud, bool parity, int stop_bits) {
  if (baud <= 0) return 0;
  const int bits = kStartAndDataBits + (parity ? 1 : 0) + stop_bits;
  // At 9600 baud with no parity and one stop bit, 10 bits take 1041666 ns.
  return bits * kNsPerSecond / baud;
}

}  // namespace vorn::sim
