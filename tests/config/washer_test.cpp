// The .cfu washer: golden input and output pairs compared byte for byte,
// single lines for the column rules, and the prompts of wash_cfu with the
// refusal to write over its input.
#include "config/washer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "console/console.h"
#include "console/frontend.h"
#include "console/key_script.h"
#include "platform/clock.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

struct ScriptSpent {};  // a prompt wanted more keys than the test gave

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

fs::path data(const char* name) { return fs::path(VORN_SOURCE_DIR) / "tests/config/data" / name; }

std::string washed(const std::string& text) {
  std::istringstream in(text);
  std::ostringstream out;
  wash_cfu_stream(in, out);
  return out.str();
}

TEST(Washer, GoldenPairs) {
  for (const char* name : {"wash_layout", "wash_crlf"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(washed(slurp(data(name) += ".cfu")), slurp(data(name) += ".cff"));
  }
}

TEST(Washer, WashedFilesWashToThemselves) {
  for (const fs::path& path :
       {data("wash_layout.cff"), fs::path(VORN_SOURCE_DIR) / "sim/units/files/current.cfu"}) {
    SCOPED_TRACE(path.string());
    const std::string once = slurp(path);
    EXPECT_EQ(washed(once), once);
  }
}

TEST(Washer, ColumnsOfSingleLines) {
  // «ANA1 1 63 10 0»: 10.000 ends at column 32, 0.000 at column 41.
  const std::string ana = wash_cfu_line("ANA1 1 63 10 0\n");
  EXPECT_EQ(ana.find("10.000"), 27u);
  EXPECT_EQ(ana.find("0.000", 33), 37u);
  // A UDP line: EXP at 37, the variables at 66; "RZ0" is no field of a UDP line.
  const std::string udp = wash_cfu_line("UDP2 5602 10.0.0.1 RZ0 EXP DAZOZA 100 88 1 2 3\n");
  EXPECT_EQ(udp.find("EXP"), 37u);
  EXPECT_EQ(udp.find("RZ0"), 41u);  // it stands where the protocol would
  // A field longer than its gap runs on; the next one overwrites it.
  const std::string longer = wash_cfu_line("COM1 1234567890 8n1 DAZOZA 10 1 5\n");
  EXPECT_EQ(longer.substr(15, 7), "1234567");
  EXPECT_EQ(longer.substr(22, 3), "8n1");
  EXPECT_EQ(wash_cfu_line("# file written 12.03.\n"), "");
  EXPECT_EQ(wash_cfu_line("VTYPE\n"), "VTYPE\n");
  EXPECT_EQ(wash_cfu_line("SURGE_FILTER 0 x 1\n"), "SURGE_FILTER   0 x 1\n");  // not three numbers
}

class WashPrompts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vorn_wash_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    console_reset(con);
    con.frontend = &frontend;
    con.clock = &clock;
    con.on_script_end = [] { throw ScriptSpent{}; };
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }
  void keys(const std::string& text) {
    script = KeyScript::parse(text);
    con.script = &script;
  }

  fs::path dir_, old_cwd_;
  Console con;
  VirtualClock clock;
  NullFrontend frontend;
  KeyScript script;
};

TEST_F(WashPrompts, DefaultsWashTmpCfuIntoTmpCff) {
  fs::copy_file(data("wash_layout.cfu"), "tmp.cfu");
  keys("<Return>\n<Return>\n");
  EXPECT_EQ(wash_cfu(con), kWashDone);
  EXPECT_EQ(slurp("tmp.cff"), slurp(data("wash_layout.cff")));
  EXPECT_FALSE(fs::exists("tmp.cff.part"));
}

TEST_F(WashPrompts, RefusesToWriteOverItsInput) {
  fs::copy_file(data("wash_layout.cfu"), "tmp.cfu");
  keys("<Return>\n<PgDn>\n./tmp.cfu\n<Return>\n");
  EXPECT_EQ(wash_cfu(con), kWashSameFile);
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data("wash_layout.cfu")));
}

TEST_F(WashPrompts, EscapeAndMissingInput) {
  keys("<Esc>\n");
  EXPECT_EQ(wash_cfu(con), kWashEscaped);
  keys("<Return>\n<Return>\n");
  EXPECT_EQ(wash_cfu(con), kWashCannotOpen);  // no tmp.cfu here
  EXPECT_FALSE(fs::exists("tmp.cff"));
}

}  // namespace
}  // namespace vorn
