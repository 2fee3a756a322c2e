// Replays the committed corpus of the checkout's fuzz target
// (tests/lib/fuzz_replay.h).
#include "fuzz/checkout_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, CheckoutInputsReplay) {
  EXPECT_GE(testing::replay_corpus("checkout", fuzz::checkout_one_input), 4);
}

}  // namespace
}  // namespace vorn
