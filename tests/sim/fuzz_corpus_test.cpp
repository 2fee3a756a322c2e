// Replays the committed corpus of the simulator's fuzz target
// (tests/lib/fuzz_replay.h).
#include "fuzz/sim_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, DescriptionInputsReplay) {
  EXPECT_GE(testing::replay_corpus("sim_description", fuzz::sim_description_one_input), 8);
}

}  // namespace
}  // namespace vorn
