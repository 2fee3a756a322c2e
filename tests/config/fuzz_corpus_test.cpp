// Replays the committed corpora of the configuration fuzz targets through the
// functions their libFuzzer entry points call (built here without libFuzzer),
// so every normal test run, and the sanitizer build, checks those inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/config_target.h"

namespace vorn {
namespace {

int replay(const char* corpus, int (*one_input)(const uint8_t*, size_t)) {
  const auto dir = std::filesystem::path(VORN_SOURCE_DIR) / "fuzz/corpus" / corpus;
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(one_input(data.data(), data.size()), 0);
    ++replayed;
  }
  return replayed;
}

TEST(FuzzCorpus, CfuInputsReplay) { EXPECT_GE(replay("cfu", fuzz::cfu_one_input), 10); }
TEST(FuzzCorpus, ImageInputsReplay) { EXPECT_GE(replay("images", fuzz::images_one_input), 7); }

}  // namespace
}  // namespace vorn
