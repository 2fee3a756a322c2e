// The frame receiver: every framing as a table of byte items, each fed whole,
// split at every byte offset across two link reads, and with garbage between
// items; the edge cases of the state machine; CRC-8; rx_receive's limits on
// the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "link/memory_link.h"
#include "protocol/receiver.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes filled(size_t n, uint8_t start) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(start + i);
  return b;
}
Bytes with_crc(Bytes b) {
  b.push_back(crc8(b.data(), b.size()));
  return b;
}

struct Completed {
  int result;
  Bytes frame;  // the leading bytes of the RxFrame that the result defines
};

// How many bytes of the RxFrame a result defines.
size_t frame_size(int result, const RxFrame& f) {
  switch (result) {
    case kRxBinary:
      return 2u + f[1];
    case kRxDollarLine:
    case kRxMLine:
      return std::string(reinterpret_cast<const char*>(f.data())).size() + 1;
    case kRxTss1Good:
    case kRxTss1Other:
      return 27;
    case kRxAttitude:
      return 11;
    case kRxDleFrame:
      return 9;
    case kRxAaLong:
      return 44;
    case kRxAaShort:
      return 13;
    case kRxStimFrame:
      return 12;
    default:
      return 0;
  }
}

void collect(int result, const RxFrame& f, std::vector<Completed>& out) {
  if (result < 0) return;
  out.push_back({result, Bytes(f.begin(), f.begin() + frame_size(result, f))});
}

// Feeds bytes straight into the receiver (the link is not read), as every
// caller that feeds bytes does.
std::vector<Completed> feed(RxState& rx, UnitLink& link, const Bytes& bytes) {
  std::vector<Completed> out;
  RxFrame f{};
  for (uint8_t b : bytes) rx_feed(rx, link, b, f, [&](int r) { collect(r, f, out); });
  return out;
}

struct Counters {
  int header = 0, length = 0, check = 0, chars = 0;
  bool operator==(const Counters&) const = default;
};
Counters counters(const RxState& rx) {
  return {rx.header_errors, rx.length_errors, rx.check_errors, rx.char_errors};
}

struct Item {
  const char* name;
  Bytes bytes;
  int stim_input;
  int result;   // -1: the item completes nothing
  Bytes frame;  // what the RxFrame holds then
  Counters errors;
};

std::string line_of(size_t characters, char end) {
  std::string s(characters, 'A');
  s.front() = '$';
  if (end) s += end;
  return s;
}

const Bytes kAttitudeTail = filled(8, 0x41);
const Bytes kStimBody = filled(10, 0x20);

std::vector<Item> items() {
  const std::string tss1_good = ":FF0010 -0012 -0100  0200\r";
  const std::string tss1_query = ":FF0010 -0012?-0100  0200\r";
  const std::string tss1_other = ":FF0010 -0012F-0100 +0200\r";
  std::vector<Item> list = {
      {"binary frame", {0x63, 0x02, 0x10, 0x20, 0x30}, 0, 0, {0x63, 0x02, 0x10, 0x20}, {}},
      // A failed frame gives back what followed its start: here bytes that
      // start nothing, a zero that starts an attitude frame the next byte
      // breaks, a length byte that starts nothing. Bytes read again count no
      // error of their own: the frame's counted them.
      {"binary bad sum", {0x63, 0x02, 0x41, 0x42, 0x44}, 0, -1, {}, {0, 0, 1, 0}},
      {"length 0", {0x63, 0x00, 0x41}, 0, -1, {}, {0, 1, 0, 0}},
      {"length 0xFA", {0x63, 0xFA}, 0, -1, {}, {0, 1, 0, 0}},
      {"length 249",
       Bytes{'d', 249} + Bytes(249, 1) + Bytes{249},
       0,
       0,
       Bytes{'d', 249} + Bytes(249, 1),
       {}},
      {"dollar line CR", bytes_of("$GPGGA,1*7F\r"), 0, 1, bytes_of("$GPGGA,1*7F\n") + Bytes{0}, {}},
      {"dollar line LF", bytes_of("$PQDV,1\n"), 0, 1, bytes_of("$PQDV,1\n") + Bytes{0}, {}},
      {"M line", bytes_of("Monitor\r"), 0, 12, bytes_of("Monitor\n") + Bytes{0}, {}},
      {"line of 449 and CR",
       bytes_of(line_of(449, '\r')),
       0,
       1,
       bytes_of(line_of(449, '\n')) + Bytes{0},
       {}},
      {"line of 450 dropped", bytes_of(line_of(450, 0)), 0, -1, {}, {1, 0, 0, 0}},
      {"TSS1 blank status", bytes_of(tss1_good), 0, 2, bytes_of(tss1_good) + Bytes{0}, {}},
      {"TSS1 query status", bytes_of(tss1_query), 0, 2, bytes_of(tss1_query) + Bytes{0}, {}},
      {"TSS1 other status", bytes_of(tss1_other), 0, 3, bytes_of(tss1_other) + Bytes{0}, {}},
      {"attitude after zeros",
       Bytes{0, 0, 0, 0x90} + kAttitudeTail,
       0,
       4,
       Bytes{0, 0x90} + kAttitudeTail + Bytes{0},
       {}},
      {"attitude 0x91",
       Bytes{0x91, 0x90} + kAttitudeTail,
       0,
       4,
       Bytes{0x91, 0x90} + kAttitudeTail + Bytes{0},
       {}},
      {"attitude 0x90",
       Bytes{0x90, 0x90} + kAttitudeTail,
       0,
       4,
       Bytes{0x90, 0x90} + kAttitudeTail + Bytes{0},
       {}},
      {"attitude broken", Bytes{0x91, 0x41}, 0, -1, {}, {}},
      {"0x10 frame",
       Bytes{0x10} + filled(7, 0x30) + Bytes{0x10},
       0,
       5,
       Bytes{0x10} + filled(7, 0x30) + Bytes{0x10},
       {}},
      {"0x10 frame bad end", Bytes{0x10} + filled(7, 0x30) + Bytes{0x11}, 0, -1, {}, {}},
      {"0xAA 0x51", Bytes{0xAA, 0x51} + filled(42, 1), 0, 6, Bytes{0xAA, 0x51} + filled(42, 1), {}},
      {"0xAA 0x52", Bytes{0xAA, 0x52} + filled(11, 1), 0, 9, Bytes{0xAA, 0x52} + filled(11, 1), {}},
      {"0xAA other", Bytes{0xAA, 0x53}, 0, -1, {}, {}},
      {"CRC frame",
       with_crc(Bytes{0x90} + kStimBody),
       1,
       24,
       with_crc(Bytes{0x90} + kStimBody),
       {}},
      {"CRC frame bad", Bytes{0x90} + kStimBody + Bytes{1}, 1, -1, {}, {}},
      {"JX swallowed", Bytes{0x4A, 0x58, 0x00, 0x03, 'c', 2, 3}, 0, -1, {}, {}},
      {"JX empty", Bytes{0x4A, 0x58, 0x00, 0x00}, 0, -1, {}, {}},
      {"JX at the limit", Bytes{0x4A, 0x58, 0x00, 250} + Bytes(250, 'c'), 0, -1, {}, {}},
      {"J without X", Bytes{0x4A, 0x59}, 0, -1, {}, {}},
  };
  for (char kind : std::string("cqQIaPdm"))
    list.push_back(
        {"binary kind", Bytes{uint8_t(kind), 1, 7, 7}, 0, 0, Bytes{uint8_t(kind), 1, 7}, {}});
  return list;
}

class ReceiverTable : public ::testing::Test {
 protected:
  VirtualClock clock;
  UnitLink link{clock};
  RxState rx;
};

TEST_F(ReceiverTable, EachItemFedWhole) {
  for (const Item& item : items()) {
    SCOPED_TRACE(item.name);
    rx = RxState{};
    rx.stim_input = item.stim_input;
    const std::vector<Completed> got = feed(rx, link, item.bytes);
    if (item.result < 0) {
      EXPECT_TRUE(got.empty());
    } else {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].result, item.result);
      EXPECT_EQ(got[0].frame, item.frame);
    }
    EXPECT_EQ(counters(rx), item.errors);
    EXPECT_EQ(rx.state, 0) << "every item ends back in state 0";
  }
}

// Each item is written to the link in two pieces, with an empty poll between
// them, at every split point: the state carries the partial item across.
TEST_F(ReceiverTable, EachItemSplitAtEveryOffset) {
  for (const Item& item : items()) {
    for (size_t cut = 0; cut <= item.bytes.size(); ++cut) {
      SCOPED_TRACE(std::string(item.name) + " cut at " + std::to_string(cut));
      MemoryPipe pipe;
      link_attach(link, pipe.tool());
      rx = RxState{};
      rx.stim_input = item.stim_input;
      RxFrame f{};
      std::vector<Completed> got;
      pipe.unit().write(item.bytes.data(), static_cast<int>(cut));
      int r;
      while ((r = rx_step(rx, link, kRxFromLink, f)) != kRxNoByte) collect(r, f, got);
      pipe.unit().write(item.bytes.data() + cut, static_cast<int>(item.bytes.size() - cut));
      while ((r = rx_step(rx, link, kRxFromLink, f)) != kRxNoByte) collect(r, f, got);
      ASSERT_EQ(got.size(), item.result < 0 ? 0u : 1u);
      if (item.result >= 0) {
        EXPECT_EQ(got[0].frame, item.frame);
      }
      EXPECT_EQ(counters(rx), item.errors);
    }
  }
}

// All items in one stream with bytes that start nothing between them: every
// complete item comes out in order and each garbage byte is one header error.
TEST_F(ReceiverTable, ItemsWithGarbageBetween) {
  const Bytes garbage = {0x01, 'z', 0xFF, '#'};
  for (int stim = 0; stim <= 1; ++stim) {
    rx = RxState{};
    rx.stim_input = stim;
    Bytes stream;
    std::vector<Completed> expected;
    Counters errors;
    for (const Item& item : items()) {
      if (item.stim_input != stim) continue;
      stream = stream + garbage + item.bytes;
      if (item.result >= 0) expected.push_back({item.result, item.frame});
      errors.header += static_cast<int>(garbage.size()) + item.errors.header;
      errors.length += item.errors.length;
      errors.check += item.errors.check;
    }
    const std::vector<Completed> got = feed(rx, link, stream);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].result, expected[i].result) << i;
      EXPECT_EQ(got[i].frame, expected[i].frame) << i;
    }
    EXPECT_EQ(counters(rx), errors);
  }
}

TEST_F(ReceiverTable, BytesAfterABadLengthAreStartBytesAgain) {
  const std::vector<Completed> got = feed(rx, link, Bytes{'c', 0xFA} + bytes_of("$A\r"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].result, kRxDollarLine);
  EXPECT_EQ(rx.length_errors, 1);
}

// Noise that looks like a binary frame start costs only itself: the failed
// frame's bytes are read again from the byte after its start. Each noisy
// stream gives exactly the items of the same stream without the noise, fed
// with the given-back bytes used up after each byte, fed with them left to
// queue until the end, and read from the link by rx_receive.
struct NoisyStream {
  const char* name;
  Bytes noisy;
  Bytes clean;
  Counters errors;  // of the noisy stream
};

Bytes binary(uint8_t kind, const Bytes& payload) {
  Bytes b = {kind, static_cast<uint8_t>(payload.size())};
  unsigned sum = 0;
  for (uint8_t p : payload) sum += p;
  return b + payload + Bytes{static_cast<uint8_t>(sum)};
}

std::vector<NoisyStream> noisy_streams() {
  const Bytes gga = bytes_of("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\r");
  const Bytes hdt = bytes_of("$GPHDT,274.07,T*03\r");
  const Bytes zda = bytes_of("$GPZDA,201530.00,04,07,2002,00,00*60\r");
  const Bytes sentences = gga + hdt + zda + hdt;
  const Bytes ack = binary('a', {0, 27});
  const Bytes answer = binary('c', {0x20, 0x87, 1, 2, 3});
  Bytes damaged = binary('q', {0x2A, 'M', 0xE3, 0x2E, '$', 0x01, 0x20});
  ++damaged.back();
  return {
      {"stray c before sentences", Bytes{'c'} + sentences, sentences, {0, 0, 1, 0}},
      {"stray starts of several kinds",
       Bytes{'q'} + hdt + Bytes{'P'} + zda + Bytes{'m'} + gga + Bytes{'I'} + sentences,
       hdt + zda + gga + sentences, {0, 0, 2, 0}},
      {"bad length before a sentence", Bytes{'d', 0xFF} + hdt, hdt, {0, 1, 0, 0}},
      {"stray start inside the swallowed bytes", Bytes{'c', 'm'} + sentences, sentences,
       {0, 0, 1, 0}},
      {"good frame after noise", Bytes{'c', 5, 'x', 'x'} + ack + hdt, ack + hdt, {0, 0, 1, 0}},
      {"frame inside a failed frame", Bytes{'Q', 40} + answer + zda + ack, answer + zda + ack,
       {0, 0, 1, 0}},
      // A real frame with a wrong sum: the "M" and "$" in its payload start
      // lines that go back at their first byte no sentence holds.
      {"damaged frame with line starts inside", damaged + ack + hdt, ack + hdt, {0, 0, 1, 0}},
  };
}

TEST_F(ReceiverTable, NoiseCostsOnlyItself) {
  for (const NoisyStream& c : noisy_streams()) {
    SCOPED_TRACE(c.name);
    rx = RxState{};
    const std::vector<Completed> expected = feed(rx, link, c.clean);
    ASSERT_FALSE(expected.empty());
    const auto same = [&](const std::vector<Completed>& got) {
      ASSERT_EQ(got.size(), expected.size());
      for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].result, expected[i].result) << i;
        EXPECT_EQ(got[i].frame, expected[i].frame) << i;
      }
    };
    rx = RxState{};
    same(feed(rx, link, c.noisy));
    EXPECT_EQ(counters(rx), c.errors);

    rx = RxState{};
    RxFrame f{};
    std::vector<Completed> queued;
    for (uint8_t b : c.noisy) collect(rx_step(rx, link, kRxFeedBit | b, f), f, queued);
    for (int r; (r = rx_step(rx, link, kRxReplayBit, f)) != kRxNoByte;) collect(r, f, queued);
    same(queued);

    MemoryPipe pipe;
    link_attach(link, pipe.tool());
    rx = RxState{};
    rx.poll_limit = 2;
    pipe.unit().write(c.noisy.data(), static_cast<int>(c.noisy.size()));
    std::vector<Completed> received;
    for (int r; (r = rx_receive(rx, link, f)) != kRxTimeout;) collect(r, f, received);
    same(received);
  }
}

// A frame begun in given-back bytes is only a guess at their framing: when
// the link falls silent in its middle, the next receive's reset gives its
// bytes back instead of dropping them, whatever frame that receive is handed.
TEST_F(ReceiverTable, ResetGivesBackAFrameBegunInGivenBackBytes) {
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  Bytes damaged = binary('q', {0x2A, 'd', 60, 0x11});
  ++damaged.back();
  const Bytes stream = damaged + bytes_of("$GPHDT,274.07,T*03\r");
  pipe.unit().write(stream.data(), static_cast<int>(stream.size()));
  rx.poll_limit = 2;
  RxFrame first{};
  EXPECT_EQ(rx_receive(rx, link, first), kRxTimeout);  // the "d" frame waits for 60 bytes
  RxFrame second{};
  ASSERT_EQ(rx_receive(rx, link, second), kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(second.data()), "$GPHDT,274.07,T*03\n");
}

// Given-back bytes wait for the next receive like bytes on the link, and go
// with the link's input when it is purged. The stray "c" takes 109 bytes,
// the last of them the last on the link.
TEST_F(ReceiverTable, GivenBackBytesWaitUntilAPurge) {
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  const Bytes stream = Bytes{'c', 'm'} + bytes_of("$A,1\r$B,2\r$C,3\r$D,4\r") + Bytes(90, 'z');
  pipe.unit().write(stream.data(), static_cast<int>(stream.size()));
  RxFrame f{};
  ASSERT_EQ(rx_receive(rx, link, f), kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "$A,1\n");
  EXPECT_EQ(link_available(link), 0);
  EXPECT_TRUE(rx_input_waiting(rx, link));
  ASSERT_EQ(rx_receive(rx, link, f), kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "$B,2\n");
  link_purge(link);
  EXPECT_FALSE(rx_input_waiting(rx, link));
  rx.poll_limit = 2;
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
}

// Fed without ever using them up, given-back bytes stay within the ring: a
// give-back that would not fit is dropped, and the fed bytes keep their order.
TEST_F(ReceiverTable, GivenBackBytesStayWithinTheRing) {
  RxFrame f{};
  Bytes noise;
  for (int i = 0; i < 40; ++i) noise = noise + Bytes{'c', 249} + Bytes(250, 'z');
  for (uint8_t b : noise) {
    rx_step(rx, link, kRxFeedBit | b, f);
    ASSERT_LE(rx.replay_count, kRxReplayCap);
  }
  for (uint8_t b : bytes_of("$A,1\r")) rx_step(rx, link, kRxFeedBit | b, f);
  int last = kRxNoByte;
  for (int r; (r = rx_step(rx, link, kRxReplayBit, f)) != kRxNoByte;)
    if (r >= 0) last = r;
  EXPECT_EQ(last, kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "$A,1\n");
}

// Stray bytes, a frame with a bad sum, a sentence, a frame of length 0:
// every byte is counted once, however often it is read again.
TEST_F(ReceiverTable, CountsEachByteOnce) {
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  const Bytes stream = Bytes{0x01, 'z', 0xFF} + Bytes{'c', 0x02, 0x10, 0x20, 0x31} +
                       bytes_of("$GPHDT,274.07,T*03\r\n") + Bytes{'c', 0x00};
  pipe.unit().write(stream.data(), static_cast<int>(stream.size()));
  rx.poll_limit = 2;
  RxFrame f{};
  ASSERT_EQ(rx_receive(rx, link, f), kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "$GPHDT,274.07,T*03\n");
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
  EXPECT_EQ(rx_counters_text(rx),
            "\nSerial status: Header err 4, Lenght err 1, Check err 1, Char err 0 \r");
}

// A damaged frame's payload read again holds the start of another framing:
// that item is only a guess and comes out only when its whole format holds,
// so the sentence after the frame is never swallowed by it.
TEST_F(ReceiverTable, AGuessInGivenBackBytesSwallowsNothing) {
  const Bytes txt = bytes_of("$GPTXT,01,01,02,ANTSTATUS=OK*3B\r");
  const struct {
    const char* name;
    Bytes payload_tail;
  } cases[] = {
      {"TSS1 start", bytes_of(":3A04")},
      {"TSS1 nearly whole", bytes_of(":3A04FF -00")},
      {"0x10 frame start", Bytes{0x10, 0x41}},
      {"attitude lead and zeros", Bytes{0x91, 0x00, 0x00}},
      {"0xAA lead", Bytes{0xAA}},
      {"J", Bytes{'J'}},
      {"M line", bytes_of("Mx1,2")},
      {"CRC frame start", Bytes{0x90, 0x01}},
  };
  for (int stim = 0; stim <= 1; ++stim) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (stim ? " with CRC frames" : ""));
      Bytes damaged = binary('m', Bytes{0x07, 0x2A} + c.payload_tail);
      ++damaged.back();
      rx = RxState{};
      rx.stim_input = stim;
      const std::vector<Completed> got = feed(rx, link, damaged + txt);
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].result, kRxDollarLine);
      EXPECT_EQ(got[0].frame, bytes_of("$GPTXT,01,01,02,ANTSTATUS=OK*3B\n") + Bytes{0});
      EXPECT_EQ(counters(rx), (Counters{0, 0, 1, 0}));
    }
  }
}

// A capture of a satellite receiver's port: NMEA sentences between binary
// frames of other protocols (sync bytes, a length, a payload of any bytes,
// a two-byte sum), with a seeded noise byte of every start kind before most
// "$" and now and then one inside a sentence. Every sentence without noise
// inside comes out. (A payload of any bytes may by chance hold a whole item
// of this receiver's, a binary frame whose sum matches or an unchecked fixed
// frame, that takes the next sentence with it as any such item would; the
// captures of these seeds hold none across a sentence.)
struct Corpus {
  Bytes stream;
  std::vector<std::string> whole;  // the sentences no noise byte went into
  size_t sentences = 0;
};

Bytes foreign_frame(std::mt19937& rng) {
  const uint16_t length = static_cast<uint16_t>(4 + rng() % 60);
  Bytes frame = {0xB5, 0x62, static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()),
                 static_cast<uint8_t>(length & 0xFF), static_cast<uint8_t>(length >> 8)};
  for (int i = 0; i < length; ++i) frame.push_back(static_cast<uint8_t>(rng()));
  uint8_t a = 0, b = 0;
  for (size_t i = 2; i < frame.size(); ++i) b = static_cast<uint8_t>(b + (a = static_cast<uint8_t>(a + frame[i])));
  return frame + Bytes{a, b};
}

std::string sentence(std::mt19937& rng) {
  static const char* const kHeads[] = {"$GPGGA,", "$GPRMC,", "$GPTXT,01,01,02,", "$GNGSA,A,3,",
                                       "$GPHDT,", "$GPZDA,"};
  std::string body = kHeads[rng() % 6];
  for (int field = 0; field < 1 + static_cast<int>(rng() % 8); ++field) {
    // One draw a statement: the order of a call's arguments is the compiler's.
    const unsigned whole = rng() % 100000;
    const unsigned hundredths = rng() % 100;
    body += std::to_string(whole) + "." + std::to_string(hundredths) + ",";
  }
  body += "A";
  uint8_t sum = 0;
  for (size_t i = 1; i < body.size(); ++i) sum ^= static_cast<uint8_t>(body[i]);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", sum);
  return body + tail;
}

Corpus noisy_capture(unsigned seed) {
  const Bytes kNoise = {'J', 'M', ':', 0x00, 0x10, 0x90, 0xAA, '$', 'c', 'a', 'q'};
  std::mt19937 rng(seed);
  Corpus c;
  for (int i = 0; i < 400; ++i) {
    if (rng() % 2) c.stream = c.stream + foreign_frame(rng);
    if (rng() % 4 != 0) c.stream.push_back(kNoise[rng() % kNoise.size()]);
    const std::string text = sentence(rng);
    Bytes line = bytes_of(text + "\r\n");
    ++c.sentences;
    if (rng() % 8 == 0) {
      const size_t at = 1 + rng() % (text.size() - 1);
      line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), kNoise[rng() % kNoise.size()]);
    } else {
      c.whole.push_back(text + "\n");
    }
    c.stream = c.stream + line;
  }
  c.stream = c.stream + Bytes(600, 0x01);  // ends every item still in hand
  return c;
}

TEST_F(ReceiverTable, EverySentenceWithoutNoiseInsideIsFramed) {
  for (unsigned seed : {5u, 10u, 11u, 12u, 15u, 17u}) {
    for (int stim = 0; stim <= 1; ++stim) {
      SCOPED_TRACE("seed " + std::to_string(seed) + (stim ? " with CRC frames" : ""));
      const Corpus c = noisy_capture(seed);
      rx = RxState{};
      rx.stim_input = stim;
      std::vector<std::string> lines;
      for (const Completed& item : feed(rx, link, c.stream))
        if (item.result == kRxDollarLine)
          lines.emplace_back(reinterpret_cast<const char*>(item.frame.data()));
      size_t found = 0;  // the whole sentences, in order, among the lines
      for (const std::string& line : lines)
        if (found < c.whole.size() && line == c.whole[found]) ++found;
      EXPECT_EQ(found, c.whole.size())
          << "first missing: " << (found < c.whole.size() ? c.whole[found] : "");
      EXPECT_GT(c.whole.size(), c.sentences * 3 / 4);
    }
  }
}

TEST_F(ReceiverTable, CrLfGivesOneLineAndOneHeaderError) {
  const std::vector<Completed> got = feed(rx, link, bytes_of("$GPZDA,1\r\n"));
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].frame, bytes_of("$GPZDA,1\n") + Bytes{0});
  EXPECT_EQ(counters(rx), (Counters{1, 0, 0, 0}));
}

TEST_F(ReceiverTable, JxFrameTooLongIsDroppedAtItsLength) {
  // 0x0100 + 4 exceeds 254: the frame ends at its length bytes and what
  // follows is judged from state 0 again.
  const std::vector<Completed> got = feed(rx, link, Bytes{0x4A, 0x58, 0x01, 0x00, 'c', 1, 5, 5});
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].frame, (Bytes{'c', 1, 5}));
}

TEST_F(ReceiverTable, StimInputTakesEvery0x90) {
  rx.stim_input = 1;
  // The 10-byte attitude frame does not form; the 12 bytes fail the CRC, and
  // so does the CRC frame the second 0x90 starts when they are read again.
  EXPECT_TRUE(
      feed(rx, link, Bytes{0x90, 0x90} + kAttitudeTail + Bytes{0, 0} + Bytes(12, 1)).empty());
  EXPECT_EQ(rx.state, 0);
}

TEST_F(ReceiverTable, ForcedAaStateCompletesNoAaFrame) {
  rx.forced_state_word = kForcedAaState;
  EXPECT_TRUE(feed(rx, link, Bytes{0xAA, 0x51} + filled(42, 1)).empty());
  EXPECT_TRUE(feed(rx, link, Bytes{0xAA, 0x52} + filled(11, 1)).empty());
}

TEST_F(ReceiverTable, UnknownStateCountsACharError) {
  rx.state = 3;
  feed(rx, link, Bytes{'x'});
  EXPECT_EQ(counters(rx), (Counters{0, 0, 0, 1}));
  EXPECT_EQ(rx.state, 0);
}

TEST_F(ReceiverTable, ResetControlsDropAPartialItem) {
  RxFrame f{};
  for (uint8_t b : Bytes{'c', 2, 1}) rx_step(rx, link, kRxFeedBit | b, f);
  // The reset bit with a fed byte: the 'c' starts a new frame.
  EXPECT_EQ(rx_step(rx, link, kRxResetBit | kRxFeedBit | 'c', f), kRxConsumed);
  for (uint8_t b : Bytes{1, 9}) rx_step(rx, link, kRxFeedBit | b, f);
  EXPECT_EQ(rx_step(rx, link, kRxFeedBit | 9, f), kRxBinary);

  // Control 1 resets before reading the link, even when nothing is there.
  for (uint8_t b : Bytes{'c', 2, 1}) rx_step(rx, link, kRxFeedBit | b, f);
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  EXPECT_EQ(rx_step(rx, link, kRxReset, f), kRxNoByte);
  EXPECT_EQ(rx.state, 0);
}

TEST_F(ReceiverTable, CountersTextAndClear) {
  rx.header_errors = 3;
  rx.length_errors = 1;
  rx.check_errors = 4;
  rx.char_errors = 2;
  EXPECT_EQ(rx_counters_text(rx),
            "\nSerial status: Header err 3, Lenght err 1, Check err 4, Char err 2 \r");
  rx_clear_counters(rx);
  EXPECT_EQ(counters(rx), Counters{});
}

TEST(Crc8, KnownValues) {
  EXPECT_EQ(crc8(reinterpret_cast<const uint8_t*>("abc"), 3), 0x74);
  EXPECT_EQ(crc8(reinterpret_cast<const uint8_t*>("123456789"), 9), 0xFB);
  EXPECT_EQ(crc8(nullptr, 0), 0xFF);
}

// rx_receive on the virtual clock -------------------------------------------

class ReceivePoll : public ::testing::Test {
 protected:
  ReceivePoll() { link_attach(link, pipe.tool()); }
  VirtualClock clock;
  UnitLink link{clock};
  MemoryPipe pipe{1 << 20};
  RxState rx;
  RxFrame f{};
};

TEST_F(ReceivePoll, PollLimitZeroWaitsAThousandEmptyPolls) {
  rx.poll_limit = 0;
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
  EXPECT_EQ(clock.monotonic_ms(), 1000);
  EXPECT_EQ(rx.poll_limit, 1000);
}

TEST_F(ReceivePoll, DefaultLimitIs1999EmptyPolls) {
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
  EXPECT_EQ(clock.monotonic_ms(), 1999);
}

TEST_F(ReceivePoll, FlowingBytesDoNotTimeOut) {
  // 200000 bytes that complete nothing, then a frame: no poll is empty, so
  // even a limit of 5 is never reached.
  const Bytes stream = Bytes(200000, 'z') + Bytes{'c', 1, 4, 4};
  pipe.unit().write(stream.data(), static_cast<int>(stream.size()));
  rx.poll_limit = 5;
  EXPECT_EQ(rx_receive(rx, link, f), kRxBinary);
  EXPECT_EQ(clock.monotonic_ms(), 0);
  EXPECT_EQ(rx.header_errors, 200000);
}

TEST_F(ReceivePoll, OnlyEmptyPollsCount) {
  // A byte arrives after each of the first 50 empty polls; the limit of 100
  // is reached after 100 empty polls in all, not 100 in a row.
  rx.poll_limit = 100;
  int delivered = 0;
  link.pause_hook = [&](int ms) {
    clock.sleep_ms(ms);
    if (delivered++ < 50) pipe.unit().write_byte('z');
  };
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
  EXPECT_EQ(clock.monotonic_ms(), 100);
  EXPECT_EQ(rx.header_errors, 50);
}

TEST_F(ReceivePoll, MLinesAreNotPassedOn) {
  const Bytes stream = bytes_of("Mstatus\r$PQDV,1\r");
  pipe.unit().write(stream.data(), static_cast<int>(stream.size()));
  EXPECT_EQ(rx_receive(rx, link, f), kRxDollarLine);
  EXPECT_STREQ(reinterpret_cast<const char*>(f.data()), "$PQDV,1\n");
}

TEST_F(ReceivePoll, StartsEveryReceiveInStateZero) {
  const Bytes head = {'c', 3, 1};
  pipe.unit().write(head.data(), 3);
  RxFrame scratch{};
  while (rx_step(rx, link, kRxFromLink, scratch) != kRxNoByte) {
  }
  const Bytes rest = {2, 3, 6, 'a', 1, 0, 0};  // the tail of the old frame, then an ack
  pipe.unit().write(rest.data(), static_cast<int>(rest.size()));
  EXPECT_EQ(rx_receive(rx, link, f), kRxBinary);
  EXPECT_EQ(f[0], 'a');
}

// A link that always has bytes and lets 1 ms pass every 100 bytes, like a
// fast line carrying noise.
class NoiseChannel final : public LinkChannel {
 public:
  explicit NoiseChannel(VirtualClock& c) : clock_(c) {}
  int available() override { return 1; }
  int pending() override { return 1; }
  int read_byte() override {
    if (++count_ % 100 == 0) clock_.advance_ms(1);
    return 'z';
  }
  int write_byte(int b) override { return b; }
  int write(const uint8_t*, int n) override { return n; }
  void purge() override {}
  void close() override {}
  void set_gather_mode(int) override {}

 private:
  VirtualClock& clock_;
  long count_ = 0;
};

TEST_F(ReceivePoll, EndlessNoiseEndsAfterTheFlowLimit) {
  NoiseChannel noise(clock);
  link_attach(link, noise);
  EXPECT_EQ(rx_receive(rx, link, f), kRxTimeout);
  EXPECT_GE(clock.monotonic_ms(), kRxFlowLimitMs);
  EXPECT_LT(clock.monotonic_ms(), kRxFlowLimitMs + 10);
}

}  // namespace
}  // namespace vorn
