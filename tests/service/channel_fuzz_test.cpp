// Replays the committed corpora of the channel-test and module fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/channel_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, ModuleSentenceInputsReplay) {
  EXPECT_GE(testing::replay_corpus("module_sentence", fuzz::module_sentence_one_input), 5);
}
TEST(FuzzCorpus, ServiceAnswerInputsReplay) {
  EXPECT_GE(testing::replay_corpus("service_answer", fuzz::service_answer_one_input), 4);
}

}  // namespace
}  // namespace vorn
