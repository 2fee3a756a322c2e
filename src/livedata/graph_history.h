// The graph view's history: for every channel variable a ring of real values,
// one entry per telegram, with a common write position and a count of the
// entries stored. It lives for the whole run and is not cleared when a view
// starts, so a panel can be redrawn after a change of scale.
//
// At its full size it is the program's largest table (32 x 720000 values of
// 8 bytes, about 176 MiB), so the record holds only its size until the first
// use asks for the storage with ensure(); a failed allocation is answered,
// never thrown. Tests set a small size.
//
// Invariants: without storage position and count are 0; with it
// position < samples and count <= samples.
#pragma once

#include <cstdlib>
#include <memory>

namespace vorn {

constexpr int kHistoryVariables = 32;    // the value slots of one decoded telegram
constexpr int kHistorySamples = 720000;  // two hours of telegrams at 100 Hz

class GraphHistory {
 public:
  // Sets the size (both at least 1); storage held for another size is freed.
  void set_capacity(int variables, int samples);
  int variables() const { return variables_; }
  int samples() const { return samples_; }

  // Makes the storage ready, allocating it on the first call; false when it
  // cannot be had (the caller goes on without a history).
  bool ensure();
  bool allocated() const { return values_ != nullptr; }
  // Frees the storage; position and count start again. The size stays.
  void reset();

  // Moves the common write position on (modulo samples) for the next
  // telegram's values; nothing without storage.
  void advance();
  // Stores a value of a variable at the write position; ignored without
  // storage or for a variable outside the size.
  void store(int variable, double value);
  // The value stored `age` entries before the newest (0 the newest); 0.0
  // for a variable or an age outside what is stored.
  double value(int variable, int age) const;
  int count() const { return count_; }
  int position() const { return position_; }

 private:
  struct FreeValues {
    void operator()(double* values) const { std::free(values); }
  };
  std::unique_ptr<double[], FreeValues> values_;
  int variables_ = kHistoryVariables;
  int samples_ = kHistorySamples;
  int position_ = 0;
  int count_ = 0;
};

}  // namespace vorn
