// Replays the committed corpora of the production fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/production_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, ScanCodeInputsReplay) {
  EXPECT_GE(testing::replay_corpus("scan_codes", fuzz::scan_codes_one_input), 4);
}
TEST(FuzzCorpus, BoardFileInputsReplay) {
  EXPECT_GE(testing::replay_corpus("board_files", fuzz::board_files_one_input), 4);
}

}  // namespace
}  // namespace vorn
