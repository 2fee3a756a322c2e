// The snoop: the reading of one answer as a table (sender line, own request,
// continuation, the count clamped to the frame), and a snoop of the
// simulated unit's UDP input logged to a file.
#include <filesystem>

#include "console/keycodes.h"
#include "protocol/catalogue.h"
#include "service/snoop.h"
#include "service_fixture.h"

namespace vorn::service_test {
namespace {

// An answer frame as the exchange leaves it: "c", length, 0x20, 0x88, n,
// bytes; `extra` bytes beyond n stand in the frame too.
RxFrame snoop_answer(int n, std::initializer_list<uint8_t> bytes, int extra = 0) {
  RxFrame f{};
  f[0] = cat::kKindData;
  f[2] = cat::kCmdRead;
  f[3] = cat::kReadSnoop;
  f[4] = static_cast<uint8_t>(n);
  int i = 5;
  for (uint8_t b : bytes) f[i++] = b;
  f[1] = static_cast<uint8_t>(3 + std::min<int>(n, static_cast<int>(bytes.size())) + extra);
  return f;
}

constexpr uint8_t kOwn[] = {0x43, 0x03, 0x20, 0x88, 0x08, 0xB0};

TEST(SnoopChunk, TableOfAnswers) {
  struct Case {
    const char* name;
    RxFrame answer;
    int channel;
    bool first_chunk;
    int first, count;
    const char* line;
    bool next_first;
  };
  const RxFrame own = snoop_answer(12, {127, 0, 0, 1, 0x1D, 0x7E, kOwn[0], kOwn[1], kOwn[2],
                                        kOwn[3], kOwn[4], kOwn[5]});
  const RxFrame data = snoop_answer(8, {127, 0, 0, 3, 0x1D, 0x7E, 'h', 'i'});
  const RxFrame short6 = snoop_answer(6, {1, 2, 3, 4, 5, 6});
  // n = 8 while the frame goes on with the own request's bytes: only 8 count.
  const RxFrame own_beyond = snoop_answer(8, {127, 0, 0, 1, 0, 80, kOwn[0], kOwn[1], kOwn[2],
                                               kOwn[3], kOwn[4]}, 3);
  const RxFrame overstated = snoop_answer(200, {'a', 'b', 'c', 'd'});
  RxFrame full = snoop_answer(128, {127, 0, 0, 3, 0, 1});
  full[1] = 3 + 128;
  const Case cases[] = {
      {"own request hidden", own, 9, true, 12, 12, "", true},
      {"datagram with sender", data, 9, true, 6, 8, "\n127.000.000.003 @ 7550 : ", true},
      {"continued datagram", data, 9, false, 0, 8, "", true},
      {"six bytes or fewer", short6, 9, true, 0, 6, "", true},
      {"serial channel", data, 1, true, 0, 8, "", true},
      {"own request past the count", own_beyond, 9, true, 6, 8, "\n127.000.000.001 @ 80 : ",
       true},
      {"count clamped to the frame", overstated, 1, true, 0, 4, "", true},
      {"128 goes on", full, 9, true, 6, 128, "\n127.000.000.003 @ 1 : ", false},
  };
  for (const Case& c : cases) {
    SnoopFlags f;
    f.first_chunk = c.first_chunk;
    const SnoopChunk chunk = snoop_chunk(c.answer, c.channel, f);
    EXPECT_EQ(chunk.first, c.first) << c.name;
    EXPECT_EQ(chunk.count, c.count) << c.name;
    EXPECT_EQ(chunk.address_line, c.line) << c.name;
    EXPECT_EQ(f.first_chunk, c.next_first) << c.name;
  }
}

TEST(SnoopChunk, FlagsOffShowTheOwnRequestWithoutItsSender) {
  const RxFrame own = snoop_answer(12, {127, 0, 0, 1, 0x1D, 0x7E, kOwn[0], kOwn[1], kOwn[2],
                                        kOwn[3], kOwn[4], kOwn[5]});
  SnoopFlags f;
  f.suppress_own = false;
  f.net_info = false;
  const SnoopChunk chunk = snoop_chunk(own, 9, f);
  EXPECT_EQ(chunk.first, 6);
  EXPECT_EQ(chunk.address_line, "");
}

TEST(SnoopChunk, RequestForChannelNineIsItsSixBytes) {
  CommandFrame f = snoop_request(9);
  EXPECT_EQ(f.bytes[0], 0x43);
  EXPECT_EQ(f.bytes[1], 0x03);
  EXPECT_EQ(f.bytes[2], 0x20);
  EXPECT_EQ(f.bytes[3], 0x88);
  EXPECT_EQ(f.bytes[4], 0x08);
}

class Snoop : public ServiceFixture {};

// A datagram from 127.0.0.3 reaches the unit's UDP input: the snoop shows
// it with its sender, hides its own requests, and logs what it shows.
TEST_F(Snoop, UdpInputIsShownAndLogged) {
  connect(sample("current.unit"));
  play("<Ctrl-l>\n<wait 300>\n<screen>\n<Esc>\n<screen>\n<Esc>\n" + kQuiet);
  bool sent = false;
  const int64_t start = clock_.monotonic_ms();
  clock_.after_serve = [&] {
    if (sent || clock_.monotonic_ms() < start + 100) return;
    sent = true;
    stranger_sends("hello snoop", unit_port_);
  };
  snoop_run(app(), 9);
  clock_.after_serve = nullptr;
  ASSERT_TRUE(sent);
  const std::string line =
      "\n127.000.000.003 @ " + std::to_string(stranger_port()) + " : hello snoop";
  EXPECT_TRUE(dumped("127.000.000.003 @ " + std::to_string(stranger_port()) + " : hello snoop"));
  EXPECT_TRUE(dumped("logging to file.."));
  EXPECT_TRUE(dumped("log file closed"));
  EXPECT_FALSE(dumped("127.000.000.001"));
  std::string log_path;
  for (const auto& e : std::filesystem::directory_iterator("."))
    if (e.path().filename().string().rfind("vornsnoop_", 0) == 0) log_path = e.path().string();
  ASSERT_FALSE(log_path.empty());
  EXPECT_EQ(file_text(log_path), line);
}

// A unit that does not answer: each pass counts a miss in the header.
TEST_F(Snoop, SilenceCountsMissedPackets) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent_command = cat::kCmdRead;
  connect(d);
  play("<wait 100>\n<screen>\n<Esc>\n" + kQuiet);
  snoop_run(app(), 2);
  EXPECT_TRUE(dumped("missed packets 1 "));
  EXPECT_TRUE(dumped("Snoop MRU COM2    "));
}

}  // namespace
}  // namespace vorn::service_test
