// Every telegram format round-tripped: the shared encoder makes the bytes of
// a channel (read from its configuration line where one can say it) and a
// sample, the tool's receiver cuts them out of the byte stream, the
// dispatcher decodes them, and the shown values come back to within the
// format's resolution; reduced accuracy comes back as result 1. Then the
// receive step against a unit on an in-memory link: the poll request, the
// answer decoded, the time-out.
#include <cmath>

#include "config/cfu_reader.h"
#include "lib/session_stack.h"
#include "link/memory_link.h"
#include "telegram_fixture.h"

namespace vorn::testing {
namespace {

using namespace tg;

struct RoundTripCase {
  const char* what;
  const char* line;  // a .cfu channel line, or null for the hand-made channel
  std::vector<double> values;
  double tolerance;
  bool reduced_shown;  // the format can mark reduced accuracy
  bool stim = false;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.what; }

// A DAZOZA channel with every value type the cfu cannot write.
ChannelConfig all_types_channel() {
  ChannelConfig ch;
  ch.protocol = 0;
  ch.token = 77;
  const ChannelVar vars[] = {{63, kTypeF32}, {31, kTypeI32}, {31, kTypeI16},  {31, kTypeI8},
                             {31, kTypeU8},  {31, kTypeU16}, {190, kTypeF64}, {173, kTypeI32},
                             {70, 6},        {64, kTypeF32}};
  ch.var_count = std::size(vars);
  std::copy(std::begin(vars), std::end(vars), ch.vars.begin());
  return ch;
}

const RoundTripCase kCases[] = {
    {"DAZOZA all types",
     nullptr,
     {0.1234, 25.123456, 25.12, -25, 200, 650.5, 1.7e9 + 0.123456, 0x7FFFFFFE, 0, -0.5},
     1e-6,
     true},
    {"P23",
     "COM1 115200 8n1 P23 10 0",
     {0.01, -0.02, 0.03, 1e-4, -2e-4, 3e-4, 1234, 1718000000, 999999, 0x1001},
     1e-6,
     true},
    {"NMEAP",
     "COM2 9600 8n1 NMEAP 100 5 63 64 70L 190D",
     {0.0523, -0.0312, 123456, 1718000000.25},
     1e-6,
     true},
    {"SOUND", "COM3 38400 8e1 SOUND 10 1", {-0.42, -1.15, 9.81, 0.0523, -0.0312}, 0.02, true},
    {"TSS1", "COM3 38400 8e1 TSS1 10 0", {0.37, 0.5, 9.79, -0.0872, 0.1047}, 0.02, true},
    {"XT9000", "COM4 38400 8n1 XT9000 20 0", {-0.42, 0.0523, -0.0312, 4.5}, 1e-4, true},
    {"ATLAS", "COM5 38400 8n1 ATLAS 20 0", {-0.0523, 0.0312, 1.234}, 1e-4, true},
    {"BIN23",
     "COM6 115200 8n1 BIN23 10 0",
     {0.42, 1.5, -2.25, 0.01, 0.0523, -0.0312, 3.0, 0.01, -0.02, 0.005},
     1e-4,
     false},
    {"PFREE", "UDP1 3000 127.0.0.1 PFREE 10 0", {-1.23, 42.5}, 1e-4, false},
    {"STIM", "COM1 115200 8n1 P24 5 0", {0.01, -0.2, 1.5}, 1e-6, true, true},
};

class RoundTrip : public TelegramBench, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(RoundTrip, ValuesComeBack) {
  const RoundTripCase& c = GetParam();
  ChannelConfig ch = all_types_channel();
  if (c.line) config_parse_channel(ch, c.line, cfg::kNumberingCurrent);
  ASSERT_EQ(ch.var_count, static_cast<int>(c.values.size()));
  use(ch);
  TelegramSample sample;
  std::copy(c.values.begin(), c.values.end(), sample.value.begin());
  sample.start_time = env.start_time = 1718000000;
  EXPECT_EQ(round_trip(sample, c.stim), kGood);
  for (int i = 0; i < desc.count; ++i) {
    const double expected = desc.vars[i].type == 6 ? 0.0 : c.values[i];
    EXPECT_NEAR(real(i), expected, c.tolerance * std::max(1.0, std::fabs(expected))) << i;
  }
  sample.reduced = true;
  EXPECT_EQ(round_trip(sample, c.stim), c.reduced_shown ? kReduced : kGood);
}
INSTANTIATE_TEST_SUITE_P(Telegrams, RoundTrip, ::testing::ValuesIn(kCases));

// BIN23 keeps the fields no variable names in the slots after the ten.
TEST_F(TelegramBench, Bin23FieldsBeyondTheVariables) {
  use(kProtocolBin23, 0, {{226, 3}});
  TelegramSample s;
  s.value[kBin23SecondsSlot] = 1718000000;
  s.value[kBin23FractionSlot] = -300000;
  s.value[kBin23LatitudeSlot] = 1.0;
  s.value[kBin23LongitudeSlot] = -0.25;
  s.value[kBin23HeightSlot] = 12.34;
  EXPECT_EQ(round_trip(s), kGood);
  EXPECT_EQ(slots.get<int32_t>(kBin23SecondsSlot), 1718000000);
  EXPECT_EQ(slots.get<int32_t>(kBin23FractionSlot), -300000);
  EXPECT_NEAR(slots.get<float>(kBin23LatitudeSlot), 1.0, 1e-6);
  EXPECT_NEAR(slots.get<float>(kBin23LongitudeSlot), -0.25, 1e-6);
  EXPECT_NEAR(slots.get<float>(kBin23HeightSlot), 12.34, 1e-4);
}

// The encoder holds every field to its width: extreme and non-finite values
// still make a telegram the decoder takes.
TEST_F(TelegramBench, ExtremeValuesStayInTheirFields) {
  const double extremes[] = {1e300, -1e300, NAN, INFINITY, 0};
  for (const char* line :
       {"COM1 9600 8n1 DAZOZA 10 42 63 64W 65L 66D", "COM1 9600 8n1 NMEAP 10 42 63 64W 65L 66D",
        "COM1 9600 8n1 TSS1 10 0", "COM1 9600 8n1 SOUND 10 0", "COM1 9600 8n1 XT9000 10 0",
        "COM1 9600 8n1 ATLAS 10 0", "COM1 9600 8n1 BIN23 10 0", "COM1 9600 8n1 PFREE 10 0",
        "COM1 9600 8n1 P24 10 0"}) {
    SCOPED_TRACE(line);
    ChannelConfig ch;
    config_parse_channel(ch, line, cfg::kNumberingCurrent);
    use(ch);
    for (double v : extremes) {
      TelegramSample s;
      s.value.fill(v);
      const int r = round_trip(s, ch.protocol == kProtocolStim);
      EXPECT_TRUE(r == kGood || r == kReduced) << v;
      for (int i = 0; i < desc.count; ++i) EXPECT_TRUE(std::isfinite(real(i))) << v;
    }
  }
}

TEST_F(TelegramBench, TelegramsThatDoNotFitAreNotMade) {
  ChannelConfig ch;
  ch.protocol = 0;
  ch.var_count = 32;
  for (ChannelVar& v : ch.vars) v = {65, kTypeF64};  // 256 bytes of values
  EXPECT_TRUE(encode_telegram(catalogue, ch, {}).empty());
  ch.var_count = 31;  // 248 bytes and the id: the largest frame
  EXPECT_EQ(encode_telegram(catalogue, ch, {}).size(), 2u + 249u + 1u);
  ch.protocol = 1;
  ch.var_count = 32;
  TelegramSample s;
  s.value.fill(-123456789.123);
  EXPECT_TRUE(encode_telegram(catalogue, ch, s).empty());  // over 449 characters
  ch.protocol = kProtocolBin25;
  EXPECT_TRUE(encode_telegram(catalogue, ch, {}).empty());
}

// telegram_receive against a unit on an in-memory link: with the poll flag
// it asks with "C", 2, 1, slot and the sum, and decodes the answer.
TEST_F(TelegramBench, ReceivePollsAndDecodes) {
  VirtualClock clock;
  SessionStack stack(clock);
  MemoryPipe pipe;
  link_attach(*stack.session.link, pipe.tool());
  ChannelConfig ch;
  config_parse_channel(ch, "UDP2 3001 127.0.0.1 DAZOZA 0 42 63 64", cfg::kNumberingCurrent);
  use(ch);
  TelegramSample sample;
  sample.value[0] = 0.25;
  sample.value[1] = -0.5;
  Bytes request;
  pipe.unit().on_receive = [&](MemoryEnd& end) {
    for (int b; (b = end.read_byte()) >= 0;) request.push_back(static_cast<uint8_t>(b));
    const Bytes telegram = encode_telegram(catalogue, channel(), sample);
    end.write(telegram.data(), static_cast<int>(telegram.size()));
  };
  ProtocolContext& ctx = *stack.session.proto;
  const int poll_word = 100;  // the view's: protocol + 100
  EXPECT_EQ(telegram_receive(ctx, desc, slots, poll_word, 10, 0), kGood);
  EXPECT_EQ(request, (Bytes{'C', 2, 1, 10, 11}));
  EXPECT_EQ(real(0), 0.25);
  EXPECT_EQ(real(1), -0.5);
  // Without the poll flag nothing is sent, and silence is a time-out.
  pipe.unit().on_receive = nullptr;
  stack.session.rx.poll_limit = 5;
  EXPECT_EQ(telegram_receive(ctx, desc, slots, 0, 10, 0), kTimeout);
  // A status message met instead of a telegram is copied for the describer.
  const Bytes status = {'c', 6, 9, 0, 0, 0, 0, 1, 10};
  pipe.unit().write(status.data(), static_cast<int>(status.size()));
  EXPECT_EQ(telegram_receive(ctx, desc, slots, 0, 10, 0), kOtherFrame);
  EXPECT_EQ(describe_frame(ctx, ctx.last_answer, sizeof ctx.last_answer), kDescribeStatus);
}

}  // namespace
}  // namespace vorn::testing
