// The channel and output tests against the simulated unit: the
// communication test's line and verdict, the live channel check, the
// analogue self-test, the output sequence and the junction box DACs.
#include <regex>

#include "service/channel_tests.h"
#include "channel_fixture.h"

namespace vorn::channel_test {
namespace {

constexpr uint32_t kErrorColour = 0xFF8080;  // "^5"

struct CommCase {
  const char* name;
  std::vector<std::string> fault;  // a fault line, or none
  int type_code;
  int failed;
  int comm_result;
};

class CommTest : public ::testing::TestWithParam<CommCase> {};

TEST_P(CommTest, CountsFailedItemsAndSetsTheVerdict) {
  const CommCase& c = GetParam();
  sim::UnitDescription d = sample("current.unit");
  if (!c.fault.empty()) {
    ASSERT_FALSE(sim::apply_fault(c.fault, d.faults));
  }
  MemoryBench b(d);
  b.s.info.type_code = static_cast<uint8_t>(c.type_code);
  b.s.info.comm_result = 2;
  EXPECT_EQ(comm_test(b.s), c.failed);
  EXPECT_EQ(b.s.info.comm_result, c.comm_result);
  EXPECT_EQ(b.work_row(1).rfind("Test of MRU communication channels ", 0), 0u);
  const std::regex line(
      R"(^COM1:(\d+) COM2:(\d+) COM3:(\d+) COM4:(\d+)   xin:(-?\d+)  ein:(-?\d+)  alrt:(-?\d+)  dp2:(-?\d+)\s*$)");
  std::smatch m;
  const std::string row = b.work_row(3);
  ASSERT_TRUE(std::regex_match(row, m, line)) << row;
}

INSTANTIATE_TEST_SUITE_P(
    Channels, CommTest,
    ::testing::Values(CommCase{"AllCount", {}, 21, 0, 1},
                      CommCase{"Com2LosesBytes", {"lose_channel", "com2"}, 21, 1, 0},
                      CommCase{"XinStands", {"lose_channel", "xin"}, 21, 1, 0},
                      CommCase{"Dp2Stands", {"lose_channel", "dp2"}, 21, 1, 0},
                      // The OrvaMRU line has no ein and dp2 inputs: they pass.
                      CommCase{"OrvaWithoutEin", {"lose_channel", "ein"}, 34, 0, 1},
                      CommCase{"OrvaWithoutDp2", {"lose_channel", "dp2"}, 38, 0, 1},
                      // Going back is shown, not counted.
                      CommCase{"AlrtBackwards", {"counter_back", "alrt"}, 21, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommLine, ShowsPortsAndCountersInTheirColours) {
  sim::UnitDescription d = sample("current.unit");
  ASSERT_FALSE(sim::apply_fault({"lose_channel", "com3"}, d.faults));
  ASSERT_FALSE(sim::apply_fault({"counter_back", "alrt"}, d.faults));
  MemoryBench b(d);
  comm_test(b.s);
  std::smatch m;
  const std::string row = b.work_row(3);
  ASSERT_TRUE(std::regex_search(row, m, std::regex(R"(xin:(\d+)  ein:(\d+)  alrt:(-\d+))"))) << row;
  EXPECT_NEAR(std::stoi(m[1]), 480, 10);  // 480 a second for one second
  EXPECT_NEAR(std::stoi(m[2]), 120, 5);
  EXPECT_NEAR(std::stoi(m[3]), -10, 2);
  EXPECT_EQ(row.rfind("COM1:1 COM2:1 COM3:0 COM4:1", 0), 0u) << row;
  EXPECT_EQ(b.fg_of(3, "COM3:0"), kErrorColour);
  EXPECT_NE(b.fg_of(3, "COM1:1"), kErrorColour);
  EXPECT_EQ(b.fg_of(3, "alrt:"), kErrorColour);
  EXPECT_NE(b.fg_of(3, "xin:"), kErrorColour);
}

// A counter that passed 2^32 between the two reports moved forward.
TEST(CommLine, CounterWrappingPast32BitsMovedForward) {
  sim::UnitDescription d = sample("current.unit");
  d.service_sim.counters = {0xFFFFFF00u, 0xFFFFFFF0u, 0xFFFFFFFFu, 0x7FFFFFF0u};
  MemoryBench b(d);
  EXPECT_EQ(comm_test(b.s), 0);
  std::smatch m;
  const std::string row = b.work_row(3);
  ASSERT_TRUE(std::regex_search(row, m, std::regex(R"(xin:(\d+)  ein:(\d+)  alrt:(\d+)  dp2:(\d+))")))
      << row;
  EXPECT_NEAR(std::stoi(m[1]), 480, 10);
  EXPECT_NEAR(std::stoi(m[4]), 60, 5);
}

TEST(CommDifference, IsTakenModulo32BitsAndReadSigned) {
  EXPECT_EQ(counter_difference(0x10, 0xFFFFFFF0u), 0x20);
  EXPECT_EQ(counter_difference(5, 10), -5);
  EXPECT_EQ(counter_difference(0x80000000u, 0), INT32_MIN);
}

// A run that stops before its verdict never leaves an older pass standing.
TEST(CommTest, SilentUnitAnswersMinusOneAndClearsTheVerdict) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  MemoryBench b(d);
  b.s.info.comm_result = 1;
  EXPECT_EQ(comm_test(b.s), -1);
  EXPECT_EQ(b.s.info.comm_result, 0);
}

TEST(CommCheck, DrawsEveryBlockUntilAKey) {
  sim::UnitDescription d = sample("current.unit");
  ASSERT_FALSE(sim::apply_fault({"lose_channel", "com2"}, d.faults));
  MemoryBench b(d);
  b.keys("<wait 500>\nx\n");
  EXPECT_EQ(comm_check(b.s), 0);
  EXPECT_TRUE(b.script.done());  // the key that ended it was taken
  EXPECT_EQ(b.work_row(1).rfind("Check of MRU communication channels ", 0), 0u);
  const std::string header = b.work_row(4);
  EXPECT_EQ(header.substr(0, 5), " COM1");
  EXPECT_EQ(header.substr(20, 5), " COM2");
  EXPECT_EQ(header.substr(40, 5), " COM3");
  EXPECT_EQ(header.substr(60, 5), " COM4");
  EXPECT_EQ(b.work_row(14).substr(0, 5), " COM5");
  EXPECT_EQ(b.work_row(14).substr(20, 4), " UDP");
  EXPECT_EQ(b.work_row(5).substr(0, 13), " 1 receiving ");
  EXPECT_EQ(b.work_row(5).substr(20, 19), " 0                 ");
  EXPECT_EQ(b.work_row(6).substr(20, 8), " 1 error");
  EXPECT_EQ(b.work_row(8).substr(20, 19), " 1 bad binary check");
  EXPECT_EQ(b.work_row(15).substr(0, 12), " 1 receiving");  // COM5 word 4
  EXPECT_EQ(b.work_row(15).substr(20, 12), " 1 receiving");         // UDP word 7
}

TEST(CommCheck, KeepsAskingASilentUnitUntilAKey) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  MemoryBench b(d);
  b.keys("<wait 7000>\nx\n");
  EXPECT_EQ(comm_check(b.s), 0);
  EXPECT_GE(b.clock_.monotonic_ms(), 7000);
  EXPECT_TRUE(b.script.done());
}

struct DacCase {
  const char* name;
  int step;  // the step the unit gets wrong (0 none, -1 no answer)
  int errors;
  const char* judged;  // one line of the verdict as shown
};

class DacTest : public ::testing::TestWithParam<DacCase> {};

TEST_P(DacTest, JudgesEveryStep) {
  const DacCase& c = GetParam();
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = c.step < 0;
  d.faults.service.dac_step = std::max(c.step, 0);
  MemoryBench b(d);
  b.keys("x\n");
  EXPECT_EQ(dac_channel_test(b.s), c.errors);
  EXPECT_TRUE(b.shows(c.judged)) << c.judged;
  char total[32];
  std::snprintf(total, sizeof total, " %d errors found", c.errors);
  EXPECT_TRUE(b.shows(total));
  EXPECT_EQ(b.shows(" ..no answer from MRU..."), c.step < 0);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, DacTest,
    ::testing::Values(DacCase{"AllGood", 0, 0, "Initial state a3c5 ok"},
                      DacCase{"Ch0At2V5Wrong", 4, 1, "    All 2.5,  ch0  2.0   "},
                      DacCase{"LastWrong", 19, 1, "9.9  0.2  0.2  0.2   "},
                      // No answer: the initial state and the twelve... set steps fail.
                      DacCase{"NoAnswer", -1, 12, "Initial state 0000   "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DacTest, ShowsTheHighBytesAndRunsTheSequenceOnT) {
  MemoryBench b(sample("current.unit"));
  b.keys("t\n");
  EXPECT_EQ(dac_channel_test(b.s), 0);
  EXPECT_EQ(b.work_row(3).substr(0, 21), "a3 0c 08 08 0c 0c 08 ");
  EXPECT_TRUE(b.shows("All 2.5,  ch3  4.0 ok    All 2.5,  ch3  2.0 ok    All 5.0,  ch3 -6.0 ok"));
  EXPECT_TRUE(b.logged("analogue output sequence"));
}

TEST(DacSequence, TellsTheStepsAndWaitsForTheUnit) {
  sim::UnitDescription d = sample("current.unit");
  MemoryBench b(d);
  EXPECT_EQ(dac_output_sequence(b.s), 0);
  EXPECT_TRUE(b.logged("analogue output sequence"));
  EXPECT_TRUE(b.shows("Then all channels are 0.0 V for 3 seconds, before normal operation continues"));
  EXPECT_FALSE(b.shows("..no answer from MRU..."));

  d.faults.silent = true;
  MemoryBench silent(d);
  EXPECT_EQ(dac_output_sequence(silent.s), 0);
  EXPECT_TRUE(silent.shows(" ..no answer from MRU..."));
  EXPECT_GE(silent.clock_.monotonic_ms(), 20000);
}

TEST(JbDacs, SendsTheFourValuesAndKeepsThemAsDefaults) {
  MemoryBench b(sample("current.unit"));
  b.keys("1.5\n<Return>\n-2\n<Return>\n3.25\n<Return>\n10\n<Return>\n");
  EXPECT_EQ(set_jb_dacs(b.s), 0);
  EXPECT_TRUE(b.shows("sent : $PQDV,28,31, 1.500,-2.000, 3.250,10.000"));
  EXPECT_EQ(b.unit.counters().sentences, 2);  // the binary gate's and this one
  b.keys("<Return>\n<Return>\n<Return>\n<Return>\n");
  console_clear(b.s.con);
  EXPECT_EQ(set_jb_dacs(b.s), 0);
  EXPECT_TRUE(b.shows("sent : $PQDV,28,31, 1.500,-2.000, 3.250,10.000"));
}

// The junction box's reply is data: formats and colour codes in it are shown as they stand.
TEST(JbDacs, ShowsTheReplyAsData) {
  MemoryBench b(sample("current.unit"));
  const char reply[] = "$JB,%s%d%n^5ok\r\n";
  bool replied = false;
  // The box answers once the sentence reached it (the binary gate's was the first).
  b.s.link->pause_hook = [&](int ms) {
    b.clock_.sleep_ms(ms);
    b.unit.poll();
    if (replied || b.unit.counters().sentences < 2) return;
    b.pipe.unit().write(reinterpret_cast<const uint8_t*>(reply), sizeof reply - 1);
    replied = true;
  };
  b.keys("<Return>\n<Return>\n<Return>\n<Return>\n");
  EXPECT_EQ(set_jb_dacs(b.s), 0);
  EXPECT_TRUE(b.shows("recv : $JB,%s%d%n^5ok")) << b.row(20);
}

// Every channel and output test first switches the unit's data output off
// and purges the link, so stale bytes never pass for an answer.
TEST(ChannelTests, EachSilencesTheUnitAndPurgesTheLinkFirst) {
  struct Case {
    const char* name;
    const char* keys;
    int (*run)(UnitSession&);
  };
  const Case cases[] = {
      {"comm_test", "", comm_test},
      {"comm_check", "<wait 300>\nx\n", comm_check},
      {"dac_channel_test", "x\n", dac_channel_test},
      {"dac_output_sequence", "", dac_output_sequence},
      {"set_jb_dacs", "<Return>\n<Return>\n<Return>\n<Return>\n", set_jb_dacs},
  };
  for (const Case& c : cases) {
    MemoryBench b(sample("current.unit"));
    ASSERT_TRUE(b.unit.output_on());
    const char stale[] = "$STALE,1*00\r\n";
    b.pipe.unit().write(reinterpret_cast<const uint8_t*>(stale), sizeof stale - 1);
    b.keys(c.keys);
    c.run(b.s);
    EXPECT_FALSE(b.unit.output_on()) << c.name;
    EXPECT_FALSE(b.shows("STALE")) << c.name;
  }
}

}  // namespace
}  // namespace vorn::channel_test
