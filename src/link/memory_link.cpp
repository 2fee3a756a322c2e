// The in-memory link pair (see memory_link.h).
#include "link/memory_link.h"

#include <algorithm>

namespace vorn {

// Each end's peer is the other, so bytes written on one end land in the other end's inbox; both
// inboxes get the same capacity from the constructor argument.
MemoryPipe::MemoryPipe(size_t capacity) {
  a_.peer_ = &b_;
  b_.peer_ = &a_;
  a_.capacity_ = capacity;
  b_.capacity_ = capacity;
}

int MemoryEnd::available() {
  std::lock_guard<std::mutex> lock(mutex_);
  return static_cast<int>(inbox_.size());
}

int MemoryEnd::read_byte() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (inbox_.empty()) return -1;
  const int byte = inbox_.front();
  inbox_.pop_front();
  return byte;
}

int MemoryEnd::write_byte(int byte) {
  const uint8_t b = static_cast<uint8_t>(byte);
  // The byte is cut to 8 bits, so write_byte(-1) delivers 0xFF and answers 255; a peer inbox that
  // is already full takes nothing and the answer is -1.
  return peer_->deliver(&b, 1) == 1 ? b : -1;
}

int MemoryEnd::write(const uint8_t* data, int length) {
  // A negative length answers -1 and a length of 0 answers 0 without reaching the peer, so deliver
  // only ever sees a positive length.
  if (length <= 0) return length < 0 ? -1 : 0;
  return peer_->deliver(data, length);
}

void MemoryEnd::purge() {
  std::lock_guard<std::mutex> lock(mutex_);
  inbox_.clear();
}

int MemoryEnd::deliver(const uint8_t* data, int length) {
  int taken;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // deliver inserts at most room bytes, so the inbox never exceeds capacity_ and this
    // subtraction cannot wrap; a full inbox gives room 0 and taken 0.
    const size_t room = capacity_ - inbox_.size();
    taken = static_cast<int>(std::min(room, static_cast<size_t>(length)));
    inbox_.insert(inbox_.end(), data, data + taken);
  }
  // A copy, so that the hook may replace or clear itself while it runs.
  if (auto hook = on_receive) hook(*this);
  return taken;
}

}  // namespace vorn
