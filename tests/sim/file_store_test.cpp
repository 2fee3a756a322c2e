// The write side's switches reach the file store from the command line, and
// a store given a directory writes what it keeps there: whole files under
// their unit names, never a name that would leave the directory.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "sim/file_store_write.h"
#include "sim/server.h"
#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace cat;

// The unit's faults after the command line words following "--unit <file>".
std::optional<std::string> faults_from(std::vector<std::string> words, Faults& out) {
  // Pads the words with a unit file and a UDP address so that parse_options accepts them. The
  // first unit's setup is then applied to a fresh description, and its faults are copied out only
  // when neither step reports an error.
  std::vector<std::string> args = {"--unit", "x.unit", "--udp", "127.0.0.1:0"};
  args.insert(args.end(), words.begin(), words.end());
  Options o;
  if (auto e = parse_options(args, o)) return e;
  UnitDescription d;
  if (auto e = apply_setup(o.units[0], d)) return e;
  out = d.faults;
  return std::nullopt;
}

TEST(SimFileStoreOptions, WriteSwitchesComeFromTheCommandLine) {
  Faults f;
  ASSERT_EQ(faults_from({"--lose-ack", "3", "--drop-block", "2", "--refuse-write", "26",
                         "--status-before-ack", "--slow-close", "6500"},
                        f),
            std::nullopt);
  EXPECT_EQ(f.file.lose_ack_of_block, 3);
  EXPECT_EQ(f.file.drop_block, 2);
  EXPECT_EQ(f.file.refuse_sub, 26);
  EXPECT_TRUE(f.file.status_before_ack);
  EXPECT_EQ(f.file.close_delay_ms, 6500);

  // Each call starts from a fresh description, so status_before_ack is false again even though the
  // same Faults object is reused.
  ASSERT_EQ(faults_from({"--wrong-block", "4"}, f), std::nullopt);
  EXPECT_EQ(f.wrong_block, 4);
  EXPECT_FALSE(f.file.status_before_ack);

  // Refused values: zero, not a number, above a byte, negative, a missing directory, and a switch
  // with no value.
  const std::vector<std::vector<std::string>> bad = {
      {"--lose-ack", "0"},
      {"--drop-block", "x"},
      {"--refuse-write", "256"},
      {"--slow-close", "-1"},
      {"--keep-files", "/no/such/dir"},
      {"--lose-ack"},
  };
  for (const auto& words : bad) EXPECT_NE(faults_from(words, f), std::nullopt) << words[0];
}

// Fault words written in a description reach the unit's file store in the same way as the
// command-line switches.
TEST(SimFileStoreOptions, SimulatedUnitTakesTheSwitchesOfItsDescription) {
  UnitDescription d = quiet(sample("current.unit"));
  ASSERT_EQ(apply_fault({"lose_ack", "1"}, d.faults), std::nullopt);
  ASSERT_EQ(apply_fault({"status_before_ack"}, d.faults), std::nullopt);
  VirtualClock clock;
  SimUnit unit(d, clock);
  EXPECT_EQ(unit.file_store().faults.lose_ack_of_block, 1);
  EXPECT_TRUE(unit.file_store().faults.status_before_ack);
}

class KeptFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pid and the test name keep parallel runs and separate tests apart. Files are kept in
    // "inner", so a name that climbed one level would show up in dir_.
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn_kept_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "inner");
    store_.keep_in((dir_ / "inner").string());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Prepends kCmdFile to the payload, and succeeds only if the store answers with status 0.
  bool request(std::vector<uint8_t> p) {
    p.insert(p.begin(), kCmdFile);
    const FileReply r = store_.write_request(p.data(), static_cast<int>(p.size()));
    return r.answer && r.status == 0;
  }
  // Opens the file with its name ending in a NUL byte, sends one data block, then closes it. The
  // block's length is a single byte, so data must stay under 256 bytes.
  bool write_file(const std::string& name, const std::string& data) {
    std::vector<uint8_t> open = {kFileOpenWrite};
    open.insert(open.end(), name.begin(), name.end());
    open.push_back(0);
    if (!request(open)) return false;
    std::vector<uint8_t> block = {kFileDataBlockAlt, static_cast<uint8_t>(data.size())};
    block.insert(block.end(), data.begin(), data.end());
    return request(block) && request({kFileClose});
  }
  std::string on_disk(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::filesystem::path dir_;
  FileStore store_;
};

TEST_F(KeptFiles, ClosedFileIsWrittenWholeUnderItsName) {
  // The data holds a NUL, 0xFF and CRLF, and it must come back byte for byte. No ".part" file is
  // left after the close, and a second write replaces the whole content.
  const std::string data("\x00\x01\xFF\r\n payload", 13);
  ASSERT_TRUE(write_file("run1.bex", data));
  EXPECT_EQ(on_disk(dir_ / "inner" / "run1.bex"), data);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "inner" / "run1.bex.part"));
  ASSERT_TRUE(write_file("run1.bex", "second"));
  EXPECT_EQ(on_disk(dir_ / "inner" / "run1.bex"), "second");
  EXPECT_EQ(store_.disk_failures(), 0);
}

TEST_F(KeptFiles, NamesThatWouldLeaveTheDirectoryStayInMemory) {
  // Each of the four names is still kept in memory under its exact name. Each one counts as one
  // disk failure, and nothing is written in either directory.
  for (const std::string name : {"../escape.bex", ".hidden", "a/b", "a\\b"}) {
    ASSERT_TRUE(write_file(name, "data")) << name;
    EXPECT_EQ(std::string(store_.files().at(name).begin(), store_.files().at(name).end()), "data");
  }
  EXPECT_EQ(store_.disk_failures(), 4);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escape.bex"));
  EXPECT_TRUE(std::filesystem::is_empty(dir_ / "inner"));
}

TEST_F(KeptFiles, SentenceLineFileIsWrittenToo) {
  // A "5" line naming imu.par, a "6" line with text and a bare "7" line each get an answer of the
  // same form. Afterwards imu.par holds the text followed by a newline.
  EXPECT_EQ(store_.line_sentence("5,imu.par"), "$PQDV,27,5,1");
  EXPECT_EQ(store_.line_sentence("6,first line"), "$PQDV,27,6,1");
  EXPECT_EQ(store_.line_sentence("7"), "$PQDV,27,7,1");
  EXPECT_EQ(on_disk(dir_ / "inner" / "imu.par"), "first line\n");
}

}  // namespace
}  // namespace vorn::sim::test
