// Replays the committed corpora of the production bench's fuzz targets
// (tests/lib/fuzz_replay.h).
#include "fuzz/bench_target.h"
#include "lib/fuzz_replay.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, SrecordInputsReplay) {
  EXPECT_GE(testing::replay_corpus("srecords", fuzz::srecords_one_input), 5);
}

TEST(FuzzCorpus, RemotePacketInputsReplay) {
  EXPECT_GE(testing::replay_corpus("remote_packets", fuzz::remote_packets_one_input), 4);
}

TEST(FuzzCorpus, SupplyReplyInputsReplay) {
  EXPECT_GE(testing::replay_corpus("supply_replies", fuzz::supply_replies_one_input), 4);
}

}  // namespace
}  // namespace vorn
