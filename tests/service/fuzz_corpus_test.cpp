// Replays the committed corpus of the service fuzz target
// (tests/lib/fuzz_replay.h).
#include "fuzz/service_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, ServiceAnswerInputsReplay) {
  EXPECT_GE(testing::replay_corpus("service_answers", fuzz::service_answers_one_input), 8);
}

}  // namespace
}  // namespace vorn
