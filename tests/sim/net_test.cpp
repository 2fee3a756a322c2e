// The simulator on real ports: UDP loopback (discovery, a second unit that
// answers later, unasked datagrams, a UDP channel's telegrams sent where the
// unit's configuration says, the loopback guard, the move to an
// auxiliary address) and a pseudo-terminal that answers only at the unit's
// speed and parity. The tool side is the project's own link, receiver and
// exchange; the server runs inside the test, stepped from the tool's pauses.
#include <arpa/inet.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "sim/server.h"
#include "sim_fixture.h"

namespace vorn::sim::test {
namespace {

using namespace cat;

class ToolSide {
 public:
  ToolSide() {
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    link.pause_hook = [this](int ms) {
      server.step(0);
      clock.sleep_ms(ms);
      server.step(0);
    };
    stack.session.command_pause = kCommandPauseUdpMs;
  }
  void udp_to(const char* address, int port) {
    link.udp.system_port = true;
    link_open(link, 0, 0, kUdpLinkPortSwitch);
    ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, address, port, 1), 0);
  }
  void discover() {
    send_text(link, kRawBinaryOn);
    CommandFrame f = command_frame({kCmdService, kServiceGuard, kSvcAnnounce});
    send_frame(link, f);
  }
  // The next binary frame within ms of silence, or nothing (result -1).
  int next_frame(int ms) {
    rx.poll_limit = ms;
    const int r = rx_receive(rx, link, answer);
    rx.poll_limit = kPollLimitDefault;
    return r;
  }
  std::string sender() const {
    return udp_address_text(link.udp.endpoints[kUdpLinkEndpoint].last_sender.address);
  }

  SystemClock clock;
  Server server{clock};
  vorn::testing::SessionStack stack{clock};
  UnitLink& link = *stack.session.link;
  RxState& rx = stack.session.rx;
  ProtocolContext& ctx = *stack.session.proto;
  RxFrame answer{};
};

TEST(SimUdp, DiscoveryThenCommandsFromTheSendersAddress) {
  ToolSide t;
  ASSERT_FALSE(t.server.add_unit(quiet(sample("current.unit")), "127.0.0.1:0", ""));
  const int port = t.server.udp(0)->port();
  t.udp_to("127.0.0.1", port);
  t.discover();
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  EXPECT_EQ(t.link.udp_channel.rx_count, 23);  // the welcome frame is one datagram
  EXPECT_EQ(t.answer[2], kAnswerWelcome);
  EXPECT_EQ(be16_at(&t.answer[17]), 24517);
  EXPECT_EQ(t.sender(), "127.0.0.1");
  EXPECT_EQ(t.link.udp.endpoints[kUdpLinkEndpoint].last_sender.port, port);
  CommandFrame f = command_frame({kCmdIdentity});
  EXPECT_EQ(exchange_frame(t.ctx, f, 1, t.answer), 2);
  EXPECT_EQ(t.answer[0], kKindIdentity);
}

// A second unit on the same port hears the discovery too and answers from
// its own address 100 ms later; once the tool's sender filter is on, that
// answer never reaches the tool's stream.
TEST(SimUdp, SecondUnitAnswersAfterTheFirst) {
  ToolSide t;
  ASSERT_FALSE(t.server.add_unit(quiet(sample("current.unit")), "127.0.0.1:0", ""));
  const int port = t.server.udp(0)->port();
  ASSERT_FALSE(
      t.server.add_unit(quiet(sample("second.unit")), "127.0.0.3:" + std::to_string(port), ""));
  t.udp_to("127.0.0.1", port);
  t.discover();
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  EXPECT_EQ(be16_at(&t.answer[17]), 24517);
  EXPECT_EQ(t.sender(), "127.0.0.1");
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  EXPECT_EQ(be16_at(&t.answer[17]), 24518);
  EXPECT_EQ(t.sender(), "127.0.0.3");

  t.link.udp.unit_serial_filter = 24517;
  t.link.udp.unit_ip_address = inet_addr("127.0.0.1");
  t.discover();
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  EXPECT_EQ(be16_at(&t.answer[17]), 24517);
  EXPECT_EQ(t.next_frame(400), kRxTimeout);
}

TEST(SimUdp, UnaskedDatagramsGoToTheLastToolAddress) {
  ToolSide t;
  UnitDescription d = quiet(sample("current.unit"));
  d.status_interval_ms = 100;
  ASSERT_FALSE(t.server.add_unit(d, "127.0.0.1:0", ""));
  EXPECT_FALSE(t.server.udp(0)->has_peer());
  t.udp_to("127.0.0.1", t.server.udp(0)->port());
  send_text(t.link, kRawBinaryOff);  // any datagram makes the tool known
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  EXPECT_EQ(t.answer[2], kAnswerStatus);
  EXPECT_EQ(be32_at(&t.answer[4]), d.status_word);
}

// A UDP channel's telegrams go where the unit's configuration line for the
// channel sends them, one per datagram from the unit's port; none reaches
// the tool's link port.
TEST(SimUdp, UdpChannelTelegramsGoWhereTheConfigurationSays) {
  ToolSide t;
  UdpLayer probe;  // a free port for the channel
  ASSERT_GT(udp_open(probe, kUdpLinkEndpoint, "127.0.0.1", 0, 1), 0);
  const int data_port = udp_local_port(probe, kUdpLinkEndpoint);
  udp_close(probe, kUdpLinkEndpoint);
  const std::filesystem::path cfu =
      std::filesystem::temp_directory_path() / ("udp_channel_" + std::to_string(::getpid()) + ".cfu");
  std::ofstream(cfu) << "UDP1           " << data_port
                     << "  127.0.0.1           DAZOZA        10    42   63 64\r\n";
  UnitDescription d = quiet(sample("current.unit"));
  for (StoredFile& f : d.files)
    if (f.name == "mru.cfu") f.path = cfu.string();
  for (Channel& ch : d.channels)
    if (ch.slot == 9) ch.interval_ms = 10;
  ASSERT_FALSE(t.server.add_unit(d, "127.0.0.1:0", ""));
  t.udp_to("127.0.0.1", t.server.udp(0)->port());
  send_text(t.link, kRawBinaryOff);  // any datagram makes the tool known
  EXPECT_EQ(t.next_frame(300), kRxTimeout) << "no telegram on the link port";

  ASSERT_EQ(udp_open_data_socket(t.link.udp, 1, "127.0.0.1", data_port), 1);
  ASSERT_EQ(t.next_frame(300), kRxBinary);
  EXPECT_EQ(t.answer[0], 'q');
  EXPECT_EQ(t.link.udp_channel.rx_count, t.answer[1] + 3);  // one telegram, one datagram
  const UdpAddress& from = t.link.udp.endpoints[kUdpDataEndpoint].last_sender;
  EXPECT_EQ(udp_address_text(from.address), "127.0.0.1");
  EXPECT_EQ(from.port, t.server.udp(0)->port());
  udp_open_data_socket(t.link.udp, 0, "", 0);
  std::filesystem::remove(cfu);
}

TEST(SimUdp, RefusesAddressesOutsideLoopback) {
  ToolSide t;
  auto e = t.server.add_unit(quiet(sample("current.unit")), "10.1.2.3:7550", "");
  ASSERT_TRUE(e);
  EXPECT_NE(e->find("127.0.0.0/8"), std::string::npos);
  EXPECT_TRUE(t.server.add_unit(quiet(sample("current.unit")), "0.0.0.0:7550", ""));
}

TEST(SimUdp, AuxiliaryAddressMovesThePortAfterTheRestart) {
  ToolSide t;
  std::vector<std::string> lines;
  t.server.on_listen = [&](const std::string& l) { lines.push_back(l); };
  UnitDescription d = quiet(sample("current.unit"));
  d.restart_silence_ms = 100;
  ASSERT_FALSE(t.server.add_unit(d, "127.0.0.1:0", ""));
  t.udp_to("127.0.0.1", t.server.udp(0)->port());
  send_text(t.link, kRawBinaryOn);
  CommandFrame o = command_frame({kCmdService, kServiceGuard, kSvcAuxAddress, 2});
  ASSERT_EQ(exchange_frame(t.ctx, o, 1, t.answer), 0);
  send_text(t.link, "$PQDV,28,48\r\n");
  ASSERT_EQ(t.next_frame(1000), kRxBinary);  // the welcome, from the new port
  EXPECT_EQ(t.answer[21], 2);                // it names the auxiliary address
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[1], "udp 127.0.0.1:57552");
  EXPECT_EQ(t.link.udp.endpoints[kUdpLinkEndpoint].last_sender.port, 57552);
}

std::string temp_link(const char* name) {
  return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid())))
      .string();
}

// The tool's own serial layer opens the terminal through VORN_COM7 and tries
// speeds and parities as its contact search would; the unit talks at 57600
// baud with even parity.
TEST(SimPty, SilentUntilTheLineIsTheUnits) {
  ToolSide t;
  UnitDescription d = quiet(sample("current.unit"));
  d.baud = 57600;
  d.parity = kParityEven;
  d.strict_line = true;
  const std::string path = temp_link("vorn_sim_com");
  ASSERT_FALSE(t.server.add_unit(d, "", path));
  setenv("VORN_COM7", path.c_str(), 1);
  auto identify = [&](int baud_hundreds, int parity) {
    EXPECT_EQ(link_open(t.link, baud_hundreds, parity, 7), 1);
    send_text(t.link, kRawBinaryOn);
    CommandFrame f = command_frame({kCmdIdentity});
    send_frame(t.link, f);
    return t.next_frame(100) == kRxBinary && t.answer[0] == kKindIdentity;
  };
  EXPECT_FALSE(identify(96, kParityEven));
  EXPECT_FALSE(identify(576, kParityNone));
  EXPECT_FALSE(identify(576, kParityOdd));
  EXPECT_TRUE(identify(576, kParityEven));

  // The unit moves to 2 x 115200. Every step changes the line: glibc refuses
  // to set a pseudo-terminal to the parity it already has (the driver drops
  // the parity bit, and glibc takes that for a failed change).
  CommandFrame baud = command_frame({kCmdService, kServiceGuard, kSvcBaud, 2, 0});
  send_frame(t.link, baud);
  t.next_frame(50);
  EXPECT_FALSE(identify(1152, kParityEven));
  EXPECT_TRUE(identify(2304, kParityEven));
  link_close(t.link);
  EXPECT_TRUE(std::filesystem::is_symlink(path));
}

// The simulator's recording and the tool's own trace of one conversation
// hold the same chunks in the same directions: the unit's side and the
// tool's side of a trace mean the same thing.
TEST(SimUdp, RecordingAndToolTraceAgree) {
  ToolSide t;
  ASSERT_FALSE(t.server.add_unit(quiet(sample("current.unit")), "127.0.0.1:0", ""));
  const std::string dir = ::testing::TempDir();
  const std::string sim_path = dir + "/sim-" + std::to_string(::getpid()) + ".trace";
  const std::string tool_path = dir + "/tool-" + std::to_string(::getpid()) + ".trace";
  ASSERT_FALSE(t.server.record(sim_path, {"--unit", "current.unit"}));
  ASSERT_TRUE(trace_open(t.link.trace, t.clock, tool_path, TraceHeader{}, kTraceDefaultLimit));
  t.udp_to("127.0.0.1", t.server.udp(0)->port());
  t.discover();
  ASSERT_EQ(t.next_frame(1000), kRxBinary);
  CommandFrame f = command_frame({kCmdIdentity});
  EXPECT_EQ(exchange_frame(t.ctx, f, 1, t.answer), 2);
  trace_close(t.link.trace);
  t.server.step(0);

  TraceFile sim_trace, tool_trace;
  std::string error;
  ASSERT_TRUE(read_trace_file(sim_path, sim_trace, error)) << error;
  ASSERT_TRUE(read_trace_file(tool_path, tool_trace, error)) << error;
  EXPECT_EQ(sim_trace.header.options, (std::vector<std::string>{"--unit", "current.unit"}));
  EXPECT_EQ(sim_trace.header.link, "udp 127.0.0.1:" + std::to_string(t.server.udp(0)->port()));
  const auto chunks = [](const TraceFile& tf, char direction) {
    std::vector<std::vector<uint8_t>> out;
    for (const TraceRecord& r : tf.records)
      if (r.direction == direction && r.channel == "link") out.push_back(r.bytes);
    return out;
  };
  EXPECT_EQ(chunks(sim_trace, kTraceToDevice).size(), 3u);  // "$PQDV,88", announce, identity
  EXPECT_EQ(chunks(sim_trace, kTraceToDevice), chunks(tool_trace, kTraceToDevice));
  // The tool took what it needed; the unit may have sent more after it.
  auto sent = chunks(sim_trace, kTraceFromDevice);
  const auto taken = chunks(tool_trace, kTraceFromDevice);
  ASSERT_GE(taken.size(), 2u);
  ASSERT_GE(sent.size(), taken.size());
  sent.resize(taken.size());
  EXPECT_EQ(sent, taken);
  std::remove(sim_path.c_str());
  std::remove(tool_path.c_str());
}

}  // namespace
}  // namespace vorn::sim::test
