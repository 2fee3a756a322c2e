// Each fault switch of the simulated unit does what it says, seen from the
// tool's side: silence (always, or for one command), lost answers, late
// answers, refusals, garbage between items and wrong checks.
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace cat;

// Builds a quiet current.unit with fault words applied, as a description's "fault" line would
// apply them. A refused word is recorded as a test failure without stopping the test, so the unit
// still comes back and runs.
UnitDescription with_fault(std::vector<std::string> words) {
  UnitDescription d = quiet(sample("current.unit"));
  if (auto e = apply_fault(words, d.faults)) ADD_FAILURE() << *e;
  return d;
}

// Asks for the identity the given number of times and keeps each result in order. In these tests 2
// means answered, -1 means nothing came back in time and -3 means refused.
std::vector<int> identity_results(UnitBench& b, int times) {
  std::vector<int> out;
  for (int i = 0; i < times; ++i) out.push_back(b.ask({kCmdIdentity}));
  return out;
}

// Under plain "silence" the unit neither answers nor acts on the restart sentence. It also sends
// none of the status messages that the 500 ms interval would give in 2 s.
TEST(SimFaults, SilentUnitAnswersAndObeysNothing) {
  UnitDescription d = with_fault({"silence"});
  d.status_interval_ms = 500;
  UnitBench b(d);
  b.gate_on();
  EXPECT_EQ(b.ask({kCmdIdentity}), -1);
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcAnnounce}), -1);
  b.say("$PQDV,28,48\r\n");
  EXPECT_FALSE(b.unit.restarting());
  EXPECT_TRUE(b.collect(2000).empty());
}

// A bare number silences only that command, so the identity still answers while the status item
// query gets nothing. "32/0x87" silences only the read with argument 0x87, and the read of 0x86
// still answers.
TEST(SimFaults, SilenceForOneCommandOrOneArgument) {
  UnitBench status(with_fault({"silence", "9"}));
  status.gate_on();
  EXPECT_EQ(status.ask({kCmdIdentity}), 2);
  EXPECT_EQ(query_status_item(status.ctx, 0), -1);

  UnitBench record(with_fault({"silence", "32/0x87"}));
  record.gate_on();
  EXPECT_EQ(record.ask({kCmdRead, 0x86, 0, 0, 0}), 2);
  EXPECT_EQ(record.ask({kCmdRead, 0x87, 0, 0, 0}), -1);
}

// With drop_every 3, the third and sixth answers are lost, and the unit counts both.
TEST(SimFaults, EveryNthAnswerIsLost) {
  UnitBench b(with_fault({"drop_every", "3"}));
  b.gate_on();
  EXPECT_EQ(identity_results(b, 6), (std::vector<int>{2, 2, -1, 2, 2, -1}));
  EXPECT_EQ(b.unit.counters().lost, 2);
}

// With delay 500, nothing arrives within 450 ms. Both answers then arrive within the next 100 ms,
// in the order the commands were sent.
TEST(SimFaults, AnswersComeLateAndInOrder) {
  UnitBench b(with_fault({"delay", "500"}));
  b.gate_on();
  b.send({kCmdIdentity});
  b.send({kCmdStatusItem, 3});
  EXPECT_TRUE(b.collect(450).empty());
  const std::vector<Item> items = b.collect(100);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0].frame[0], kKindIdentity);
  EXPECT_EQ(items[1].frame[0], kKindData);
}

// Refusing one command leaves the others answering. "refuse all" also refuses service orders, and
// the unchanged verbose mask shows that a refused order is not carried out.
TEST(SimFaults, RefusedCommandsGetANonzeroAcknowledgement) {
  UnitBench one(with_fault({"refuse", "8"}));
  one.gate_on();
  EXPECT_EQ(one.ask({kCmdIdentity}), -3);
  EXPECT_EQ(query_status_item(one.ctx, 3), 312);

  UnitBench all(with_fault({"refuse", "all"}));
  all.gate_on();
  EXPECT_EQ(all.ask({kCmdRead, 0x87, 0, 0, 0}), -3);
  EXPECT_EQ(all.ask({kCmdService, kServiceGuard, kSvcVerboseMask, 1}), -3);
  EXPECT_EQ(all.unit.verbose_mask(), 0);
}

// Garbage bytes start no item: the receiver counts them and loses nothing.
TEST(SimFaults, GarbageBetweenItems) {
  // Five garbage bytes before each of the three answers make 15 header errors, yet every answer
  // still arrives.
  UnitBench b(with_fault({"garbage", "5"}));
  b.gate_on();
  EXPECT_EQ(identity_results(b, 3), (std::vector<int>{2, 2, 2}));
  EXPECT_EQ(b.rx.header_errors, 15);
}

TEST(SimFaults, WrongChecksNowAndThen) {
  UnitBench b(with_fault({"bad_checksum_every", "2"}));
  b.gate_on();
  // Every second answer fails its check. The tool sees that answer as nothing (-1) and counts two
  // check errors in four asks.
  EXPECT_EQ(identity_results(b, 4), (std::vector<int>{2, -1, 2, -1}));
  EXPECT_EQ(b.rx.check_errors, 2);

  // Sentences carry a wrong checksum in the same way.
  UnitDescription d = sample("current.unit");
  // A status interval of 0 leaves only the channel output. With every item spoiled, each
  // sentence's recomputed checksum differs from the one it carries. In 2.1 s the once-a-second
  // sentence appears twice, while the 100 ms telegrams add more than 15 binary check errors.
  d.status_interval_ms = 0;
  apply_fault({"bad_checksum_every", "1"}, d.faults);
  UnitBench stream(d);
  int lines = 0;
  for (const Item& it : stream.collect(2100)) {
    if (it.result != kRxDollarLine) continue;
    const std::string line(reinterpret_cast<const char*>(it.frame.data()));
    const std::string body = line.substr(0, line.find('*'));
    EXPECT_NE(sentence_text(body.c_str()), line.substr(0, line.size() - 1) + "\r\n");
    ++lines;
  }
  EXPECT_EQ(lines, 2);
  EXPECT_GT(stream.rx.check_errors, 15);  // the binary telegrams too
}

}  // namespace
}  // namespace vorn::sim::test
