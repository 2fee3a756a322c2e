// The graph view's history (see graph_history.h).
#include "livedata/graph_history.h"

#include <algorithm>
#include <cstdlib>

namespace vorn {

void GraphHistory::set_capacity(int variables, int samples) {
  const int v = std::max(variables, 1);
  const int s = std::max(samples, 1);
  if (v == variables_ && s == samples_) return;
  reset();
  variables_ = v;
  samples_ = s;
}

bool GraphHistory::ensure() {
  if (values_) return true;
  // calloc: zeroed pages are only taken from the system as the ring fills,
  // and a size that cannot be had answers null instead of throwing.
  const size_t entries = static_cast<size_t>(variables_) * static_cast<size_t>(samples_);
  values_.reset(static_cast<double*>(std::calloc(entries, sizeof(double))));
  return values_ != nullptr;
}

void GraphHistory::reset() {
  values_.reset();
  position_ = 0;
  count_ = 0;
}

void GraphHistory::advance() {
  if (!values_) return;
  position_ = (position_ + 1) % samples_;
  count_ = std::min(count_ + 1, samples_);
}

void GraphHistory::store(int variable, double value) {
  if (!values_ || variable < 0 || variable >= variables_) return;
  values_[static_cast<size_t>(variable) * samples_ + position_] = value;
}

double GraphHistory::value(int variable, int age) const {
  if (!values_ || variable < 0 || variable >= variables_ || age < 0 || age >= count_) return 0.0;
  const int slot = (position_ - age + samples_) % samples_;
  return values_[static_cast<size_t>(variable) * samples_ + slot];
}

}  // namespace vorn
