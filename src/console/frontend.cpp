// The window-less front end: presents nothing (it only counts presentations)
// and hands out the events a test queued, oldest first. The queue holds at
// most kQueueSize events; pushing into a full queue drops the new event.
#include "console/frontend.h"

namespace vorn {

bool NullFrontend::poll_event(InputEvent& event) {
  if (count_ == 0) return false;
  event = queue_[head_];
  head_ = (head_ + 1) % kQueueSize;
  --count_;
  return true;
}

void NullFrontend::push(const InputEvent& event) {
  if (count_ == kQueueSize) return;
  queue_[(head_ + count_) % kQueueSize] = event;
  ++count_;
}

}  // namespace vorn
