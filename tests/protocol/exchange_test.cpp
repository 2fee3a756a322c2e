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

// Bytes a failed frame gave back count as input that has come: an answer
// among them ends the first-byte wait at once, though the link is silent.
TEST_F(Exchange, GivenBackBytesEndTheFirstByteWait) {
  const Bytes answered = bytes_of("$A,1\r") + answer_frame('a', {0, 0x20});
  unit_says(Bytes{'c', 'm'} + answered + Bytes(110 - answered.size(), 'z'));
  ASSERT_EQ(rx_receive(rx, link, answer), kRxDollarLine);  // the stray "c" took every byte
  ASSERT_EQ(link_available(link), 0);
  const int64_t before = clock.monotonic_ms();
  CommandFrame f = command_frame({0x20, 0x84});
  EXPECT_EQ(exchange_frame(ctx, f, -3, answer), 0);
  EXPECT_EQ(clock.monotonic_ms(), before);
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

}  // namespace
}  // namespace vorn
