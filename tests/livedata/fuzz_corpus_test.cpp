// Replays the committed fuzz corpus of the telegram target through the same
// function the libFuzzer entry point calls.
#include "fuzz/graph_files_target.h"
#include "fuzz/telegram_target.h"
#include "lib/fuzz_replay.h"

namespace vorn::testing {
namespace {

TEST(FuzzCorpus, TelegramInputsReplay) { EXPECT_GE(replay_corpus("telegram", fuzz::telegram_one_input), 10); }
TEST(FuzzCorpus, GraphFileInputsReplay) {
  EXPECT_GE(replay_corpus("graph_files", fuzz::graph_files_one_input), 4);
}

}  // namespace
}  // namespace vorn::testing
