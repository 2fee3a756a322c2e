// Replays a committed fuzz corpus (fuzz/corpus/<name>) through the one-input
// function its libFuzzer entry point calls, built here without libFuzzer, so
// every normal test run, and the sanitizer build, checks those inputs. A
// target's broken invariant aborts the test binary, naming no input; the
// trace names each input as it is replayed.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace vorn::testing {

using FuzzOneInput = int (*)(const uint8_t* data, size_t size);

// Answers how many inputs were replayed.
inline int replay_corpus(const char* name, FuzzOneInput one_input) {
  const auto dir = std::filesystem::path(VORN_SOURCE_DIR) / "fuzz/corpus" / name;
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

}  // namespace vorn::testing
