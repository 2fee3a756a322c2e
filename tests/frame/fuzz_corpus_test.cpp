// Replays the committed corpora of the program frame's fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/frame_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, OptionInputsReplay) {
  EXPECT_GE(testing::replay_corpus("options", fuzz::options_one_input), 7);
}
TEST(FuzzCorpus, ContactInputsReplay) {
  EXPECT_GE(testing::replay_corpus("contact", fuzz::contact_one_input), 7);
}
TEST(FuzzCorpus, FrameTextInputsReplay) {
  EXPECT_GE(testing::replay_corpus("frame_text", fuzz::frame_text_one_input), 6);
}

}  // namespace
}  // namespace vorn
