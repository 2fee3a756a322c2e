// Replays the committed corpora of the unit folder's fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/unit_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, InfoPageInputsReplay) {
  EXPECT_GE(testing::replay_corpus("info_pages", fuzz::info_pages_one_input), 9);
}
TEST(FuzzCorpus, EventInputsReplay) {
  EXPECT_GE(testing::replay_corpus("events", fuzz::events_one_input), 7);
}

}  // namespace
}  // namespace vorn
