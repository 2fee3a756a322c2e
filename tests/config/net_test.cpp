// The configuration exchange on real channels: the simulator's server on UDP
// loopback and on a pseudo-terminal, the tool's own serial and UDP layers.
// The live-data channel definition goes over UDP and its telegrams arrive at
// the tool's data socket through the loopback broadcast address.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "config/cfu_reader.h"
#include "config/config_exchange.h"
#include "config/data_channel.h"
#include "config_fixture.h"
#include "frame/app_fixture.h"
#include "frame/settings.h"
#include "sim/server.h"

namespace vorn::test {
namespace {

// The tool's link, exchange and console against a server stepped from the
// tool's pauses. Loopback datagrams arrive as they are sent, so UDP runs on
// a virtual clock; a pseudo-terminal hands bytes over a moment later, so it
// runs on the real one.
template <typename ClockType>
class NetFetch : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    link.pause_hook = [this](int ms) {
      server.step(0);
      clock.sleep_ms(ms);
      server.step(0);
    };
    stack.session.command_pause = kCommandPauseUdpMs;
  }
  ConfigLink io() { return ConfigLink{ctx, con, false, 24517, config_state}; }

  ClockType clock;
  sim::Server server{clock};
  vorn::testing::SessionStack stack{clock};
  UnitLink& link = *stack.session.link;
  ProtocolContext& ctx = *stack.session.proto;
  ConfigState& config_state = stack.session.config_state;
  Console& con = stack.session.con;
};

using UdpFetch = NetFetch<VirtualClock>;
using PtyFetch = NetFetch<SystemClock>;

TEST_F(UdpFetch, SeveralBlocks) {
  ASSERT_FALSE(server.add_unit(store_unit(), "127.0.0.1:0", ""));
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
  ConfigLink c = io();
  ASSERT_EQ(config_fetch_file(c, kFetchSystem), kFetchDone);
  EXPECT_EQ(slurp("tmp.sys"), slurp(data_path("store/multi.sys")));
  ASSERT_EQ(config_fetch_file(c, kFetchConfig), kFetchDone);
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data_path("store/one.cfu")));
}

TEST_F(PtyFetch, SeveralBlocks) {
  const std::string path = (dir_ / "com8").string();
  ASSERT_FALSE(server.add_unit(store_unit(), "", path));
  setenv("VORN_COM8", path.c_str(), 1);
  ASSERT_EQ(link_open(link, 1152, 0, 8), 1);
  ConfigLink c = io();
  ASSERT_EQ(config_fetch_file(c, kFetchSystem), kFetchDone);
  EXPECT_EQ(slurp("tmp.sys"), slurp(data_path("store/multi.sys")));
  ASSERT_EQ(config_fetch_file(c, kFetchConfig), kFetchDone);
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data_path("store/one.cfu")));
  EXPECT_EQ(config_fetch_file(c, kFetchBackupConfig), kFetchFailed);
  EXPECT_FALSE(fs::exists("tmpb.cfu"));
  link_close(link);
}

TEST_F(UdpFetch, SilenceLeavesNoFile) {
  sim::UnitDescription d = store_unit();
  d.faults.file_silence_after = 1;
  ASSERT_FALSE(server.add_unit(d, "127.0.0.1:0", ""));
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
  ConfigLink c = io();
  EXPECT_EQ(config_fetch_file(c, kFetchSystem), kFetchFailed);
  EXPECT_TRUE(only_files({}));
}

TEST_F(UdpFetch, BinaryImagesOfThisAndOfAnotherUnit) {
  sim::UnitDescription d = store_unit();
  d.config_image = {-33.25, 12, 0};
  ASSERT_FALSE(server.add_unit(d, "127.0.0.1:0", ""));
  d.faults.image = sim::ImageFault::kSerial;
  ASSERT_FALSE(server.add_unit(d, "127.0.0.2:0", ""));
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
  ConfigLink c = io();
  c.binary_config = true;
  ASSERT_EQ(config_fetch_file(c, kFetchConfig), kFetchDone);
  UnitConfig config;
  ConfigState state;
  Settings settings;
  config.file_name = "tmp.cfu";
  ASSERT_EQ(config_read_cfu(config, state, settings, 0), kCfuRead);
  EXPECT_DOUBLE_EQ(config.latitude, -33.25);
  ParamRecord r;
  EXPECT_EQ(params_read_image(c, r), kImageOk);

  udp_close(link.udp, kUdpLinkEndpoint);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.2", server.udp(1)->port(), 1), 0);
  EXPECT_EQ(params_read_image(c, r), kImageBad);
}

// Alt-e on a whole App over UDP: the unit acknowledges the line, and once its
// output is on, its telegrams reach the data socket on the unit's port + 6.
class DataChannel : public vorn::testing::AppFixture {
 protected:
  void SetUp() override {
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    AppFixture::SetUp();
  }
  // The unit on a free loopback port and the tool's link to it, as contact
  // leaves them; answers the unit's port.
  int connect(sim::UnitDescription d) {
    EXPECT_FALSE(server_.add_unit(std::move(d), "127.0.0.1:0", ""));
    App& a = app();
    const int port = server_.udp(0)->port();
    a.settings.udp_port = port;
    a.link->pause_hook = [&a, this](int ms) {
      server_.step(0);
      pause_ms(a.con, ms);
      server_.step(0);
    };
    a.link->udp.system_port = true;
    link_open(*a.link, 0, 0, kUdpLinkPortSwitch);
    EXPECT_GT(udp_open(a.link->udp, kUdpLinkEndpoint, "127.0.0.1", port, 1), 0);
    a.link->udp.unit_ip_address = inet_addr("127.0.0.1");
    return port;
  }
  SystemClock unit_clock_;
  sim::Server server_{unit_clock_};
};

TEST_F(DataChannel, DefinedOverUdpAndStreamingToTheLoopbackBroadcast) {
  App& a = app();
  const int port = connect(store_unit());

  keys("50\n<Return>\n<Esc>\n");
  EXPECT_EQ(config_set_data_channel(a), 0);  // Escape at the variables: nothing sent
  EXPECT_FALSE(server_.unit(0).output_line());

  keys("<Return>\n<PgDn>\n63 64W 70L\n<Return>\n");  // the interval given last time stays
  EXPECT_EQ(config_set_data_channel(a), 1);
  EXPECT_TRUE(screen_has(" - ok"));
  EXPECT_EQ(a.data_channel, cfg::kUdp6Slot);
  const std::string line =
      "UDP6  " + std::to_string(port + kDataPortOffset) + " 127.0.0.255 DAZOZA 50 88 63 64W 70L";
  ASSERT_TRUE(server_.unit(0).output_line());
  EXPECT_EQ(server_.unit(0).output_line()->text, line);
  const ChannelConfig& udp6 = a.config.channels[cfg::kUdp6Slot];
  EXPECT_EQ(udp6.port, port + kDataPortOffset);
  EXPECT_EQ(udp6.address_text, "127.0.0.255");
  EXPECT_EQ(udp6.interval, 50);
  EXPECT_EQ(udp6.token, 88);
  EXPECT_EQ(udp6.var_count, 3);
  EXPECT_EQ(udp6.vars[1].type, cfg::kTypeWord);
  EXPECT_EQ(a.config_state.data_interval, 50);
  EXPECT_EQ(a.config_state.data_variables, "63 64W 70L");

  UdpLayer data;
  ASSERT_EQ(udp_open_data_socket(data, 1, "127.0.0.255", port + kDataPortOffset), 1);
  set_unit_output(*a.proto, 1);
  uint8_t datagram[kUdpDatagramMax];
  int n = -1;
  for (int i = 0; i < 200 && n <= 0; ++i) {
    server_.step(5);
    n = udp_receive(data, kUdpDataEndpoint, datagram, sizeof datagram);
  }
  ASSERT_GT(n, 3);
  EXPECT_EQ(datagram[0], cat::kKindQLower);
  EXPECT_EQ(datagram[1], 1 + 4 + 2 + 4);  // token, then f32, i16 and i32 values
  EXPECT_EQ(datagram[2], kDataToken);
}

// With the unit's output on, its telegrams are ahead of the answer to the
// line: the output goes off first, so the answer judged is the unit's.
TEST_F(DataChannel, TelegramsOfTheRunningOutputAreNoAnswer) {
  sim::UnitDescription d = store_unit();
  d.channels.at(0).interval_ms = 5;
  connect(d);
  // The telegrams go to the tool's own socket, ahead of the answer.
  sim::Channel& ch = server_.unit(0).description().channels.at(0);
  ch.to_address = inet_addr("127.0.0.1");
  ch.to_port = udp_local_port(app().link->udp, kUdpLinkEndpoint);
  set_unit_output(*app().proto, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  server_.step(0);  // telegrams wait at the tool's socket
  ASSERT_GT(link_available(*app().link), 0);

  keys("<Return>\n<Return>\n");
  EXPECT_EQ(config_set_data_channel(app()), 1);
  EXPECT_TRUE(screen_has(" - ok"));
  EXPECT_FALSE(screen_has("not OK"));
  EXPECT_TRUE(server_.unit(0).output_line());
  EXPECT_FALSE(server_.unit(0).output_on());
}

}  // namespace
}  // namespace vorn::test
