// Replays the committed fuzz corpus of the receiver (tests/lib/fuzz_replay.h).
#include "fuzz/receiver_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, ReceiverInputsReplay) {
  EXPECT_GE(testing::replay_corpus("receiver", fuzz::receiver_one_input), 10);
}

}  // namespace
}  // namespace vorn
