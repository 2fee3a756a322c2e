// The gain file "graphgain.txt" (find, save, round trip byte for byte, the
// lines refused on load, a full table, the annotation of the moment) and the
// presets file "anagain.txt".
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "livedata/graph_files.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class GainFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("vorn_gain_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    config_dir = dir.string() + "/";
  }
  void TearDown() override { fs::remove_all(dir); }

  void write(const std::string& text) { std::ofstream(dir / "graphgain.txt", std::ios::binary) << text; }
  std::string read() const {
    std::ifstream in(dir / "graphgain.txt", std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static SavedScale scale() {
    SavedScale s;
    s.graphs = 3;
    s.vars = {2, 0, 1, 3, 4, 5};
    s.gains = {7, 6, 9, 0, 21, 3};
    s.offsets = {0.5, -1.25, 0, 0, 1e6, -2e-3};
    s.timeline = 4;
    return s;
  }

  fs::path dir;
  std::string config_dir;
  GraphState g;
};

TEST_F(GainFile, SavedLineHasItsColumnsAndRoundTrips) {
  const std::string line = gain_line_format("Survey vessel config 2024-03", 9, 15, scale());
  EXPECT_EQ(line,
            "Survey vessel config 2024-03               9  15   3    2   0   1   3   4   5    7   6 "
            "  9   0  21   3    5.000e-01  -1.250e+00   0.000e+00   0.000e+00   1.000e+06  "
            "-2.000e-03   4");
  int slot = 0, type = 0;
  SavedScale back;
  ASSERT_TRUE(gain_line_parse(line, slot, type, back));
  EXPECT_EQ(slot, 9);
  EXPECT_EQ(type, 15);
  EXPECT_EQ(back.vars, scale().vars);
  EXPECT_EQ(back.gains, scale().gains);
  EXPECT_EQ(back.offsets, scale().offsets);
  EXPECT_EQ(back.timeline, 4);

  // Saved, then found again by a fresh run: the file is the one line, CR LF.
  EXPECT_EQ(gain_file_find(g, config_dir, "Survey vessel config 2024-03", 9, 15), kGainFileUnread);
  g.saved = scale();
  ASSERT_TRUE(gain_file_save(g, config_dir, "Survey vessel config 2024-03", 9, 15));
  EXPECT_EQ(read(), line + "\r\n");
  EXPECT_FALSE(fs::exists(dir / "graphgain.txt.part"));
  GraphState next;
  EXPECT_EQ(gain_file_find(next, config_dir, "Survey vessel config 2024-03", 9, 15), kGainFileFound);
  EXPECT_EQ(next.saved.gains, scale().gains);
  EXPECT_EQ(next.gain_file.matched, 0);
  // Saving again replaces the matched line; the file stays one line.
  next.saved.gains[0] = 8;
  ASSERT_TRUE(gain_file_save(next, config_dir, "Survey vessel config 2024-03", 9, 15));
  EXPECT_EQ(read().find("\r\n"), read().size() - 2);
  EXPECT_NE(read().find("   8   6   9"), std::string::npos);
}

TEST_F(GainFile, AnotherUnitTypeLoadsTheScaleAndSaysSo) {
  write(gain_line_format("cfg A", 9, 12, scale()) + "\n" + gain_line_format("cfg B", 9, 15, SavedScale{}) +
        "\n");
  EXPECT_EQ(gain_file_find(g, config_dir, "cfg A", 9, 15), kGainFileOtherType);
  EXPECT_EQ(g.saved.gains, scale().gains);
  EXPECT_EQ(g.gain_file.matched, -1);
  // The annotation of the moment is used at every find (the table is read once).
  EXPECT_EQ(gain_file_find(g, config_dir, "cfg C", 9, 15), kGainFileNone);
  EXPECT_EQ(gain_file_find(g, config_dir, "cfg A", 2, 12), kGainFileFound);
}

TEST_F(GainFile, BadLinesAreDroppedAndCounted) {
  SavedScale bad_gain = scale();
  bad_gain.gains[2] = 22;
  SavedScale bad_var = scale();
  bad_var.vars[0] = 32;
  SavedScale no_graph = scale();  // -1: a place without a graph, taken
  no_graph.vars[5] = -1;
  SavedScale bad_timeline = scale();
  bad_timeline.timeline = 18;
  std::string long_line(250, 'x');
  write(gain_line_format("good", 9, 15, no_graph) + "\r\n" +
        gain_line_format("gain", 9, 15, bad_gain) + "\n" + gain_line_format("var", 9, 15, bad_var) +
        "\n" + gain_line_format("time", 9, 15, bad_timeline) + "\n" + "short line\n\n" + long_line +
        "\n" + gain_line_format("tail", 9, 15, scale()) + "\n");
  EXPECT_EQ(gain_file_find(g, config_dir, "gain", 9, 15), kGainFileNone);
  EXPECT_EQ(g.gain_file.dropped, 5);
  EXPECT_EQ(g.saved.vars[0], -1);  // nothing taken from a refused line
  EXPECT_EQ(gain_file_find(g, config_dir, "tail", 9, 15), kGainFileFound);
  // Every line the save does not replace goes back as it was read.
  g.saved = scale();
  g.saved.gains[0] = 12;
  ASSERT_TRUE(gain_file_save(g, config_dir, "tail", 9, 15));
  EXPECT_EQ(read(), gain_line_format("good", 9, 15, no_graph) + "\r\n" +
                        gain_line_format("gain", 9, 15, bad_gain) + "\n" +
                        gain_line_format("var", 9, 15, bad_var) + "\n" +
                        gain_line_format("time", 9, 15, bad_timeline) + "\n" + "short line\n\n" +
                        long_line + "\n" + gain_line_format("tail", 9, 15, g.saved) + "\r\n");
}

// A shared site file: comments, another site's long annotation and a last
// line without its line end stay; a new entry goes after them.
TEST_F(GainFile, SaveKeepsLinesItDidNotReplace) {
  const std::string kept = "# site gains, edited by hand\n" +
                           gain_line_format(std::string(60, 'L'), 9, 15, scale()) + "\r\n" +
                           "\t\n" + gain_line_format("other", 2, 15, scale()) + "\n" +
                           "last words";
  write(kept);
  EXPECT_EQ(gain_file_find(g, config_dir, "mine", 9, 15), kGainFileNone);
  g.saved = scale();
  ASSERT_TRUE(gain_file_save(g, config_dir, "mine", 9, 15));
  EXPECT_EQ(read(), kept + "\r\n" + gain_line_format("mine", 9, 15, scale()) + "\r\n");
  // Saved again in the same run: the entry is replaced where it stands.
  g.saved.gains[1] = 1;
  ASSERT_TRUE(gain_file_save(g, config_dir, "mine", 9, 15));
  EXPECT_EQ(read(), kept + "\r\n" + gain_line_format("mine", 9, 15, g.saved) + "\r\n");
}

TEST_F(GainFile, FullTableSavesNothingButRewritesAndFails) {
  std::string text;
  for (int i = 0; i < kGainFileLines; ++i)
    text += gain_line_format("cfg " + std::to_string(i), 9, 15, scale()) + "\r\n";
  write(text);
  EXPECT_EQ(gain_file_find(g, config_dir, "new one", 9, 15), kGainFileNone);
  EXPECT_FALSE(gain_file_save(g, config_dir, "new one", 9, 15));
  EXPECT_EQ(read(), text);
}

TEST_F(GainFile, UnwritableDirectoryFails) {
  g.saved = scale();
  EXPECT_FALSE(gain_file_save(g, config_dir + "missing/", "cfg", 9, 15));
}

TEST(GainPresets, KeysValuesAndRefusals) {
  GainPresets p;
  EXPECT_EQ(p.gains[1], (std::array<int, 6>{3, 3, 3, 3, 3, 3}));
  std::istringstream in(
      "# presets\r\n"
      "GGAIN_2 0 3 6 9 12 15\r\n"
      "ggain_3 1 1 1 1 1 1\n"
      "GGAIN_1 2 2 # the rest\n"
      "  2 2\n"
      "#\n"
      "\b 2\t 2\n"
      "GGAIN_4 1 2 3 4 5 22\n"
      "GGAIN_5 1 2 3\n"
      "GGAIN_2 9 9 9 9 9 9\n");
  EXPECT_EQ(gain_presets_parse(p, in), 3);
  EXPECT_EQ(p.gains[0], (std::array<int, 6>{2, 2, 2, 2, 2, 2}));
  EXPECT_EQ(p.gains[1], (std::array<int, 6>{0, 3, 6, 9, 12, 15}));
  EXPECT_EQ(p.gains[2], (std::array<int, 6>{1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(p.gains[3], (std::array<int, 6>{9, 9, 9, 9, 9, 9}));  // 22 refused: default kept
  EXPECT_EQ(p.gains[4], (std::array<int, 6>{12, 12, 12, 12, 12, 12}));
  EXPECT_EQ(p.dropped, 2);
}

}  // namespace
}  // namespace vorn
