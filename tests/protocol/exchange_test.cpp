// The command exchange over the in-memory link, with the test playing the
// unit on the other end: frames and sentences on the wire, the judgement of
// answers, the waits on the virtual clock, status items, describing frames
// and the idle listener.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "protocol/answer_wait.h"
#include "protocol/exchange.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace cat;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A binary answer of the unit: kind, length, payload, sum.
Bytes answer_frame(uint8_t kind, const Bytes& payload) {
  Bytes b = {kind, static_cast<uint8_t>(payload.size())};
  unsigned sum = 0;
  for (uint8_t p : payload) {
    b.push_back(p);
    sum += p;
  }
  b.push_back(static_cast<uint8_t>(sum));
  return b;
}

class Exchange : public ::testing::Test {
 protected:
  Exchange() { link_attach(link, pipe.tool()); }

  // What the tool has written so far.
  Bytes sent() {
    Bytes out;
    for (int b; (b = pipe.unit().read_byte()) >= 0;) out.push_back(static_cast<uint8_t>(b));
    return out;
  }
  void unit_says(const Bytes& b) { pipe.unit().write(b.data(), static_cast<int>(b.size())); }
  // The unit answers once the tool has written something.
  void unit_answers(const Bytes& b) {
    pipe.unit().on_receive = [this, b](MemoryEnd& self) {
      self.on_receive = nullptr;
      unit_says(b);
    };
  }

  VirtualClock clock;
  vorn::testing::SessionStack stack{clock};  // a serial link's command pause, 200 ms
  UnitSession& session = stack.session;
  UnitLink& link = *session.link;
  MemoryPipe pipe;
  RxState& rx = session.rx;
  ProtocolContext& ctx = *session.proto;
  RxFrame answer{};
};

TEST_F(Exchange, FrameGoesOutWithItsSum) {
  CommandFrame f = command_frame({0x20, 0x89, 0x00});
  EXPECT_EQ(send_frame(link, f), 6);
  EXPECT_EQ(sent(), (Bytes{0x43, 0x03, 0x20, 0x89, 0x00, 0xA9}));

  // The terminal test order: 15, 1 and 1.23 three times; sum 0xE0.
  CommandFrame t = command_frame({kCmdTerminalTest, 1, 0x3F, 0x9D, 0x70, 0xA4, 0x3F, 0x9D, 0x70,
                                  0xA4, 0x3F, 0x9D, 0x70, 0xA4});
  send_frame(link, t);
  EXPECT_EQ(sent().back(), 0xE0);
}

TEST_F(Exchange, FrameWithoutPayloadIsNotSent) {
  CommandFrame f;
  f.bytes[0] = 'C';
  EXPECT_EQ(send_frame(link, f), -1);
  f.bytes[1] = 250;
  EXPECT_EQ(send_frame(link, f), -1);
  EXPECT_TRUE(sent().empty());
}

struct FrameCase {
  const char* name;
  uint8_t code;
  Bytes reply;
  int result;
};

TEST_F(Exchange, AnswersToACommandFrame) {
  const std::vector<FrameCase> cases = {
      {"ack", 0x20, answer_frame('a', {0x00, 0x20}), 0},
      {"ack of the low six bits", 0x1B, answer_frame('a', {0x00, 0x5B}), 0},
      {"refusal", 0x20, answer_frame('a', {0x01, 0x20}), -3},
      {"ack for another code", 0x20, answer_frame('a', {0x00, 0x21}), 2},
      {"data", 0x20, answer_frame('c', {0x20, 0x84, 1, 2, 3}), 2},
      {"position sentence", 0x20, bytes_of("$GPGGA,1*4B\r\n"), -1},
      {"silence", 0x20, {}, -1},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    unit_answers(c.reply);
    CommandFrame f = command_frame({c.code, 0x84, 0, 0, 0});
    EXPECT_EQ(exchange_frame(ctx, f, 1, answer), c.result);
    if (c.result == 2) {
      EXPECT_TRUE(std::equal(c.reply.begin(), c.reply.end() - 1, ctx.last_answer));
    }
    pipe.unit().purge();
    pipe.tool().purge();
  }
}

TEST_F(Exchange, SilenceTimesOutAfterThePollLimit) {
  CommandFrame f = command_frame({kCmdStatusItem, 0});
  EXPECT_EQ(exchange_frame(ctx, f, 1, answer), -1);
  EXPECT_EQ(clock.monotonic_ms(), kPollLimitDefault);
  // A wait of 3 first waits about 3 s for the first byte.
  EXPECT_EQ(exchange_frame(ctx, f, 3, answer), -1);
  EXPECT_EQ(clock.monotonic_ms(), 2 * kPollLimitDefault + 3000);
}

TEST_F(Exchange, WaitZeroOnlySends) {
  unit_says(answer_frame('a', {0, 2}));
  CommandFrame f = command_frame({2, 0, 0, 8, 2});
  EXPECT_EQ(exchange_frame(ctx, f, 0, answer), 0);
  EXPECT_EQ(sent().size(), 8u);
  EXPECT_EQ(pipe.tool().available(), 5) << "the answer stays unread";
}

TEST_F(Exchange, NegativeWaitOnlyReceives) {
  CommandFrame f = command_frame({0x20, 0x84});
  send_frame(link, f);
  sent();
  EXPECT_EQ(exchange_frame(ctx, f, -2, answer), -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(clock.monotonic_ms(), 2000 + kPollLimitDefault);

  unit_says(answer_frame('a', {0, 0x20}));
  EXPECT_EQ(exchange_frame(ctx, f, -2, answer), 0);
  EXPECT_EQ(clock.monotonic_ms(), 2000 + kPollLimitDefault) << "the first byte was there";
}

TEST_F(Exchange, ShortAckDoesNotMatchOnStaleBytes) {
  answer[3] = 0x20;  // left over from an earlier frame
  unit_answers(answer_frame('a', {0}));
  CommandFrame f = command_frame({0x20});
  EXPECT_EQ(exchange_frame(ctx, f, 1, answer), 2);
}

TEST_F(Exchange, SentenceChecksumAndLineEnd) {
  EXPECT_EQ(sentence_text("$PQDV,88"), "$PQDV,88*3F\r\n");
  EXPECT_EQ(send_sentence(ctx, "$GPGGA,1"), 0);
  EXPECT_EQ(sent(), bytes_of("$GPGGA,1*4B\r\n"));
  EXPECT_EQ(sentence_text(""), "*00\r\n");
}

TEST_F(Exchange, SentenceIsEchoedOnTheConsole) {
  vorn::testing::SessionStack echo{clock, true};
  link_attach(*echo.session.link, pipe.tool());
  send_sentence(*echo.session.proto, "$PQDV,90,%s");
  bool found = false;
  for (int row = 1; row <= 40; ++row)
    found |= console_row_text(echo.session.con, row).find(" -> $PQDV,90,%s*") != std::string::npos;
  EXPECT_TRUE(found) << "the sentence is printed as text, never as a format";
}

TEST_F(Exchange, AnswersToASentence) {
  struct Case {
    Bytes reply;
    int result;
  };
  const std::vector<Case> cases = {
      {bytes_of("$PQDV,27,OK\r\n"), 0},
      {bytes_of("$GPGGA,1*4B\r\n"), 2},
      {answer_frame('a', {0, 27}), -1},
      {{}, -1},
  };
  for (const Case& c : cases) {
    unit_answers(c.reply);
    EXPECT_EQ(exchange_sentence(ctx, "$PQDV,27,1", 1, answer), c.result);
    pipe.unit().purge();
    pipe.tool().purge();
  }
}

TEST_F(Exchange, SentenceFirstByteWaitIsInMilliseconds) {
  EXPECT_EQ(exchange_sentence(ctx, "$PQDV,19,1,LATITUDE", -500, answer), -1);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(clock.monotonic_ms(), 500 + kPollLimitDefault);
}

TEST_F(Exchange, UnitOutputOffAndOn) {
  unit_says(bytes_of("$PQDV,10,stale telegram\r\n"));
  EXPECT_EQ(set_unit_output(ctx, 0), 0);
  EXPECT_EQ(sent(), (Bytes{'C', 5, 2, 0, 0, 8, 2, 0x0C}));
  EXPECT_EQ(clock.monotonic_ms(), 200);
  EXPECT_EQ(pipe.tool().available(), 0) << "input purged";

  session.command_pause = 50;
  EXPECT_EQ(set_unit_output(ctx, 1), 1);
  EXPECT_EQ(sent(), (Bytes{'C', 5, 2, 0, 0, 0, 2, 0x04}));
  EXPECT_EQ(clock.monotonic_ms(), 250);

  EXPECT_EQ(set_unit_output(ctx, 7), 7);  // as last set
  EXPECT_EQ(sent(), (Bytes{'C', 5, 2, 0, 0, 0, 2, 0x04}));
}

TEST_F(Exchange, StatusItem) {
  unit_answers(answer_frame('c', {9, 3, 0x12, 0x34, 0x56, 0x78}));
  EXPECT_EQ(query_status_item(ctx, 3), 0x12345678);
  EXPECT_EQ(sent(), (Bytes{'C', 2, 9, 3, 12}));

  // Other items first, then the one asked for.
  unit_answers(answer_frame('c', {9, 4, 0, 0, 0, 1}));
  unit_says(answer_frame('c', {9, 0, 0, 0, 0, 9}));
  unit_says(bytes_of("$GPGGA,1*4B\r\n"));
  EXPECT_EQ(query_status_item(ctx, 4), 1);

  // The whole 32-bit range is a value; -1 means no answer.
  unit_answers(answer_frame('c', {9, 5, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(query_status_item(ctx, 5), 0xFFFFFFFF);
}

TEST_F(Exchange, StatusItemOnASilentLink) {
  sent();
  EXPECT_EQ(query_status_item(ctx, 0), -1);
  // Each time-out costs four of the five rounds and sends the request again.
  EXPECT_EQ(sent().size(), 3u * 5u);
  EXPECT_EQ(clock.monotonic_ms(), 2 * kPollLimitDefault);
}

TEST_F(Exchange, AwaitAnswer) {
  unit_answers(answer_frame('c', {0x20, 0x85, 7}));
  CommandFrame f = command_frame({0x20, 0x85, 0, 0, 0});
  EXPECT_EQ(await_answer(ctx, f, 'c', 0x20, 0x85, answer), 1);
  EXPECT_EQ(answer[4], 7);

  Bytes others;
  for (int i = 0; i < 5; ++i) {
    const Bytes one = answer_frame('c', {0x20, 0x84});
    others.insert(others.end(), one.begin(), one.end());
  }
  unit_answers(others);
  unit_says({});
  EXPECT_EQ(await_answer(ctx, f, 'c', 0x20, 0x85, answer), 0);
  EXPECT_EQ(await_answer(ctx, f, 'c', 0x20, 0x85, answer), 0) << "time-out";
}

// Items met before the answer reach the sink in their order; the answer does
// not; a wait never takes more items than it may.
TEST_F(Exchange, AnswerWaitHandsOtherItemsToTheSink) {
  std::vector<int> met;
  ctx.on_unasked_item = [&met](int result, const RxFrame& item) {
    met.push_back(result == kRxBinary ? item[2] : -result);
  };
  const Bytes status = answer_frame('c', {0x2D, 0, 0, 0, 1});
  const Bytes line = bytes_of("$PQDV,1,2*00\n");
  const Bytes wanted = answer_frame('c', {0x20, 0x85, 7});
  unit_says(status + line + wanted);
  EXPECT_EQ(await_item(ctx, binary_answer('c', 0x20, 0x85), 5, answer), kRxBinary);
  EXPECT_EQ(answer[4], 7);
  EXPECT_EQ(met, (std::vector<int>{0x2D, -kRxDollarLine}));

  met.clear();
  unit_says(status + status + wanted);
  EXPECT_EQ(await_item(ctx, binary_answer('c', 0x20), 2, answer), kAwaitItemsSpent);
  EXPECT_EQ(met.size(), 2u);
  EXPECT_EQ(await_item(ctx, binary_answer('c', 0x20), 2, answer), kRxBinary) << "left waiting";
  EXPECT_EQ(await_item(ctx, binary_answer('c'), 2, answer), kRxTimeout);
}

// The unit's own messages never answer a command frame: they go to the
// sink, and the frame's answer behind them is taken. A status message does
// answer a status item request (its own code).
TEST_F(Exchange, UnaskedItemsAheadOfTheAnswerArePassed) {
  std::vector<int> met;
  ctx.on_unasked_item = [&met](int result, const RxFrame& item) {
    met.push_back(result == kRxBinary ? item[0] : -result);
  };
  Bytes text(kTextAnswerLength, 0);
  text[0] = kAnswerText;
  const Bytes unasked = answer_frame('c', {9, 0, 0, 0, 0, 1}) +   // status message
                        answer_frame('c', {9, 17, 0, 0, 0, 1}) +  // event message
                        answer_frame('c', text) +                 // text message
                        answer_frame('q', {42, 1, 2}) +           // binary telegram
                        bytes_of("$GPGGA,1*4B\r\n");              // telegram line
  unit_answers(unasked + answer_frame('a', {0, 0x20}));
  CommandFrame f = command_frame({0x20, 0x84, 0, 0, 0});
  EXPECT_EQ(exchange_frame(ctx, f, 1, answer), 0);
  EXPECT_EQ(met, (std::vector<int>{'c', 'c', 'c', 'q', -kRxDollarLine}));

  unit_answers(answer_frame('c', {9, 0, 0, 0, 0, 1}));
  CommandFrame status = command_frame({kCmdStatusItem, 0});
  EXPECT_EQ(exchange_frame(ctx, status, 1, answer), 2);
}

// Unasked messages that keep coming neither end a wait early nor keep it
// going: the answer may begin until its time, and not after.
TEST_F(Exchange, MessagesAtAnyRateLeaveTheAnswerItsTime) {
  int messages = 0;
  int64_t ack_due = 3500;  // the acknowledgement, within a wait of 4 s; -1 none
  link.pause_hook = [&](int ms) {
    const int64_t before = clock.monotonic_ms();
    clock.sleep_ms(ms);
    if (clock.monotonic_ms() / 10 != before / 10) {  // a status message every 10 ms
      unit_says(answer_frame('c', {9, 0, 0, 0, 0, 1}));
      ++messages;
    }
    if (ack_due >= 0 && clock.monotonic_ms() >= ack_due) {
      unit_says(answer_frame('a', {0, kCmdFile}));
      ack_due = -1;
    }
  };
  CommandFrame f = command_frame({kCmdFile, kFileClose, 0});
  EXPECT_EQ(exchange_frame(ctx, f, 4, answer), 0);
  EXPECT_GT(messages, 300);
  EXPECT_LT(clock.monotonic_ms(), 3600);

  // Nothing but messages: the wait ends when its 4 s are over.
  const int64_t start = clock.monotonic_ms();
  EXPECT_EQ(exchange_frame(ctx, f, 4, answer), -1);
  EXPECT_GE(clock.monotonic_ms() - start, 4000);
  EXPECT_LT(clock.monotonic_ms() - start, 4100);
  // A wait of 1 gives the answer the silence limit.
  const int64_t short_start = clock.monotonic_ms();
  EXPECT_EQ(exchange_frame(ctx, f, 1, answer), -1);
  EXPECT_GE(clock.monotonic_ms() - short_start, kPollLimitDefault);
  EXPECT_LT(clock.monotonic_ms() - short_start, kPollLimitDefault + 100);
}

// What the link holds before a request goes to the sink as whole items, and
// the link is empty afterwards.
TEST_F(Exchange, StaleInputIsPassedBeforeARequest) {
  std::vector<int> met;
  ctx.on_unasked_item = [&met](int result, const RxFrame& item) {
    met.push_back(result == kRxBinary ? item[2] : -result);
  };
  const Bytes block = answer_frame('c', {kCmdFile, kFileReadBlock, 'x', 0});
  unit_says(block + block + bytes_of("$PQDV,1*00\n") + Bytes{'c', 9});  // and a partial frame
  pass_stale_input(ctx);
  EXPECT_EQ(met, (std::vector<int>{kCmdFile, kCmdFile, -kRxDollarLine}));
  EXPECT_EQ(pipe.tool().available(), 0);
}

TEST_F(Exchange, PollLimitComesBackOnEveryPath) {
  rx.poll_limit = 1234;
  const auto wait_briefly = [this](bool leave_early) {
    ScopedPollLimit brief(rx, 5);
    EXPECT_EQ(rx.poll_limit, 5);
    if (leave_early) return rx_receive(rx, link, answer);
    return await_item(ctx, binary_answer('c'), 1, answer);
  };
  EXPECT_EQ(wait_briefly(true), kRxTimeout);
  EXPECT_EQ(rx.poll_limit, 1234);
  EXPECT_EQ(wait_briefly(false), kRxTimeout);
  EXPECT_EQ(rx.poll_limit, 1234);
  EXPECT_EQ(clock.monotonic_ms(), 2 * 5);
}

// describe_frame ------------------------------------------------------------

struct DescribeCase {
  const char* name;
  Bytes frame;
  int verbose;
  std::string text;
  int code;
};

RxFrame frame_of(const Bytes& b) {
  RxFrame f{};
  std::copy(b.begin(), b.end(), f.begin());
  return f;
}

TEST_F(Exchange, DescribeFrameTable) {
  Bytes text35 = {7};
  for (char c : std::string("Low battery")) text35.push_back(static_cast<uint8_t>(c));
  text35.resize(35, 0);
  Bytes long_data = {0xEE};
  long_data.resize(40, 0xAB);
  std::string long_hex = " c: ee ";
  while (long_hex.size() < 80) long_hex += "ab ";
  const std::vector<DescribeCase> cases = {
      {"dollar line", bytes_of("$PQDV,30,1\n"), 0, "$PQDV,30,1\n", 4},
      {"TSS1", bytes_of(":0123456789AB "), 0, ":0123456789AB ", 4},
      {"Q frame", {'Q', 2, 1, 2}, 0, "", 4},
      {"q frame", {'q', 1, 1}, 0, "", 4},
      {"ack quiet", {'a', 2, 0, 27}, 0, "", 0},
      {"ack verbose", {'a', 2, 0, 27}, 1, "27 - OK ", 4},
      {"refusal verbose", {'a', 2, 3, 27}, 1, "27 - NOT OK ", 4},
      {"welcome",
       [] {
         Bytes b = {'c', 20, 8};
         b.resize(22, 0);
         return b;
       }(),
       0, "MRU welcome message", 4},
      {"welcome of another length", {'c', 2, 8, 1}, 0, " c: 08 01 ", 4},
      {"abnormal", {'c', 2, 9, 1}, 0, "MRU Abnormal mode message", 4},
      {"event", {'c', 2, 9, 16 + 5}, 0, "MRU Event 5", 4},
      {"text answer", Bytes{'c', 35} + text35, 0, "Low battery", 4},
      {"identity", {'I', 3, 'D', 'u', 0}, 0, " I: 44 75 00 ", 4},
      {"hex dump stops at 80", Bytes{'c', 40} + long_data, 0, long_hex, 4},
  };
  for (const DescribeCase& c : cases) {
    SCOPED_TRACE(c.name);
    stack.options.verbose = c.verbose;
    EXPECT_EQ(describe_frame(ctx, frame_of(c.frame)), c.code);
    EXPECT_EQ(std::string(ctx.frame_text), c.text);
  }
}

TEST_F(Exchange, StatusMessageSetsStatusWordAndMode) {
  struct Case {
    uint32_t word;
    int mode;
  };
  for (const Case& c : std::vector<Case>{
           {0x00000001, 0}, {0x00000003, 1}, {0x00000104, 2}, {0x0000000F, 3}, {0x00001000, 3}}) {
    const Bytes b = {'c',
                     6,
                     9,
                     0,
                     uint8_t(c.word >> 24),
                     uint8_t(c.word >> 16),
                     uint8_t(c.word >> 8),
                     uint8_t(c.word)};
    EXPECT_EQ(describe_frame(ctx, frame_of(b)), kDescribeStatus);
    EXPECT_STREQ(ctx.frame_text, "MRU Status message");
    EXPECT_EQ(session.info.unit_status_word, c.word);
    EXPECT_EQ(session.info.unit_mode, c.mode)
        << std::hex << c.word;  // no mode bit keeps the last mode
  }
}

TEST_F(Exchange, DescribeReadsNoMoreThanGiven) {
  const uint8_t text[3] = {'$', 'A', 'B'};  // no terminator
  EXPECT_EQ(describe_frame(ctx, text, sizeof text), kDescribeMessage);
  EXPECT_STREQ(ctx.frame_text, "$AB");
  const uint8_t frame[2] = {'c', 200};  // a length beyond what is held
  EXPECT_EQ(describe_frame(ctx, frame, sizeof frame), kDescribeMessage);
  EXPECT_EQ(std::string(ctx.frame_text).substr(0, 10), " c: 00 00 ");
}

// The idle listener ----------------------------------------------------------

TEST_F(Exchange, IdleListenerHandsUnaskedFramesToTheHook) {
  std::vector<std::pair<std::string, int>> shown;
  ctx.on_unasked_frame = [&](const char* text, int code) { shown.emplace_back(text, code); };
  unit_says(answer_frame('c', {9, 0, 0, 0, 0, 4}));
  unit_says(bytes_of("$GPGGA,1*4B\r\n"));  // lines are not shown
  unit_says(answer_frame('c', {9, 16 + 2}));
  for (int i = 0; i < 100; ++i) rx_idle_poll(ctx);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0], std::make_pair(std::string("MRU Status message"), kDescribeStatus));
  EXPECT_EQ(shown[1], std::make_pair(std::string("MRU Event 2"), kDescribeMessage));
  EXPECT_EQ(session.info.unit_mode, 2);
}

TEST_F(Exchange, IdleListenerDropsAPartialItemAfterASecondOfSilence) {
  std::vector<std::string> shown;
  ctx.on_unasked_frame = [&](const char* text, int) { shown.emplace_back(text); };
  const Bytes frame = answer_frame('c', {9, 16 + 1});
  unit_says(Bytes(frame.begin(), frame.begin() + 2));
  for (int i = 0; i < 1100; ++i) rx_idle_poll(ctx);
  unit_says(Bytes(frame.begin() + 2, frame.end()));
  unit_says(frame);
  for (int i = 0; i < 100; ++i) rx_idle_poll(ctx);
  ASSERT_EQ(shown.size(), 1u) << "the tail of the first frame is not taken as a frame";
  EXPECT_EQ(shown[0], "MRU Event 1");

  // A frame split by a short pause still arrives whole.
  shown.clear();
  unit_says(Bytes(frame.begin(), frame.begin() + 2));
  for (int i = 0; i < 500; ++i) rx_idle_poll(ctx);
  unit_says(Bytes(frame.begin() + 2, frame.end()));
  for (int i = 0; i < 10; ++i) rx_idle_poll(ctx);
  EXPECT_EQ(shown.size(), 1u);
}

// A link end that can be waited on, as a device is (with no descriptor here:
// the test's idle wait hook stands in for the wait).
class WaitableEnd final : public LinkChannel {
 public:
  explicit WaitableEnd(MemoryEnd& end) : end_(end) {}
  int available() override { return end_.available(); }
  int pending() override { return end_.pending(); }
  int read_byte() override { return end_.read_byte(); }
  int write_byte(int byte) override { return end_.write_byte(byte); }
  int write(const uint8_t* data, int length) override { return end_.write(data, length); }
  void purge() override { end_.purge(); }
  void close() override {}
  void set_gather_mode(int) override {}
  int input_fds(int*, int) override { return 0; }

 private:
  MemoryEnd& end_;
};

// Where the link and the window can be waited on, the listener sleeps in
// long waits that bytes and keys end; its silence is counted in time, so a
// partial item is dropped after a second of it, not after a thousand waits.
TEST_F(Exchange, IdleListenerWaitsForInputAndCountsSilenceInTime) {
  WaitableEnd waitable(pipe.tool());
  link_attach(link, waitable);
  std::vector<int> waits;
  link.idle_wait_hook = [&](const int*, int, int ms) {
    waits.push_back(ms);
    clock.sleep_ms(ms);  // nothing came
  };
  std::vector<std::string> shown;
  ctx.on_unasked_frame = [&](const char* text, int) { shown.emplace_back(text); };
  const Bytes frame = answer_frame('c', {9, 16 + 1});
  const Bytes head(frame.begin(), frame.begin() + 2), tail(frame.begin() + 2, frame.end());
  constexpr int kWaitsInASecond = kIdleResetMs / kIdleWaitMaxMs;

  unit_says(head);
  for (int i = 0; i < 2 + kWaitsInASecond; ++i) rx_idle_poll(ctx);
  EXPECT_EQ(waits, std::vector<int>(kWaitsInASecond, kIdleWaitMaxMs));
  unit_says(tail);
  for (int i = 0; i < 10; ++i) rx_idle_poll(ctx);
  EXPECT_EQ(shown, std::vector<std::string>{"MRU Event 1"}) << "a second of silence keeps it";

  shown.clear();
  unit_says(head);
  for (int i = 0; i < 2 + kWaitsInASecond + 1; ++i) rx_idle_poll(ctx);
  unit_says(tail + frame);
  for (int i = 0; i < 20; ++i) rx_idle_poll(ctx);
  EXPECT_EQ(shown, std::vector<std::string>{"MRU Event 1"}) << "only the whole frame after more";
}

}  // namespace
}  // namespace vorn
