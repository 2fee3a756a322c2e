// The data log files against small golden files: the ".tsa" header and the
// line of every value type, the sample range, split files, the name rules,
// the angle unit, the production defaults, and the mends (names kept inside
// the unit directory, capacities, split names cut in the last component,
// failed writes reported, lines flushed while the log runs).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>

#include "livedata/log_fixture.h"
#include "session/unit_files.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

class LogFile : public LogBench {
 protected:
  void SetUp() override {
    LogBench::SetUp();
    stack.options.angle_unit = 0;  // radians, unless a test says otherwise
  }
  // Writes samples 1..n through the per-telegram step; answers the step's
  // last result.
  int feed_roll_status(int n) {
    int r = kLogGoing;
    for (int k = 1; k <= n && r == kLogGoing; ++k) {
      slots.put<float>(0, static_cast<float>(0.01 * k));
      slots.put<int32_t>(1, k);
      r = log_step(session(), live, desc, slots, 2);
    }
    return r;
  }
};

// Every value type in its column format, degrees for the angle, and the
// header of a channel sending every 10 ms.
TEST_F(LogFile, TsaMatchesGolden) {
  channel({{63, 3}, {90, 3}, {190, 7}, {173, 2}, {70, 1}, {72, 0}, {92, 4}});
  stack.options.angle_unit = 1;
  answers({"0", "4", "", "roll", "sea trial"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_TRUE(live.log.active);
  EXPECT_FALSE(live.log.csv);
  for (int k = 1; k <= 5; ++k) {
    slots.put<float>(0, static_cast<float>(0.1 * k));
    slots.put<float>(1, static_cast<float>(-0.25 * k));
    slots.put<double>(2, 1711411200.125 + k);
    slots.put<int32_t>(3, 0x00100001 + k);
    slots.put<int16_t>(4, static_cast<int16_t>(100 * k - 300));
    slots.put<int8_t>(5, static_cast<int8_t>(k - 3));
    slots.put<uint8_t>(6, 200);
    EXPECT_EQ(log_step(session(), live, desc, slots, 2), k < 5 ? kLogGoing : kLogOver);
  }
  EXPECT_FALSE(live.log.active);
  EXPECT_EQ(read("roll.tsa"), golden("roll.tsa"));
  EXPECT_TRUE(screen_has(" - closed -"));
  EXPECT_EQ(live.log.info, "sea trial");  // kept as the next default
  EXPECT_EQ(live.log.base_name, "roll");
}

// first 0, last 100: samples 1..101, as the header says.
TEST_F(LogFile, FirstZeroLastHundredWritesHundredAndOneLines) {
  channel({{63, 3}, {173, 2}});
  answers({"0", "100", "", "run", "x"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(feed_roll_status(200), kLogOver);
  EXPECT_EQ(live.log.sample_count, 101);
  const std::vector<std::string> all = lines(read("run.tsa"));
  ASSERT_EQ(all.size(), 8u + 101u);
  EXPECT_EQ(all[1], "%S  101");
  EXPECT_EQ(all[8], "  1.00000e-02 0000000001 ");
  EXPECT_EQ(all.back(), "  1.01000e+00 0000000101 ");
}

// Samples above first only: first 5 writes from sample 6.
TEST_F(LogFile, SamplesUpToFirstAreSkipped) {
  channel({{63, 3}, {173, 2}});
  answers({"5", "7", "", "skip.csv"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(feed_roll_status(20), kLogOver);
  EXPECT_EQ(
      read("skip.csv"),
      "  6.00000e-02,0000000006,\r\n  7.00000e-02,0000000007,\r\n  8.00000e-02,0000000008,\r\n");
}

// first 0, last 25, 10 per file: 000000 (1..10), 000001 (11..20), 000002 (21..26).
TEST_F(LogFile, SplitFilesOfTenTenAndSix) {
  channel({{63, 3}, {173, 2}});
  answers({"0", "25", "10", "trip.tsa"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(live.log.file_name, "trip000000.csd");
  EXPECT_TRUE(live.log.csv);
  EXPECT_EQ(feed_roll_status(40), kLogOver);
  EXPECT_EQ(lines(read("trip000000.csd")).size(), 10u);
  EXPECT_EQ(lines(read("trip000001.csd")).size(), 10u);
  EXPECT_EQ(lines(read("trip000001.csd"))[0], "  1.10000e-01,0000000011,");
  EXPECT_EQ(read("trip000002.csd"), golden("trip000002.csd"));
  EXPECT_FALSE(fs::exists("trip000003.csd"));
  EXPECT_EQ(live.log.interval, 10);  // kept as the next default
}

// Without the service right the interval is not asked and stays.
TEST_F(LogFile, IntervalNeedsTheServiceRight) {
  channel({{63, 3}});
  int asked = 0;
  live.require_access = [&](int right) {
    asked = right;
    return 0;
  };
  live.log.interval = 0;
  answers({"0", "3", "plain", "i"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(live.log.file_name, "plain.tsa");
}

// The name rules: an extension is kept, none gets the format's; ".csd" and
// ".csv" in any case are comma-separated without a header.
TEST_F(LogFile, NameRules) {
  struct Case {
    const char* given;
    int log_format;
    const char* file;
    bool csv;
    bool header;
  } cases[] = {
      {"run.dat", 0, "run.dat", false, false},
      {"run", 0, "run.tsa", false, true},
      {"run2", 3, "run2.csd", true, false},
      {"RUN.CSV", 0, "RUN.CSV", true, false},
  };
  channel({{63, 3}, {173, 2}});
  for (const Case& c : cases) {
    stack.options.log_format = c.log_format;
    live.log.base_name.clear();
    if (c.header)
      answers({"0", "0", "", c.given, "i"});
    else
      answers({"0", "0", "", c.given});
    ASSERT_EQ(open_log(), 1) << c.given;
    EXPECT_EQ(live.log.file_name, c.file);
    EXPECT_EQ(live.log.csv, c.csv) << c.given;
    feed_roll_status(1);
    const std::string text = read(c.file);
    EXPECT_EQ(text.rfind("%N  ", 0) == 0, c.header) << c.given;
    EXPECT_NE(text.find(c.csv ? "e-02,0000000001,\r\n" : "e-02 0000000001 \r\n"), std::string::npos)
        << c.given;
  }
}

// An existing file is only overwritten when the user says so; no asks for
// the name again.
TEST_F(LogFile, OverwriteIsAsked) {
  channel({{63, 3}});
  std::ofstream("old.dat") << "keep";
  answers({"0", "1", "", "old.dat\n<Return>\nn\n<PgDn>\nnew.dat"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(live.log.file_name, "new.dat");
  EXPECT_EQ(read("old.dat"), "keep");
}

// A ".tsa" header states the channel interval in seconds.
TEST_F(LogFile, TsaIntervalInSeconds) {
  channel({{63, 3}}, 10);
  answers({"0", "1", "", "d", "i"});
  ASSERT_EQ(open_log(), 1);
  log_close(session(), live.log, 2);
  EXPECT_EQ(lines(read("d.tsa"))[3], "%D  0.010000");
}

// 0.5 rad: degrees with the degree settings, radians otherwise.
TEST_F(LogFile, AngleUnit) {
  const struct {
    int unit;
    const char* text;
  } cases[] = {
      {1, "  2.86479e+01 "}, {5, "  2.86479e+01 "}, {0, "  5.00000e-01 "}, {2, "  5.00000e-01 "}};
  channel({{63, 3}});
  for (const auto& c : cases) {
    live.log.file.reset(std::fopen("angle.dat", "wb"));
    live.log.csv = false;
    slots.put<float>(0, 0.5f);
    ASSERT_TRUE(log_write_sample(live.log, live.catalogue, desc, slots, c.unit));
    live.log.file.reset();
    EXPECT_EQ(read("angle.dat"), std::string(c.text) + "\r\n") << c.unit;
  }
}

// Lines reach the disk while the log runs: at once when the view is about
// to wait, and at the latest kLogFlushMs after the last flush while samples
// keep coming.
TEST_F(LogFile, LinesAreFlushedWhileTheLogRuns) {
  channel({{63, 3}, {173, 2}});
  answers({"0", "1000", "", "live.csv"});
  ASSERT_EQ(open_log(), 1);
  feed_roll_status(3);
  EXPECT_EQ(read("live.csv"), "");  // still in the buffer
  clock.advance_ms(kLogFlushMs);
  feed_roll_status(1);
  EXPECT_EQ(lines(read("live.csv")).size(), 4u);
  feed_roll_status(1);
  EXPECT_EQ(lines(read("live.csv")).size(), 4u);
  EXPECT_TRUE(log_flush(session(), live.log, true, 2));
  EXPECT_EQ(lines(read("live.csv")).size(), 5u);
}

// A write that fails is reported and ends the log: the file is not
// silently short.
TEST_F(LogFile, FailedWriteEndsTheLog) {
  channel({{63, 3}, {173, 2}});
  fs::create_symlink("/dev/full", "full.dat");
  answers({"0", "100", "", "full.dat\n<Return>\ny"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(feed_roll_status(2), kLogGoing);  // still buffered
  clock.advance_ms(kLogFlushMs);
  EXPECT_EQ(feed_roll_status(1), kLogFailed);
  EXPECT_FALSE(live.log.active);
  EXPECT_FALSE(live.log.file);
  EXPECT_TRUE(screen_has(" - error on write to file "));
}

// Split names cut the extension of the name's last component only.
TEST_F(LogFile, SplitNameCutsOnlyTheLastComponent) {
  EXPECT_EQ(log_split_name("data.v2/run.tsa", 3), "data.v2/run000003.csd");
  EXPECT_EQ(log_split_name("data.v2/run", 0), "data.v2/run000000.csd");
  EXPECT_EQ(log_split_name("run.a.b", 1), "run000001.csd");
  channel({{63, 3}, {173, 2}});
  fs::create_directory("data.v2");
  answers({"0", "3", "2", "data.v2/run.tsa"});
  ASSERT_EQ(open_log(), 1);
  EXPECT_EQ(feed_roll_status(10), kLogOver);
  EXPECT_EQ(lines(read("data.v2/run000000.csd")).size(), 2u);
  EXPECT_EQ(lines(read("data.v2/run000001.csd")).size(), 2u);
}

// Production defaults: info and the name from the annotation's last word.
TEST_F(LogFile, ProductionDefaults) {
  stack.options.production_mode = 1;
  stack.options.unit_dir = "units/";
  UnitConfig config;
  config.unit_number = 24;
  config.annotation = "Survey vessel config 2024-03";
  log_set_defaults(session(), live.log, config);
  EXPECT_EQ(live.log.info, "unit 024: Survey vessel config 2024-03");
  EXPECT_EQ(live.log.base_name, "units/m0024/t024-2024-03.tsa");
  stack.options.log_format = 3;
  config.annotation = "trial run.x ";  // the word already has an extension
  log_set_defaults(session(), live.log, config);
  EXPECT_EQ(live.log.base_name, "units/m0024/t024-run.x");
  stack.options.production_mode = 0;
  live.log.base_name = "mine";
  log_set_defaults(session(), live.log, config);
  EXPECT_EQ(live.log.base_name, "mine");
}

// The word keeps only [A-Za-z0-9._-], so the name stays a file of the unit
// directory whatever the annotation holds; info is held at 47 characters.
TEST_F(LogFile, ProductionNameStaysInTheUnitDirectory) {
  stack.options.production_mode = 1;
  stack.options.unit_dir = "units/";
  UnitConfig config;
  config.unit_number = 7;
  config.annotation = "vessel ../../../etc/pass;wd";
  log_set_defaults(session(), live.log, config);
  const fs::path name = live.log.base_name;
  EXPECT_EQ(name.parent_path(), fs::path(unit_directory("units/", 7)));
  EXPECT_EQ(name.filename(), "t007-......etcpasswd");
  config.annotation = std::string(78, 'a');
  log_set_defaults(session(), live.log, config);
  EXPECT_EQ(live.log.info.size(), kLogInfoCap);
  EXPECT_LE(live.log.base_name.size(), kLogBaseNameCap);
  EXPECT_EQ(fs::path(live.log.base_name).parent_path(), fs::path(unit_directory("units/", 7)));
}

// A unit directory so long that no name fits presets no name.
TEST_F(LogFile, NoNameFitsNoPreset) {
  stack.options.production_mode = 1;
  stack.options.unit_dir = std::string(70, 'd') + "/";
  UnitConfig config;
  config.annotation = "some vessel";
  live.log.base_name = "before";
  log_set_defaults(session(), live.log, config);
  EXPECT_EQ(live.log.base_name, "before");
}

// Escape at the name prompt or an empty name ends without a file.
TEST_F(LogFile, NoNameNoLog) {
  channel({{63, 3}});
  answers({"0", "1", "", ""});
  EXPECT_EQ(open_log(), 0);
  EXPECT_FALSE(live.log.active);
}

// The first log of a unit in production mode makes its folder m<serial>
// inside the unit directory.
TEST_F(LogFile, ProductionLogMakesTheUnitFolder) {
  stack.options.production_mode = 1;
  stack.options.unit_dir = "units/";
  fs::create_directory("units");
  UnitConfig config;
  config.unit_number = 31;
  config.annotation = "harbour trial";
  log_set_defaults(session(), live.log, config);
  channel({{63, 3}});
  answers({"0", "1", "", "", ""});  // the range, the interval, the name and the info as given
  ASSERT_EQ(open_log(), 1);
  EXPECT_TRUE(fs::is_regular_file("units/m0031/t031-trial.tsa"));
  log_close(session(), live.log, 2);
}

}  // namespace
}  // namespace vorn::testing
