// The session transcript written by the console: what it prints in order, a
// new line where the program starts one or goes on printing elsewhere, box
// lines left out, backspaces taking back unwritten characters, code page 437
// as UTF-8, and the file reaching the disk within a second.
#include "console/transcript.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "console/console.h"

namespace vorn {
namespace {

class TranscriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = std::filesystem::temp_directory_path() /
            ("vorn_transcript_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(path_);
    console_reset(con_);
    con_.clock = &clock_;
    ASSERT_TRUE(transcript_.open(path_.string()));
    con_.transcript = &transcript_;
  }
  void TearDown() override {
    transcript_.close();
    std::filesystem::remove(path_);
  }
  std::string on_disk() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  VirtualClock clock_;
  Console con_;
  Transcript transcript_;
  std::filesystem::path path_;
};

TEST_F(TranscriptTest, LinesFollowTheCursor) {
  console_print(con_, "first\nsecond");
  console_print(con_, " goes on");
  console_print_at(con_, 10, 5, "placed");
  console_print(con_, "\r\xF8 over");  // a carriage return starts the line anew
  draw_box(con_, 1, 20, 10, 25);
  console_print(con_, "\nab\b\bcd\n");
  transcript_.close();
  EXPECT_EQ(on_disk(), "first\nsecond goes on\nplaced\n° over\ncd\n");
}

TEST_F(TranscriptTest, ReachesTheFileWithinASecond) {
  console_print(con_, " - Give command : ");
  EXPECT_EQ(on_disk(), "");
  clock_.advance_ms(Transcript::kFlushMs);
  console_refresh(con_);
  EXPECT_EQ(on_disk(), " - Give command : ");
  console_print(con_, "x\n");  // appended after what was written
  transcript_.close();
  EXPECT_EQ(on_disk(), " - Give command : x\n");
}

}  // namespace
}  // namespace vorn
