// Replays the committed fuzz corpus of the telegram target through the same
// function the libFuzzer entry point calls (built here without libFuzzer),
// so every normal test run, and the sanitizer build, checks those inputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/telegram_target.h"

namespace vorn {
namespace {

TEST(FuzzCorpus, TelegramInputsReplay) {
  const std::filesystem::path dir = std::filesystem::path(VORN_SOURCE_DIR) / "fuzz/corpus/telegram";
  int replayed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    SCOPED_TRACE(entry.path().filename().string());
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> data{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(fuzz::telegram_one_input(data.data(), data.size()), 0);
    ++replayed;
  }
  EXPECT_GE(replayed, 10);
}

}  // namespace
}  // namespace vorn
