// Replays the committed corpora of the console's fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/console_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, KeyScriptInputsReplay) {
  EXPECT_GE(testing::replay_corpus("key_script", fuzz::key_script_one_input), 8);
}
TEST(FuzzCorpus, PromptInputsReplay) {
  EXPECT_GE(testing::replay_corpus("prompts", fuzz::prompts_one_input), 10);
}

}  // namespace
}  // namespace vorn
