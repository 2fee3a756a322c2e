// Replays the committed corpora of the configuration fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/config_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, CfuInputsReplay) {
  EXPECT_GE(testing::replay_corpus("cfu", fuzz::cfu_one_input), 10);
}
TEST(FuzzCorpus, ImageInputsReplay) {
  EXPECT_GE(testing::replay_corpus("images", fuzz::images_one_input), 7);
}

}  // namespace
}  // namespace vorn
