// The telegram decoders through the tool's receiver: the documented vectors
// as one table, the description of a channel, the results on channels of
// other formats, the kept status bits, the slot conversions, and the mends
// (short DAZOZA frames, 0xAA 0x51 only on BIN23, bounded NMEA fields,
// integer variables sent as reals, the TSS1-type decoder chosen by the
// channel's protocol).
#include <cmath>
#include <cstring>

#include "config/cfu_reader.h"
#include "protocol/exchange.h"
#include "telegram_fixture.h"

namespace vorn::testing {
namespace {

using namespace tg;

constexpr double kDeg = 3.14159265358979 / 180.0;

Bytes dazoza_frame(uint8_t kind, const Bytes& payload) {
  Bytes f = {kind, static_cast<uint8_t>(payload.size())};
  unsigned sum = 0;
  for (uint8_t b : payload) {
    f.push_back(b);
    sum += b;
  }
  f.push_back(static_cast<uint8_t>(sum));
  return f;
}

std::string with_checksum(const std::string& body) {
  std::string line = sentence_text(body.c_str());
  return line;
}

struct SlotValue {
  int slot;
  double value;
};

struct VectorCase {
  const char* what;
  int16_t protocol;
  int16_t token;
  std::vector<ChannelVar> vars;
  Bytes bytes;
  int result;
  std::vector<SlotValue> values;  // telegram_value_real, to 1e-5
  bool stim = false;
};
void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.what; }

const ChannelVar kRealVar{63, kTypeF32};
const ChannelVar kLongVar{70, kTypeI32};
const std::vector<ChannelVar> kTss1Vars = {{226, 3}, {204, 3}, {205, 3}, {63, 3}, {64, 3}};

Bytes xt9000(uint8_t status) { return {status, 0x90, 0x10, 0x27, 0, 0, 0, 0, 0, 0}; }
Bytes stim(Bytes body) {
  body.insert(body.begin(), 0x90);
  body.resize(11, 0);
  body.push_back(crc8(body.data(), 11));
  return body;
}

const VectorCase kVectors[] = {
    {"DAZOZA q",
     0,
     42,
     {kRealVar, kLongVar},
     dazoza_frame('q', {42, 0x3F, 0x80, 0, 0, 0x12, 0x34, 0x56, 0x78}),
     kGood,
     {{0, 1.0}, {1, 0x12345678}}},
    {"DAZOZA Q",
     0,
     42,
     {kRealVar, kLongVar},
     dazoza_frame('Q', {42, 0x3F, 0x80, 0, 0, 0x12, 0x34, 0x56, 0x78}),
     kReduced,
     {{0, 1.0}, {1, 0x12345678}}},
    {"DAZOZA id 43",
     0,
     42,
     {kRealVar, kLongVar},
     dazoza_frame('q', {43, 0x3F, 0x80, 0, 0, 0x12, 0x34, 0x56, 0x78}),
     kOtherId,
     {}},
    {"NMEAP 10",
     1,
     5,
     {kRealVar, kLongVar},
     bytes_of(with_checksum("$PQDV,10,5,1.5,2")),
     kGood,
     {{0, 1.5}, {1, 2}}},
    {"NMEAP 12",
     1,
     5,
     {kRealVar, kLongVar},
     bytes_of(with_checksum("$PQDV,12,5,1.5,2")),
     kReduced,
     {{0, 1.5}, {1, 2}}},
    {"NMEAP wrong checksum",
     1,
     5,
     {kRealVar, kLongVar},
     bytes_of("$PQDV,10,5,1.5,2*00\r\n"),
     kBadSentence,
     {}},
    {"TSS1 U",
     3,
     0,
     kTss1Vars,
     bytes_of(":FF0010 -0012U-0100  0200\r"),
     kGood,
     {{0, -0.12}, {1, -0.03835}, {2, 0.01}, {3, -0.0174533}, {4, 0.0349066}}},
    {"TSS1 u",
     3,
     0,
     kTss1Vars,
     bytes_of(":FF0010 -0012u-0100  0200\r"),
     kReduced,
     {{0, -0.12}, {3, -0.0174533}}},
    {"XT9000 0x90",
     4,
     0,
     {{226, 3}, {63, 3}, {64, 3}, {65, 3}},
     xt9000(0x90),
     kGood,
     {{1, 100 * kDeg}}},
    {"XT9000 0x91",
     4,
     0,
     {{226, 3}, {63, 3}, {64, 3}, {65, 3}},
     xt9000(0x91),
     kReduced,
     {{1, 100 * kDeg}}},
    {"ATLAS 0xFFFF",
     5,
     0,
     {{63, 3}, {64, 3}, {226, 3}},
     {0x10, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10},
     kGood,
     {{0, 65535 * 9.58738e-05 - 6.2831855}, {1, 0}}},
    {"STIM one degree",
     24,
     0,
     {{34, 3}, {35, 3}, {36, 3}},
     stim({0x00, 0x40, 0x00}),
     kGood,
     {{0, kDeg}, {1, 0}},
     true},
};

class Vectors : public TelegramBench, public ::testing::WithParamInterface<VectorCase> {};

TEST_P(Vectors, DecodeAsDocumented) {
  const VectorCase& c = GetParam();
  ChannelConfig ch;
  ch.protocol = c.protocol;
  ch.token = c.token;
  ch.var_count = static_cast<int16_t>(c.vars.size());
  std::copy(c.vars.begin(), c.vars.end(), ch.vars.begin());
  use(ch);
  EXPECT_EQ(decode(c.bytes, c.stim), c.result);
  for (const SlotValue& v : c.values) EXPECT_NEAR(real(v.slot), v.value, 1e-5) << v.slot;
}
INSTANTIATE_TEST_SUITE_P(Telegrams, Vectors, ::testing::ValuesIn(kVectors));

// An DAZOZA variable of type 6 takes no bytes and its slot keeps its value.
TEST_F(TelegramBench, DazozaTypeSixTakesNoBytes) {
  use(0, 42, {{63, 6}, {64, 3}});
  slots.put(0, 0xCAFEF00Du);
  EXPECT_EQ(decode(dazoza_frame('q', {42, 0x40, 0x00, 0, 0})), kGood);
  EXPECT_EQ(slots.word(0), 0xCAFEF00Du);
  EXPECT_EQ(real(1), 2.0);
  EXPECT_EQ(real(0), 0.0);
}

// Mend: a frame with fewer value bytes than the channel's variables take is
// refused whole; nothing past its length is read and no slot changes.
TEST_F(TelegramBench, ShortDazozaFrameIsRefused) {
  use(0, 42, {{63, 3}, {64, 3}, {65, 7}});
  slots.put(1, 7.0f);
  // Two values of four bytes and an eight-byte value: 16 bytes are due, 8 came.
  const Bytes frame = dazoza_frame('q', {42, 0x3F, 0x80, 0, 0, 0x40, 0, 0, 0});
  EXPECT_EQ(decode(frame), kOtherId);
  EXPECT_EQ(slots.get<float>(1), 7.0f);
  EXPECT_EQ(slots.get<float>(0), 0.0f);
  // The same item with stale bytes behind its end in the buffer.
  const std::vector<Received> items = receive_all(frame);
  ASSERT_EQ(items.size(), 1u);
  RxFrame stale = items[0].frame;
  std::memset(stale.data() + 11, 0x41, 40);
  EXPECT_EQ(telegram_decode(desc, slots, kRxBinary, stale, env), kOtherId);
  EXPECT_EQ(slots.get<float>(1), 7.0f);
  // One byte more than due is fine.
  use(0, 42, {{63, 3}});
  EXPECT_EQ(decode(dazoza_frame('q', {42, 0x3F, 0x80, 0, 0, 9})), kGood);
}

// Mend: a 0xAA 0x51 frame is good data only on a BIN23 channel.
TEST_F(TelegramBench, Bin23FrameOnlyOnBin23Channels) {
  Bytes frame = {0xAA, 0x51};
  frame.resize(44, 0x01);
  for (int16_t protocol : {int16_t{0}, kProtocolBin25, kProtocolBin26, kProtocolPfree}) {
    SCOPED_TRACE(protocol);
    use(protocol, 42, {{226, 3}});
    slots = ValueSlots{};
    EXPECT_NE(decode(frame), kGood);
    EXPECT_EQ(slots.word(0), 0u);
  }
  use(0, 42, {{226, 3}});
  EXPECT_EQ(decode(frame), kNotBin23);
  use(kProtocolBin23, 0, {{226, 3}});
  EXPECT_EQ(decode(frame), kGood);
  EXPECT_FLOAT_EQ(slots.get<float>(0), 0x0101 / 100.0f);
}

// Mend: NMEA fields are read in place within their bounds: an overlong,
// empty, non-numeric or non-finite field fails the sentence, and a line
// without its terminating zero is read no further than the frame.
TEST_F(TelegramBench, NmeaFieldsAreBounded) {
  use(1, 5, {{63, 3}, {70, 2}});
  const char* refused[] = {
      "$PQDV,10,5,1.5,",   "$PQDV,10,5,1.5,,", "$PQDV,10,5,1.5,2x", "$PQDV,10,5,nan,2",
      "$PQDV,10,5,1e39,2", "$PQDV,10,5,1.5",   "$PQDV,9,5,1.5,2",   "$PQDV,14,5,1.5,2",
      "$PQDV,10,6,1.5,2",  "$PQDX,10,5,1.5,2", "$PQDV,10,5,0x10,2",
  };
  for (const char* body : refused) {
    SCOPED_TRACE(body);
    EXPECT_EQ(decode(bytes_of(with_checksum(body))), kBadSentence);
    EXPECT_EQ(std::memcmp(last_answer, body, std::strlen(body)), 0);  // copied for describe
  }
  // A field of 400 digits fits the receiver's line but no number.
  EXPECT_EQ(decode(bytes_of(with_checksum("$PQDV,10,5," + std::string(400, '7') + ",2"))),
            kBadSentence);
  // Blanks around a field and a "+" sign are taken; no checksum passes.
  EXPECT_EQ(decode(bytes_of("$PQDV,10,5, +1.25 ,-3\r\n")), kGood);
  EXPECT_EQ(real(0), 1.25);
  EXPECT_EQ(telegram_value_integer(desc, slots, 1), -3);
  // A checksum digit missing, or the fields running into the checksum.
  EXPECT_EQ(decode(bytes_of("$PQDV,10,5,1.5,2*3\r\n")), kBadSentence);
  use(1, 5, {{63, 3}, {70, 2}, {64, 3}});
  EXPECT_EQ(decode(bytes_of(with_checksum("$PQDV,10,5,1.5,2"))), kBadSentence);
  // An item without a zero anywhere is read within the frame.
  RxFrame unterminated;
  unterminated.fill('7');
  std::memcpy(unterminated.data(), "$PQDV,10,5,1.5,", 15);
  EXPECT_EQ(telegram_decode(desc, slots, kRxDollarLine, unterminated, env), kBadSentence);
}

// Mend: a variable the unit counts in integers, sent as a real, is shown as
// that number, not as the real's bits; integer types keep their value.
TEST_F(TelegramBench, IntegerVariableSentAsReal) {
  use(0, 42, {{70, kTypeF32}, {173, kTypeI32}, {72, kTypeF64}});
  EXPECT_EQ(decode(dazoza_frame('q', {42, 0x44, 0x9A, 0x40, 0x00, 0xFF, 0xFF, 0xFF, 0xFE, 0xC0,
                                      0x5E, 0xDD, 0x2F, 0x1A, 0x9F, 0xBE, 0x77})),
            kGood);
  EXPECT_EQ(telegram_value_integer(desc, slots, 0), 1234);  // 1234.0f, bits 0x449A4000
  EXPECT_EQ(telegram_value_integer(desc, slots, 1), -2);
  EXPECT_EQ(telegram_value_integer(desc, slots, 2), -123);  // -123.456 as a double
}

TEST_F(TelegramBench, ValueRealByTypeAndScaleRow) {
  // Variable 31 (a temperature) has scale row 3: 1e6, 100 and 1 by width;
  // variable 63 row 6: 1.
  use(0, 42,
      {{31, kTypeI32},
       {31, kTypeI16},
       {31, kTypeI8},
       {31, kTypeU16},
       {31, kTypeU8},
       {63, kTypeI16},
       {63, 6},
       {63, 8}});
  slots.put(0, int32_t{-25500000});
  slots.put(1, int16_t{2550});
  slots.put(2, int8_t{-25});
  slots.put(3, uint16_t{65000});
  slots.put(4, uint8_t{200});
  slots.put(5, int16_t{-7});
  slots.put(6, 1.0f);
  slots.put(7, 1.0f);
  EXPECT_DOUBLE_EQ(real(0), -25.5);
  EXPECT_DOUBLE_EQ(real(1), 25.5);
  EXPECT_DOUBLE_EQ(real(2), -25);
  EXPECT_DOUBLE_EQ(real(3), 650);
  EXPECT_DOUBLE_EQ(real(4), 200);
  EXPECT_DOUBLE_EQ(real(5), -7);
  EXPECT_EQ(real(6), 0.0);
  EXPECT_EQ(real(7), 0.0);
  EXPECT_EQ(real(32), 0.0);
  EXPECT_EQ(telegram_value_integer(desc, slots, 6), 0);
}

// Mend: SOUND and TSS1 fill their slots in the configuration's order, and a
// TSS1-type text goes to the decoder of the channel's format, so a "?"
// status reaches the TSS1 rule.
TEST_F(TelegramBench, Tss1TypeTextGoesToTheChannelsDecoder) {
  ChannelConfig ch;
  config_parse_channel(ch, "COM3 38400 8e1 TSS1 10 0", cfg::kNumberingCurrent);
  use(ch);
  EXPECT_EQ(desc.vars[0].number, 226);  // heave first, as the reader lists them
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012?-0100  0200\r")), kReduced);
  EXPECT_EQ(kind, kRxTss1Good);
  EXPECT_EQ(desc.status & kStatusReduced, kStatusReduced);
  EXPECT_NEAR(real(0), -0.12, 1e-6);
  EXPECT_NEAR(real(3), -0.0174533, 1e-6);
  config_parse_channel(ch, "COM3 38400 8e1 SOUND 10 0", cfg::kNumberingCurrent);
  use(ch);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012 -0100  0200\r")), kGood);
  EXPECT_NEAR(real(0), -0.12, 1e-6);
  EXPECT_NEAR(real(1), -0.03835, 1e-6);
  EXPECT_NEAR(real(4), 0.0349066, 1e-6);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012U-0100  0200\r")), kReduced);  // kind 3 on SOUND
  EXPECT_EQ(kind, kRxTss1Other);
  // On a channel of another format: kind 2 as SOUND, kind 3 as TSS1, copied.
  use(0, 42, {{63, 3}});
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012 -0100  0200\r")), kNotSound);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012U-0100  0200\r")), kNotTss1);
  EXPECT_EQ(std::memcmp(last_answer, ":FF0010", 7), 0);
}

TEST_F(TelegramBench, Tss1FieldsMustParse) {
  use(kProtocolTss1, 0, {{226, 3}, {204, 3}, {205, 3}, {63, 3}, {64, 3}});
  for (const char* text :
       {":FG0010 -0012U-0100  0200\r", ":FF00-0 -0012U-0100  0200\r", ":FF0010 -00x2U-0100  0200\r",
        ":FF0010 -0012U-0100   nan\r", ":FF0010      U-0100  0200\r"}) {
    SCOPED_TRACE(text);
    // The receiver gives such a text back instead of delivering it; whole
    // as it is, the decoder refuses it too.
    EXPECT_TRUE(receive_all(bytes_of(text), false).empty());
    RxFrame frame{};
    std::copy_n(text, 26, frame.begin());
    EXPECT_EQ(telegram_decode(desc, slots, kRxTss1Other, frame, env), kNotTss1);
  }
}

// The TSS1 and ATLAS status kept in the description: reduced and aiding
// bits replaced at each telegram, status_changed when the word changed.
TEST_F(TelegramBench, AidedStatusBits) {
  use(kProtocolTss1, 0, {{226, 3}});
  desc.status = 0x1;  // other bits stay
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012G-0100  0200\r")), kGood);
  EXPECT_EQ(desc.status, 0x1 | kStatusAidedG);
  EXPECT_EQ(desc.status_changed, 1);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012G-0100  0200\r")), kGood);
  EXPECT_EQ(desc.status_changed, 0);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012h-0100  0200\r")), kReduced);
  EXPECT_EQ(desc.status, 0x1 | kStatusAidedH | kStatusReduced);
  EXPECT_EQ(decode(bytes_of(":FF0010 -0012F-0100  0200\r")), kGood);
  EXPECT_EQ(desc.status, 0x1 | kStatusAidedF);

  use(kProtocolAtlas, 0, {{63, 3}, {64, 3}, {226, 3}});
  EXPECT_EQ(decode({0x10, 0, 0, 0, 0, 0, 0, 0x05, 0x10}), kReduced);  // 4 | bit 0
  EXPECT_EQ(desc.status, kStatusAidedH | kStatusReduced);
  EXPECT_EQ(decode({0x10, 0, 0, 0, 0, 0, 0, 0x06, 0x10}), kGood);
  EXPECT_EQ(desc.status, kStatusAidedF);
  EXPECT_EQ(desc.status_changed, 1);
}

// Attitude frames on a channel of another format fill the slots but say
// so; PFREE and BIN23 frames leave them alone.
TEST_F(TelegramBench, FixedFramesOnOtherChannels) {
  use(0, 42, {{63, 3}, {64, 3}, {65, 3}, {66, 3}});
  EXPECT_EQ(decode(xt9000(0x90)), kNotXt9000);
  EXPECT_NEAR(real(1), 100 * kDeg, 1e-5);
  EXPECT_EQ(decode({0x10, 0x40, 0, 0, 0, 0x03, 0xE8, 0, 0x10}), kNotAtlas);
  EXPECT_NEAR(real(2), 1.0, 1e-6);
  slots = ValueSlots{};
  Bytes pfree = {0xAA, 0x52, 0, 0, 0, 1, 0, 0, 0, 100, 0, 0, 0};
  EXPECT_EQ(decode(pfree), kNotPfree);
  EXPECT_EQ(slots.word(0), 0u);
}

TEST_F(TelegramBench, PfreeTimeCountsFromTheStart) {
  use(kProtocolPfree, 0, {{236, 3}, {237, 7}});
  env.start_time = 1000;
  // 1200 s and 0.25 s (2500 / 10000), heave -1.5 m.
  const Bytes frame = {0xAA, 0x52, 0, 0, 0x04, 0xB0, 0x09, 0xC4, 0xFF, 0x6A, 0, 0, 0};
  EXPECT_EQ(decode(frame), kGood);
  EXPECT_NEAR(real(0), -1.5, 1e-6);
  EXPECT_DOUBLE_EQ(real(1), 1200 - 1000 + 128 + 0.25);
}

// A channel whose format has no decoder waits for data; the unit's own
// frames are still told apart and copied for the describer.
TEST_F(TelegramBench, FormatsWithoutDecoder) {
  for (int16_t protocol :
       {kProtocolBin25, kProtocolBin26, kProtocolRdid, kProtocolNmean, int16_t{12}, int16_t{-1}}) {
    SCOPED_TRACE(protocol);
    use(protocol, 42, {{63, 3}});
    EXPECT_EQ(decode(dazoza_frame('q', {42, 0x3F, 0x80, 0, 0})), kNoDecoder);
    EXPECT_EQ(decode(bytes_of("$PRDID,1.0,2.0,3.0\r")), kNoDecoder);
    EXPECT_EQ(decode(dazoza_frame('c', {9, 0, 0, 0, 0, 1})), kOtherFrame);
    EXPECT_EQ(last_answer[0], 'c');
    EXPECT_TRUE(telegram_item_copied(kOtherFrame));
    EXPECT_FALSE(telegram_item_copied(kNoDecoder));
  }
  use(0, 42, {{63, 3}});
  EXPECT_EQ(decode(dazoza_frame('c', {9, 0, 0, 0, 0, 1})), kOtherFrame);
}

TEST_F(TelegramBench, DescriptionOfAChannel) {
  struct Case {
    int16_t protocol, token;
    int16_t id;
    const char* label;
  };
  const Case cases[] = {
      {0, 42, 42, "                 "},      {1, 5, 105, "Format: NMEAP    "},
      {2, 0, 202, "Format: SOUNDER  "},      {3, 0, 203, "Format: TSS1  "},
      {4, 0, 204, "Format: Toldek XT 9000"}, {5, 0, 205, "Format: ATLAS"},
      {6, 0, 206, "Format: BIN23"},          {7, 0, 207, "Format: BIN25"},
      {8, 0, 208, "Format: BIN26"},          {9, 0, 209, "Format: PFREE"},
      {10, 0, 210, "Format: RDID"},          {11, 9, 211, "Format: NMEAN"},
      {12, 0, 0, "                 "},       {24, 0, 0, "Format: STIM_90  "},
      {-1, 42, 42, "                 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.protocol);
    use(c.protocol, c.token, {{63, 3}});
    EXPECT_EQ(desc.id, c.id);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(desc.stim_format, c.protocol == kProtocolStim);
  }
  ChannelConfig ch;
  ch.protocol = 0;
  ch.var_count = 30;
  ch.interval = 10;
  for (int i = 0; i < 32; ++i) ch.vars[i] = {static_cast<int16_t>(i + 1), 2};
  use(ch);
  EXPECT_EQ(desc.count, 30);
  EXPECT_EQ(desc.shown, 24);
  EXPECT_EQ(desc.interval, 10);
  EXPECT_EQ(desc.vars[29].number, 30);
  EXPECT_EQ(desc.vars[30].number, 0);  // cleared beyond the count
  EXPECT_EQ(desc.vars[30].type, 0);
  desc.status = 5;
  EXPECT_EQ(telegram_spec_from_channel(config, 24, desc), "                 ");
  EXPECT_EQ(desc.protocol, cfg::kProtocolOff);
  EXPECT_EQ(desc.status, 0u);
}

}  // namespace
}  // namespace vorn::testing
