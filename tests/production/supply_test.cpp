// The laboratory supplies: the exact bytes each model is sent, detection of
// the configured model only (a late answer still found, another model not,
// no port never opened), and the bounded reply and failed writes.
#include <cstdlib>

#include "production/bench_fixture.h"
#include "session/power_supply.h"

namespace vorn {
namespace {

using testing::Bench;
using sim::SupplyModel;

TEST(PowerSupply, ExactBytesForTwentyFourVoltsOnBothModels) {
  struct Case {
    SupplyModel model;
    const char* identify;
    const char* set;
    int state;
  } cases[] = {
      {SupplyModel::Pl601, "*CLS?\n*IDN?\nNOLANOK 1\n", "V1 24.000000;I1 0.300000\nOP1 1\n",
       kSupplyPl601},
      {SupplyModel::Tenma, "*IDN?", "VSET1:24.00ISET1:0.300OUT1", kSupplyTenma},
  };
  for (const Case& c : cases) {
    Bench bench(c.model);
    std::string reply;
    EXPECT_EQ(detect_power_supply(bench.session, reply), c.state);
    EXPECT_EQ(bench.supply.log(), c.identify);
    bench.supply.clear_log();
    EXPECT_EQ(set_power_supply(bench.session, 24, 0.3), 0);
    EXPECT_EQ(bench.supply.log(), c.set);
    EXPECT_TRUE(bench.supply.output_on());
    EXPECT_DOUBLE_EQ(bench.supply.volts(), 24.0);
    EXPECT_DOUBLE_EQ(bench.supply.amps(), 0.3);
  }
}

TEST(PowerSupply, TenmaSpacesItsCommands) {
  Bench bench(SupplyModel::Tenma);
  std::string reply;
  detect_power_supply(bench.session, reply);
  const int64_t start = bench.clock.monotonic_ms();
  set_power_supply(bench.session, 12.05, 1.0);
  EXPECT_EQ(bench.clock.monotonic_ms() - start, 400);  // 100 + 100 + 200 ms
  EXPECT_DOUBLE_EQ(bench.supply.volts(), 12.05);
}

TEST(PowerSupply, DetectsOnlyTheConfiguredModel) {
  Bench bench(SupplyModel::Tenma);
  bench.session.production.options.supply_model = kModelPl601;  // a TENMA on a PL601 bench
  std::string reply;
  EXPECT_EQ(detect_power_supply(bench.session, reply), kSupplyNone);
  EXPECT_EQ(bench.supply.log(), "*CLS?\n*IDN?\n*CLS?\n*IDN?\n");
  bench.supply.clear_log();
  EXPECT_EQ(set_power_supply(bench.session, 24, 0.3), 0);
  EXPECT_EQ(bench.supply.log(), "");
}

TEST(PowerSupply, LateReplyIsFoundOnTheSecondAttempt) {
  Bench bench(SupplyModel::Pl601);
  bench.supply.reply_delay_ms = 300;  // after the first attempt's 200 ms window
  std::string reply;
  EXPECT_EQ(detect_power_supply(bench.session, reply), kSupplyPl601);
  EXPECT_NE(reply.find("PL601"), std::string::npos);
  EXPECT_EQ(bench.session.production.supply_reply, reply);
}

TEST(PowerSupply, NoPortOpensNothingAndAcceptsEverySetting) {
  Bench bench(SupplyModel::Pl601);
  bench.session.production.options.supply_port = 0;
  std::string reply = "stale";
  EXPECT_EQ(detect_power_supply(bench.session, reply), 0);
  EXPECT_EQ(reply, "");
  EXPECT_EQ(set_power_supply(bench.session, 24, 0.3), 0);
  EXPECT_EQ(bench.supply.log(), "");
}

TEST(PowerSupply, PortThatCannotOpenAnswersMinusTwo) {
  VirtualClock clock;
  testing::SessionStack stack(clock);
  setenv("VORN_COM14", "/nonexistent/vorn-supply", 1);
  stack.session.production.options.supply_port = 14;
  std::string reply;
  EXPECT_EQ(detect_power_supply(stack.session, reply), -2);
  unsetenv("VORN_COM14");
}

// A supply that never stops talking: the reply keeps its bound.
TEST(PowerSupply, ReplyIsBounded) {
  Bench bench(SupplyModel::Pl601);
  const std::string noise(20000, 'x');
  bench.supply_pipe.unit().write(reinterpret_cast<const uint8_t*>(noise.data()),
                                 static_cast<int>(noise.size()));
  std::string reply;
  detect_power_supply(bench.session, reply);
  EXPECT_LE(reply.size(), 127u);
}

// A write that does not leave whole is a failed setting.
TEST(PowerSupply, FailedWriteAnswersMinusOne) {
  VirtualClock clock;
  testing::SessionStack stack(clock);
  MemoryPipe tiny(4);  // the line takes four bytes, then nothing
  stack.session.link->supply = &tiny.tool();
  stack.session.production.supply_state = kSupplyPl601;
  EXPECT_EQ(set_power_supply(stack.session, 24, 0.3), -1);
  stack.session.production.supply_state = kSupplyTenma;
  MemoryPipe tiny2(4);
  stack.session.link->supply = &tiny2.tool();
  EXPECT_EQ(set_power_supply(stack.session, 24, 0.3), -1);
}

}  // namespace
}  // namespace vorn
