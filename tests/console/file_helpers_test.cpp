// The local file helpers under a full disk and endless input: a replaced
// file is whole or the old one stays byte for byte, with no partial file
// left beside it; a copy keeps its source's time and never counts as made
// when its write failed; a line read never outgrows its limit.
#include "console/file_helpers.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "lib/hostile_files.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t kDiskRoom = 4096;  // bytes a file may grow to under the "full disk"
const std::string kOldFile = "the good old file\r\n";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& text) {
  std::ofstream(p, std::ios::binary) << text;
}

class FileHelpers : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vorn-files-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    write_all(dir_ / "target", kOldFile);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // Only the target (and the files named) in the directory.
  bool nothing_beside(std::initializer_list<const char*> others = {}) const {
    const auto count = std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    return static_cast<size_t>(count) == 1 + others.size();
  }

  fs::path dir_;
};

// Every way a replacement can fail leaves the old file as it was and no
// partial file: the disk full in the middle of the data, full for the last
// bytes flushed at the close, the file written not creatable, the writer
// abandoned before its commit.
TEST_F(FileHelpers, FailedReplacementLeavesTheOldFile) {
  struct Case {
    const char* name;
    size_t bytes;  // written before the commit
    bool temp_elsewhere;
    bool commit;
  };
  const Case cases[] = {
      {"disk full while writing", 1 << 20, false, true},
      {"disk full at the close", kDiskRoom + 100, false, true},
      {"file written not creatable", 10, true, true},
      {"never committed", 10, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      FileSizeLimit full(kDiskRoom);
      ReplaceFile out(dir_ / "target", c.temp_elsewhere ? dir_ / "none" / "t.part" : fs::path());
      EXPECT_EQ(out.is_open(), !c.temp_elsewhere);
      out.out() << std::string(c.bytes, 'n');
      if (c.commit) {
        EXPECT_FALSE(out.commit());
      }
    }
    EXPECT_EQ(read_all(dir_ / "target"), kOldFile);
    EXPECT_TRUE(nothing_beside());
  }
  ReplaceFile out(dir_ / "target");
  out.write_text("new\n");
  ASSERT_TRUE(out.commit());
  EXPECT_EQ(read_all(dir_ / "target"), "new\r\n");
  EXPECT_TRUE(nothing_beside());
}

TEST_F(FileHelpers, CopyIsWholeOrNotMade) {
  const std::string big(kDiskRoom * 8, 'b');
  write_all(dir_ / "big", big);
  write_all(dir_ / "small", "small");
  const auto then = fs::last_write_time(dir_ / "small") - std::chrono::hours(30);
  fs::last_write_time(dir_ / "small", then);
  {
    FileSizeLimit full(kDiskRoom);
    EXPECT_EQ(copy_replacing(dir_ / "big", dir_ / "target"), CopyResult::WriteFailed);
    EXPECT_EQ(copy_replacing(dir_ / "absent", dir_ / "target"), CopyResult::NoSource);
    EXPECT_EQ(copy_replacing(dir_, dir_ / "target"), CopyResult::NoSource);
  }
  EXPECT_EQ(read_all(dir_ / "target"), kOldFile);
  EXPECT_TRUE(nothing_beside({"big", "small"}));
  ASSERT_EQ(copy_replacing(dir_ / "small", dir_ / "target"), CopyResult::Copied);
  EXPECT_EQ(read_all(dir_ / "target"), "small");
  EXPECT_EQ(fs::last_write_time(dir_ / "target"), then);
  ASSERT_EQ(copy_replacing(dir_ / "big", dir_ / "target"), CopyResult::Copied);
  EXPECT_EQ(read_all(dir_ / "target"), big);
}

// An endless line (no line feed ever) comes in pieces of the limit, each
// said to be cut; a short last line without its line feed is not cut.
TEST_F(FileHelpers, LinesNeverOutgrowTheirLimit) {
  EndlessLine endless(dir_ / "endless");
  {
    std::ifstream in(endless.path(), std::ios::binary);
    std::string line;
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(read_text_line(in, line, 255));
      EXPECT_EQ(line, std::string(255, 'x'));
      EXPECT_TRUE(line_cut(in, line));
    }
  }
  EXPECT_LT(endless.taken(), EndlessLine::kBounded);

  std::istringstream in("ab\r\ncdefg\nhi");
  std::string line;
  const std::pair<const char*, bool> pieces[] = {
      {"ab\n", false}, {"cde", true}, {"fg\n", false}, {"hi", false}};
  for (const auto& [text, cut] : pieces) {
    ASSERT_TRUE(read_text_line(in, line, 3));
    EXPECT_EQ(line, text);
    EXPECT_EQ(line_cut(in, line), cut) << text;
  }
  EXPECT_FALSE(read_text_line(in, line, 3));
}

// A growing log is the file itself: what was added is on disk once the
// flush interval passed, before any close; a block fills and goes at once;
// "emptied" starts the file afresh, "appended" keeps what stood there.
TEST_F(FileHelpers, AppendLogIsOnDiskWithinItsFlushInterval) {
  const fs::path path = dir_ / "target";
  AppendLog log(8);
  ASSERT_TRUE(log.open(path, AppendLog::Start::Appended, 1000));
  log.add("abc");
  log.tick(1000 + kAppendFlushMs - 1);
  EXPECT_EQ(read_all(path), kOldFile);  // gathered, not yet due
  log.tick(1000 + kAppendFlushMs);
  EXPECT_EQ(read_all(path), kOldFile + "abc");
  log.add("defghijk");  // the block is full: written at once, not yet flushed
  log.flush();
  EXPECT_EQ(read_all(path), kOldFile + "abcdefghijk");
  log.add_text("x\n");
  EXPECT_TRUE(log.close());
  EXPECT_EQ(read_all(path), kOldFile + "abcdefghijkx\r\n");

  AppendLog fresh;
  ASSERT_TRUE(fresh.open(path, AppendLog::Start::Emptied, 0));
  EXPECT_EQ(read_all(path), "");
  fresh.add("new");
  EXPECT_TRUE(fresh.flush());
  EXPECT_EQ(read_all(path), "new");
  EXPECT_TRUE(nothing_beside());  // no temporary file beside it
}

// A full disk ends the log with failed() set; the bytes written before stay.
TEST_F(FileHelpers, AppendLogReportsAFullDisk) {
  const fs::path path = dir_ / "target";
  AppendLog log;
  ASSERT_TRUE(log.open(path, AppendLog::Start::Emptied, 0));
  FileSizeLimit full(kDiskRoom);
  log.add(std::string(kDiskRoom / 2, 'a'));
  EXPECT_TRUE(log.flush());
  log.add(std::string(kDiskRoom, 'b'));
  EXPECT_FALSE(log.flush());
  EXPECT_TRUE(log.failed());
  EXPECT_FALSE(log.add("more"));
  EXPECT_FALSE(log.close());
  EXPECT_EQ(read_all(path).substr(0, kDiskRoom / 2), std::string(kDiskRoom / 2, 'a'));
}

}  // namespace
}  // namespace vorn::testing
