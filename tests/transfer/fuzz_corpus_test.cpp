// Replays the committed corpus of the transfer's fuzz target
// (tests/lib/fuzz_replay.h).
#include "fuzz/transfer_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, TransferInputsReplay) {
  EXPECT_GE(testing::replay_corpus("transfer", fuzz::transfer_one_input), 5);
}

}  // namespace
}  // namespace vorn
