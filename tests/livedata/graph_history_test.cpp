// The graph history: storage only on first use, the ring of a small size a
// test sets, and a size that cannot be had answered as a failure.
#include <gtest/gtest.h>

#include "livedata/graph_history.h"

// Sanitizer builds would end the run on an allocation they cannot serve;
// let them answer it as the release build does.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

namespace vorn {
namespace {

TEST(GraphHistory, TakesStorageOnFirstUseOnly) {
  GraphHistory h;
  EXPECT_EQ(h.variables(), 32);
  EXPECT_EQ(h.samples(), 720000);
  EXPECT_FALSE(h.allocated());
  h.set_capacity(2, 3);
  h.advance();  // without storage: nothing stored, nothing counted
  h.store(0, 1.5);
  EXPECT_EQ(h.count(), 0);
  EXPECT_FALSE(h.allocated());

  ASSERT_TRUE(h.ensure());
  EXPECT_TRUE(h.allocated());
  h.advance();
  h.store(1, 2.5);
  ASSERT_TRUE(h.ensure());  // a second use keeps what is stored
  EXPECT_EQ(h.value(1, 0), 2.5);

  h.reset();
  EXPECT_FALSE(h.allocated());
  EXPECT_EQ(h.count(), 0);
  EXPECT_EQ(h.samples(), 3);
}

TEST(GraphHistory, RingKeepsTheNewestSamples) {
  GraphHistory h;
  h.set_capacity(2, 4);
  ASSERT_TRUE(h.ensure());
  for (int t = 1; t <= 6; ++t) {
    h.advance();
    h.store(0, t);
    h.store(1, -t);
    h.store(2, 99.0);  // outside the size: ignored
  }
  EXPECT_EQ(h.count(), 4);
  EXPECT_EQ(h.position(), 6 % 4);
  const double expected[] = {6, 5, 4, 3};
  for (int age = 0; age < 4; ++age) {
    EXPECT_EQ(h.value(0, age), expected[age]) << age;
    EXPECT_EQ(h.value(1, age), -expected[age]) << age;
  }
  EXPECT_EQ(h.value(0, 4), 0.0);  // overwritten
  EXPECT_EQ(h.value(0, -1), 0.0);
  EXPECT_EQ(h.value(2, 0), 0.0);
}

TEST(GraphHistory, SizeThatCannotBeHadIsAnsweredFalse) {
  GraphHistory h;
  h.set_capacity(1 << 20, 1 << 30);  // 8 PiB: more than any address space
  EXPECT_FALSE(h.ensure());
  EXPECT_FALSE(h.allocated());
  h.advance();
  h.store(0, 1.0);
  EXPECT_EQ(h.count(), 0);
  EXPECT_EQ(h.value(0, 0), 0.0);
}

}  // namespace
}  // namespace vorn
