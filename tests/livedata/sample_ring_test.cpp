// The text view's ring buffer: its capacity by the number of shown
// variables, overwriting the oldest, and its dump of samples first..last.
#include <gtest/gtest.h>

#include "livedata/log_fixture.h"
#include "livedata/sample_ring.h"

namespace vorn::testing {
namespace {

using SampleRingTest = LogBench;

ValueSlots numbered(int k, int width) {
  ValueSlots s;
  for (int i = 0; i < width; ++i) s.put<int32_t>(i, k * 100 + i);
  return s;
}

// 10 shown variables: the newest 1500 samples; none shown counts as one.
TEST_F(SampleRingTest, KeepsTheNewestSamplesItHasRoomFor) {
  SampleRing ring;
  ring_reset(ring, 10);
  EXPECT_EQ(ring.capacity, 1500);
  for (int k = 0; k < 1600; ++k) ASSERT_TRUE(ring_store(ring, numbered(k, 10)));
  EXPECT_EQ(ring.stored, 1500);
  ValueSlots s;
  ring_sample(ring, 0, s);
  EXPECT_EQ(s.get<int32_t>(0), 100 * 100);  // sample 100 is the oldest kept
  ring_sample(ring, 1499, s);
  EXPECT_EQ(s.get<int32_t>(9), 1599 * 100 + 9);
  ring_reset(ring, 0);
  EXPECT_EQ(ring.capacity, 15000);
  EXPECT_EQ(ring.stored, 0);
  ring_reset(ring, 24);
  EXPECT_EQ(ring.capacity, 625);
}

// The dump writes exactly the stored samples first..last, oldest first.
TEST_F(SampleRingTest, DumpWritesSamplesFirstToLast) {
  channel({{173, 2}, {172, 2}});
  SampleRing ring;
  ring_reset(ring, desc.shown);
  for (int k = 0; k < 30; ++k) ring_store(ring, numbered(k, 2));
  answers({"5", "9", "", "ring.csv"});
  EXPECT_EQ(ring_dump(session(), live, desc, ring, 2), 1);
  EXPECT_EQ(read("ring.csv"),
            "0000000500,0000000501,\r\n0000000600,0000000601,\r\n0000000700,0000000701,\r\n"
            "0000000800,0000000801,\r\n0000000900,0000000901,\r\n");
  EXPECT_FALSE(live.log.active);
}

// The defaults (first 0, last the stored count) write every stored sample.
TEST_F(SampleRingTest, DumpDefaultsWriteEverything) {
  channel({{173, 2}});
  SampleRing ring;
  ring_reset(ring, desc.shown);
  for (int k = 0; k < 4; ++k) ring_store(ring, numbered(k, 1));
  answers({"", "", "", "all.csv"});
  EXPECT_EQ(ring_dump(session(), live, desc, ring, 2), 1);
  EXPECT_EQ(lines(read("all.csv")).size(), 4u);
  EXPECT_EQ(live.log.max_first, 4);
}

TEST_F(SampleRingTest, EmptyRingHasNoData) {
  channel({{173, 2}});
  SampleRing ring;
  ring_reset(ring, 1);
  answers({});
  EXPECT_EQ(ring_dump(session(), live, desc, ring, 2), 0);
  EXPECT_TRUE(screen_has(" - no data "));
}

}  // namespace
}  // namespace vorn::testing
