// Replays the committed fuzz corpus of the telegram target through the same
// function the libFuzzer entry point calls.
#include "fuzz/telegram_target.h"
#include "lib/fuzz_replay.h"

namespace vorn::testing {
namespace {

TEST(FuzzCorpus, TelegramInputsReplay) { EXPECT_GE(replay_corpus("telegram", fuzz::telegram_one_input), 10); }

}  // namespace
}  // namespace vorn::testing
