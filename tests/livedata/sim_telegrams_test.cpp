// The simulator's telegrams read by the tool: every format streamed at its
// interval and answered when polled, decoded by the tool's receiver and
// dispatcher with the description a configuration line of the same channel
// gives; the motion's amplitudes and periods; the production test telegram
// healthy and with a frozen slot; status and event messages mixed into the
// stream; and a channel sent as datagrams to its own address and port,
// received on the tool's live-data socket.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "config/cfu_reader.h"
#include "livedata/telegrams.h"
#include "sim/server.h"
#include "sim/sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace tg;

constexpr const char* kUnitHead =
    "identity \"MRU5 24517\"\nsw_version 5611\nserial 24517\nstatus_word 0x11\n";

UnitDescription described(const std::string& lines) {
  UnitDescription d;
  if (auto e = parse_description(kUnitHead + lines, ".", d)) ADD_FAILURE() << *e;
  return d;
}

// The tool's side of one channel: its description from a .cfu line, slots.
struct ToolChannel {
  explicit ToolChannel(const char* cfu_line, int slot = 3) : slot(slot) {
    catalogue_init(catalogue);
    config_parse_channel(config.channels[slot], cfu_line, cfg::kNumberingCurrent);
    telegram_spec_from_channel(config, slot, desc);
  }
  int decode(const Item& it) { return telegram_decode(desc, slots, it.result, it.frame, env); }
  double real(int i) const { return telegram_value_real(catalogue, desc, slots, i); }

  int slot;
  VarCatalogue catalogue;
  UnitConfig config;
  TelegramSpec desc;
  ValueSlots slots;
  uint8_t last_answer[514] = {};
  DecodeEnv env{std::span<uint8_t>(last_answer), 0};
};

struct FormatCase {
  const char* what;
  const char* sim_channel;  // after "channel 3 ", without the interval's words
  const char* cfu_line;
  bool stim = false;
};
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.what; }

// "%s" is where the interval goes.
const FormatCase kFormats[] = {
    {"DAZOZA", "DAZOZA 42 %d 63 64:1 31:2 90:7 173:2 70",
     "COM4 115200 8n1 DAZOZA %d 42 63 64W 31L 90D 173L 70"},
    {"NMEAP", "NMEAP 5 %d 63 64 70:2 190:7", "COM4 115200 8n1 NMEAP %d 5 63 64 70L 190D"},
    {"SOUND", "SOUND 0 %d", "COM4 115200 8n1 SOUND %d 0"},
    {"TSS1", "TSS1 1 %d", "COM4 115200 8n1 TSS1 %d 1"},
    {"XT9000", "XT9000 0 %d", "COM4 115200 8n1 XT9000 %d 0"},
    {"ATLAS", "ATLAS 2 %d", "COM4 115200 8n1 ATLAS %d 2"},
    {"BIN23", "BIN23 0 %d", "COM4 115200 8n1 BIN23 %d 0"},
    {"PFREE", "PFREE 0 %d", "COM4 115200 8n1 PFREE %d 0"},
    {"STIM", "P24 0 %d", "COM4 115200 8n1 P24 %d 0", true},
};

std::string with_interval(const char* format, int interval) {
  char text[160];
  std::snprintf(text, sizeof text, format, interval);
  return text;
}

class SimFormats : public ::testing::TestWithParam<FormatCase> {};

// Streamed at 10 ms: about 100 telegrams a second, all good, all finite,
// and moving; then polled: each command 1 answered with one telegram.
TEST_P(SimFormats, StreamedAndPolledTelegramsDecode) {
  const FormatCase& c = GetParam();
  UnitBench b(described("channel 3 " + with_interval(c.sim_channel, 10) + "\n"));
  b.rx.stim_input = c.stim ? 1 : 0;
  ToolChannel tool(with_interval(c.cfu_line, 10).c_str());
  ASSERT_GT(tool.desc.count, 0);
  int good = 0;
  std::set<uint32_t> first_slot;
  for (const Item& it : b.collect(1000)) {
    ASSERT_EQ(tool.decode(it), kGood) << it.result;
    ++good;
    first_slot.insert(tool.slots.word(0));
    for (int i = 0; i < tool.desc.count; ++i) EXPECT_TRUE(std::isfinite(tool.real(i))) << i;
  }
  EXPECT_GE(good, 95);
  EXPECT_LE(good, 101);
  EXPECT_GT(first_slot.size(), 10u);  // the values move

  UnitBench polled(described("channel 3 " + with_interval(c.sim_channel, 0) + "\n"));
  polled.rx.stim_input = b.rx.stim_input;
  polled.gate_on();
  EXPECT_TRUE(polled.collect(500).empty());
  const int poll_word = tool.desc.protocol + 100;
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(telegram_receive(polled.ctx, tool.desc, tool.slots, poll_word, tool.slot, 0), kGood);
}
INSTANTIATE_TEST_SUITE_P(Telegrams, SimFormats, ::testing::ValuesIn(kFormats),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SimTelegrams, FiveMillisecondInterval) {
  UnitBench b(described("channel 0 DAZOZA 41 5 63 64 90\n"));
  EXPECT_GE(b.collect(1000).size(), 195u);
}

// Roll, pitch and heave are sines of the described amplitudes and periods.
TEST(SimTelegrams, MotionFollowsTheDescription) {
  UnitBench b(
      described("motion roll 10 4\nmotion pitch 5 6\nmotion heave 2 8\n"
                "channel 3 XT9000 0 250\n"));
  ToolChannel tool("COM4 115200 8n1 XT9000 250 0");
  const double deg = 3.14159265358979 / 180;
  int checked = 0;
  for (const Item& it : b.collect(8000)) {
    ASSERT_EQ(tool.decode(it), kGood);
    // Telegram k leaves at 250 (k + 1) ms after the unit's start.
    const double t = 0.25 * ++checked;
    EXPECT_NEAR(tool.real(0), 2 * std::sin(2 * M_PI * t / 8), 0.006) << t;
    EXPECT_NEAR(tool.real(1), 10 * deg * std::sin(2 * M_PI * t / 4), 2e-4) << t;
    EXPECT_NEAR(tool.real(2), 5 * deg * std::sin(2 * M_PI * t / 6), 2e-4) << t;
  }
  EXPECT_GE(checked, 31);
}

constexpr const char* kTestChannel =
    "channel 9 DAZOZA 42 10 1 2 3 11 12 13 150 151 152 153 154 155 31 177 167:2\n";
constexpr const char* kTestCfu =
    "UDP1 7560 127.0.0.1 DAZOZA 10 42 1 2 3 11 12 13 150 151 152 153 154 155 31 177 167L";

// The checks of the production view: slots 0..2 within 0.5 degree of their
// references, 3 and 4 within 0.2, 5 within 1.3, 6..12 within 15 of 35, 13
// within 0.4 of 0.07, slot 14 at least 10000; and how long each slot's
// 32 bits stayed the same.
struct TestTelegramCheck {
  int telegrams = 0;
  int out_of_range = 0;
  std::array<int, 15> same_run{};
  std::array<int, 15> longest_run{};
  std::array<uint32_t, 15> last{};

  void take(const ToolChannel& tool, const std::array<double, 6>& ref) {
    constexpr double kDegrees = 57.29578;
    const double limits[6] = {0.5, 0.5, 0.5, 0.2, 0.2, 1.3};
    for (int i = 0; i < 6; ++i) {
      const double v = tool.real(i) * (i < 3 ? kDegrees : 1.0);
      out_of_range += std::fabs(v - ref[i]) > limits[i];
    }
    for (int i = 6; i <= 12; ++i) out_of_range += std::fabs(tool.real(i) - 35) > 15;
    out_of_range += std::fabs(tool.real(13) - 0.07) > 0.4;
    out_of_range += tool.slots.get<int32_t>(14) < 10000;
    for (int i = 0; i < 15; ++i) {
      same_run[i] = telegrams > 0 && tool.slots.word(i) == last[i] ? same_run[i] + 1 : 0;
      longest_run[i] = std::max(longest_run[i], same_run[i]);
      last[i] = tool.slots.word(i);
    }
    ++telegrams;
  }
};

TEST(SimTestTelegram, HealthyThenWithAFrozenSlot) {
  for (int frozen : {-1, 4}) {
    SCOPED_TRACE(frozen);
    UnitDescription d = described(std::string("test_telegram 0 0 0 0 0 -9.82\n") + kTestChannel);
    d.faults.frozen_slot = frozen;
    UnitBench b(d);
    ToolChannel tool(kTestCfu, 9);
    TestTelegramCheck check;
    for (const Item& it : b.collect(500)) {
      ASSERT_EQ(tool.decode(it), kGood);
      check.take(tool, {0, 0, 0, 0, 0, -9.82});
    }
    EXPECT_GE(check.telegrams, 45);
    EXPECT_EQ(check.out_of_range, 0);
    for (int i = 0; i < 15; ++i)
      EXPECT_EQ(check.longest_run[i] > 5, i == frozen) << i << " " << check.longest_run[i];
  }
}

// Without the switch a token-42 channel carries its variables' motion.
TEST(SimTestTelegram, OnlyWhenSwitchedOn) {
  UnitBench b(described("channel 9 DAZOZA 42 10 63 64\n"));
  ToolChannel tool("UDP1 7560 127.0.0.1 DAZOZA 10 42 63 64", 9);
  for (const Item& it : b.collect(200)) {
    ASSERT_EQ(tool.decode(it), kGood);
    EXPECT_LT(std::fabs(tool.real(0)), 0.07);
  }
}

// A status and an event message after every second telegram: the decoder
// hands them over as other frames, and the describer names them.
TEST(SimTelegrams, StatusAndEventMessagesMixedIn) {
  UnitBench b(described("mix_messages 2\nchannel 3 TSS1 0 20\n"));
  ToolChannel tool("COM4 115200 8n1 TSS1 20 0");
  std::string order;  // T a telegram, S a status message, E an event message
  for (const Item& it : b.collect(1000)) {
    const int r = tool.decode(it);
    if (r == kGood) {
      order += 'T';
      continue;
    }
    ASSERT_EQ(r, kOtherFrame);
    ASSERT_TRUE(telegram_item_copied(r));
    const int code = describe_frame(b.ctx, tool.last_answer, sizeof tool.last_answer);
    const std::string text = b.ctx.frame_text;
    if (code == kDescribeStatus && text == "MRU Status message") order += 'S';
    if (code == kDescribeMessage && text == "MRU Event 1") order += 'E';
  }
  ASSERT_GE(order.size(), 96u);
  std::string expected;
  while (expected.size() < order.size()) expected += "TTSE";
  EXPECT_EQ(order, expected.substr(0, order.size()));
}

// The command line sets the same switches as the description's lines.
TEST(SimTelegrams, CommandLineSwitches) {
  Options o;
  ASSERT_EQ(parse_options({"--unit", "x.unit", "--udp", "127.0.0.1:0", "--mix-messages", "3",
                           "--test-telegram", "--frozen-slot", "4"},
                          o),
            std::nullopt);
  UnitDescription d = described("");
  ASSERT_EQ(apply_setup(o.units[0], d), std::nullopt);
  EXPECT_EQ(d.mix_messages, 3);
  EXPECT_TRUE(d.test_telegram.on);
  EXPECT_EQ(d.faults.frozen_slot, 4);
  EXPECT_NE(parse_options({"--unit", "x.unit", "--udp", "127.0.0.1:0", "--mix-messages", "x"}, o),
            std::nullopt);
}

int free_udp_port() {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

// A channel with an address sends each telegram as one datagram there; the
// tool's live-data socket on that port takes them into the link's stream.
TEST(SimTelegramsUdp, OneDatagramPerTelegramToTheChannelsPort) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  const int data_port = free_udp_port();
  SystemClock clock;
  Server server(clock);
  UnitDescription d =
      described("channel 10 BIN23 0 10 to 127.0.0.1:" + std::to_string(data_port) + "\n");
  ASSERT_FALSE(server.add_unit(d, "127.0.0.1:0", ""));
  vorn::testing::SessionStack stack(clock);
  UnitLink& link = *stack.session.link;
  link.pause_hook = [&](int ms) {
    server.step(0);
    clock.sleep_ms(ms);
    server.step(0);
  };
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_EQ(udp_open_data_socket(link.udp, 1, "127.0.0.1", data_port), 1);
  ToolChannel tool("UDP2 3000 127.0.0.1 BIN23 10 0", 10);
  RxState& rx = stack.session.rx;
  rx.poll_limit = 200;
  int telegrams = 0;
  for (int i = 0; i < 20; ++i) {
    RxFrame item{};
    const int kind = rx_receive(rx, link, item);
    ASSERT_EQ(kind, kRxAaLong);
    EXPECT_EQ(link.udp_channel.rx_count, 44);  // the datagram holds the one telegram
    EXPECT_EQ(tool.decode({kind, item}), kGood);
    ++telegrams;
  }
  EXPECT_EQ(telegrams, 20);
  udp_open_data_socket(link.udp, 0, "", 0);
}

}  // namespace
}  // namespace vorn::sim::test
