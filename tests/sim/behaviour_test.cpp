// How the simulated unit behaves, seen through the tool's exchange: the
// binary gate, the data output switch and its telegrams, restarts by
// sentence and by command 30, unasked status messages, and the service
// orders of command 39.
#include <cstring>

#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace cat;

TEST(SimGate, BinaryCommandsOnlyBetween88And89) {
  UnitBench b(quiet(sample("current.unit")));
  EXPECT_EQ(b.ask({kCmdIdentity}), -1);
  EXPECT_EQ(query_status_item(b.ctx, 0), -1);
  b.gate_on();
  EXPECT_EQ(b.ask({kCmdIdentity}), 2);
  b.say(kRawBinaryOff);
  EXPECT_EQ(b.ask({kCmdIdentity}), -1);
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcAnnounce}), -1);
  // The sentence with a checksum counts as well; a wrong checksum does not.
  b.say("$PQDV,88*3E\r\n");  // the right one is 3F
  EXPECT_EQ(b.ask({kCmdIdentity}), -1);
  send_sentence(b.ctx, "$PQDV,88");
  EXPECT_EQ(b.ask({kCmdIdentity}), 2);
  EXPECT_GT(b.unit.counters().gated, 0);
}

struct Stream {
  int dazoza = 0;
  int nmeap = 0;
};

Stream count_telegrams(const std::vector<Item>& items, uint32_t status_word) {
  Stream s;
  for (const Item& it : items) {
    if (it.result == kRxBinary && it.frame[0] == kKindQLower && it.frame[2] == 42) {
      EXPECT_EQ(it.frame[1], 1 + 4 * 4 + 4);
      float roll;
      const uint32_t bits = be32_at(&it.frame[3]);
      std::memcpy(&roll, &bits, sizeof roll);
      EXPECT_LT(std::fabs(roll), 0.1f);
      EXPECT_EQ(be32_at(&it.frame[19]), status_word);  // variable 173, type 2
      ++s.dazoza;
    } else if (it.result == kRxDollarLine) {
      std::string line(reinterpret_cast<const char*>(it.frame.data()));
      EXPECT_EQ(line.rfind("$PQDV,10,5,", 0), 0u) << line;
      const std::string body = line.substr(0, line.find('*'));
      EXPECT_EQ(sentence_text(body.c_str()), line.substr(0, line.size() - 1) + "\r\n");
      ++s.nmeap;
    }
  }
  return s;
}

TEST(SimOutput, ChannelsStreamWhileTheOutputIsOn) {
  UnitDescription d = sample("current.unit");
  d.status_interval_ms = 0;
  UnitBench b(d);
  Stream s = count_telegrams(b.collect(1050), d.status_word);
  EXPECT_GE(s.dazoza, 10);  // every 100 ms
  EXPECT_EQ(s.nmeap, 1);    // every second
  b.gate_on();
  set_unit_output(b.ctx, 0);
  EXPECT_TRUE(b.collect(3000).empty());
  EXPECT_FALSE(b.unit.output_on());
  set_unit_output(b.ctx, 1);
  s = count_telegrams(b.collect(1050), d.status_word);
  EXPECT_GE(s.dazoza, 10);
  EXPECT_EQ(s.nmeap, 1);
  // In polling mode a channel answers command 1 with its telegram.
  set_unit_output(b.ctx, 0);
  EXPECT_EQ(b.ask({kCmdPoll, 9}), 2);
  EXPECT_EQ(b.answer[0], kKindQLower);
  EXPECT_EQ(b.answer[2], 42);
}

struct RestartCase {
  const char* how;
  const char* sentence;          // raw sentence, or null
  std::vector<uint8_t> command;  // command 30 payload otherwise
  uint32_t mode_bits;
};
void PrintTo(const RestartCase& c, std::ostream* os) { *os << c.how; }

class SimRestart : public ::testing::TestWithParam<RestartCase> {};

// Silent for the configured time, then back with a welcome message, one
// more start, the run mode in the status word, and binary commands still on.
TEST_P(SimRestart, SilentThenBackInItsMode) {
  UnitDescription d = quiet(sample("current.unit"));
  d.restart_silence_ms = 8000;
  UnitBench b(d);
  b.gate_on();
  if (GetParam().sentence) {
    b.say(GetParam().sentence);
  } else {
    CommandFrame f{};
    f.bytes[0] = kKindCommand;
    f.bytes[1] = static_cast<uint8_t>(GetParam().command.size());
    std::copy(GetParam().command.begin(), GetParam().command.end(), f.bytes + 2);
    send_frame(b.link, f);
  }
  ASSERT_TRUE(b.unit.restarting());
  EXPECT_EQ(b.ask({kCmdIdentity}), -1);  // about 2 s of silence
  const std::vector<Item> items = b.collect(7000);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].frame[0], kKindData);
  EXPECT_EQ(items[0].frame[1], 20);
  EXPECT_EQ(items[0].frame[2], 8);
  EXPECT_FALSE(b.unit.restarting());
  EXPECT_EQ(query_status_item(b.ctx, 0) & 0x0F, GetParam().mode_bits);
  EXPECT_EQ(query_status_item(b.ctx, 3), d.starts + 1);
  EXPECT_EQ(b.unit.events(1).front().code, GetParam().mode_bits | 0x40);  // "Startup OK", warm
  EXPECT_EQ(b.unit.events(1).front().number, 312);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, SimRestart,
    ::testing::Values(RestartCase{"normal", "$PQDV,28,48\r\n", {}, 0x1},
                      RestartCase{"freerun", "$PQDV,28,57\r\n", {}, 0x8},
                      RestartCase{"command30", nullptr, {kCmdRestart, kRestartGuard, 66}, 0x4}),
    [](const auto& info) { return std::string(info.param.how); });

TEST(SimRestart, TestOrdersAndWrongGuardsRestartNothing) {
  UnitBench b(quiet(sample("current.unit")));
  b.gate_on();
  b.say(kRawTest21);
  b.send({kCmdRestart, static_cast<uint8_t>(kRestartGuard + 1), kRestartNormal});
  b.send({kCmdRestart, kRestartGuard, 50});
  EXPECT_FALSE(b.unit.restarting());
  EXPECT_EQ(b.ask({kCmdIdentity}), 2);
}

TEST(SimStatus, UnaskedStatusMessagesAtTheInterval) {
  UnitDescription d = quiet(sample("current.unit"));
  d.status_interval_ms = 1000;
  UnitBench b(d);
  const std::vector<Item> items = b.collect(3500);
  ASSERT_EQ(items.size(), 3u);
  for (const Item& it : items) {
    EXPECT_EQ(it.frame[0], kKindData);
    EXPECT_EQ(it.frame[2], kAnswerStatus);
    EXPECT_EQ(it.frame[3], 0);
    EXPECT_EQ(describe_frame(b.ctx, it.frame), kDescribeStatus);
  }
  EXPECT_EQ(b.stack.session.info.unit_status_word, d.status_word);  // describe_frame took the word
  EXPECT_EQ(b.stack.session.info.unit_mode, 0);
}

TEST(SimService, OrdersOfCommand39) {
  UnitDescription d = quiet(sample("current.unit"));
  d.restart_silence_ms = 1000;
  UnitBench b(d);
  int moved_to = -1;
  b.unit.on_address_change = [&](int n) { moved_to = n; };
  b.gate_on();

  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcAuxAddress, 3}), 0);
  EXPECT_EQ(b.unit.aux_address(), 0);  // from the next restart
  b.say("$PQDV,28,48\r\n");
  b.collect(1500);
  EXPECT_EQ(b.unit.aux_address(), 3);
  EXPECT_EQ(moved_to, 3);
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcAuxAddress, 20}), -3);

  b.send({kCmdService, kServiceGuard, kSvcBaud, 2, 0});
  EXPECT_TRUE(b.collect(200).empty());  // no answer
  EXPECT_EQ(b.unit.baud(), 230400);
  b.send({kCmdService, kServiceGuard, kSvcBaud, 3, 0});
  EXPECT_EQ(b.unit.baud(), 230400);

  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcVerboseMask, 0x15}), 0);
  EXPECT_EQ(b.unit.verbose_mask(), 0x15);

  ASSERT_FALSE(b.unit.events(3).empty());
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcClearEvent, 3}), 0);
  EXPECT_TRUE(b.unit.events(3).empty());
  EXPECT_FALSE(b.unit.events(1).empty());
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, kSvcClearEvents}), 0);
  for (int block = 0; block < kEventBlocks; ++block) EXPECT_TRUE(b.unit.events(block).empty());

  EXPECT_EQ(b.ask({kCmdService, static_cast<uint8_t>(kServiceGuard ^ 1), kSvcAnnounce}), -1);
  EXPECT_EQ(b.ask({kCmdService, kServiceGuard, 'Z'}), -3);  // not simulated: refused
  EXPECT_EQ(b.ask({60, 1, 2}), -3);                         // a command the simulator does not know
}

TEST(SimClock, SetClockMovesTheUnitTime) {
  UnitBench b(quiet(sample("current.unit")));
  b.gate_on();
  const uint32_t t = 1800000000u;
  EXPECT_EQ(b.ask({kCmdSetClock, 0, static_cast<uint8_t>(t >> 24), static_cast<uint8_t>(t >> 16),
                   static_cast<uint8_t>(t >> 8), static_cast<uint8_t>(t)}),
            0);
  b.pass(3000);
  CommandFrame f = command_frame({kCmdRead, 0x87, 0, 0, 0});
  ASSERT_EQ(exchange_frame(b.ctx, f, 1, b.answer), 2);
  EXPECT_EQ(read_record(b.answer).unit_time, t + 3);
  EXPECT_EQ(b.unit.events(8).front().number, 13);  // "Clock set" logged after the described 12
}

}  // namespace
}  // namespace vorn::sim::test
