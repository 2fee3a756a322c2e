// The main menu's way into the channel commands: F11 (the analogue output
// test, for the service right and a unit whose analogue outputs are on) and
// F10 (the module panel, with the unit's output and the live-data endpoint
// switched on around it).
#include <unistd.h>

#include <filesystem>

#include "frame/app_fixture.h"
#include "frame/main_menu.h"
#include "frame/settings.h"
#include "channel_fixture.h"

namespace vorn::channel_test {
namespace {

class MenuKeys : public vorn::testing::AppFixture {
 protected:
  // The unit on an in-memory link, answering at once.
  void attach_memory_unit() {
    unit_ = std::make_unique<sim::SimUnit>(sample("current.unit"), clock_);
    port_ = std::make_unique<sim::MemoryPort>(pipe_.unit());
    unit_->attach(*port_);
    pipe_.unit().on_receive = [this](MemoryEnd&) { unit_->poll(); };
    link_attach(*app().link, pipe_.tool());
    send_text(*app().link, cat::kRawBinaryOn);
  }

  // Plays the keys; the screen before the last key (which quits) is dumped.
  void keys_then_quit(const std::string& text) {
    keys(text + "<screen>\nQ\n");
    script_.screen_path = (std::filesystem::temp_directory_path() /
                           ("vorn-menu-keys-" + std::to_string(getpid()) + ".txt"))
                              .string();
    std::filesystem::remove(script_.screen_path);
  }
  // True when the dumped screen showed the text.
  bool dump_has(const std::string& text) {
    const auto dumps = read_dumps(script_.screen_path);
    std::filesystem::remove(script_.screen_path);
    for (const auto& dump : dumps)
      for (const std::string& row : dump)
        if (row.find(text) != std::string::npos) return true;
    return false;
  }

  MemoryPipe pipe_;
  std::unique_ptr<sim::MemoryPort> port_;
  std::unique_ptr<sim::SimUnit> unit_;
};

TEST_F(MenuKeys, F11NeedsTheServiceRight) {
  app().settings.access_level = kRightBasic;
  app().info.unit_status_word = 0x41;
  keys_then_quit("<F11>\n<screen>\nx\n");  // a dump while the refusal waits for its key
  main_loop(app());
  EXPECT_TRUE(dump_has("Wrong authorization level"));
}

TEST_F(MenuKeys, F11WithoutAnalogOutputs) {
  app().settings.access_level = kRightBasic | kRightService;
  app().info.unit_status_word = 0x01;
  keys_then_quit("<F11>\n");
  main_loop(app());
  EXPECT_TRUE(dump_has("Analog not enabled..."));
}

TEST_F(MenuKeys, F11RunsTheAnalogOutputTest) {
  app().settings.access_level = kRightBasic | kRightService;
  app().info.unit_status_word = 0x41;
  attach_memory_unit();
  keys_then_quit("<F11>\nx\n");
  main_loop(app());
  EXPECT_TRUE(dump_has("Initial state a3c5 ok"));
}

TEST_F(MenuKeys, F10RunsThePanelWithTheOutputOnAroundIt) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  sim::Server server(clock_);
  sim::UnitDescription d = sample("module.unit");
  d.module.report_ms = 100;
  ASSERT_FALSE(server.add_unit(d, "127.0.0.1:0", ""));
  UnitLink& link = *app().link;
  link.pause_hook = [this, &server](int ms) {
    server.step(0);
    pause_ms(app().con, ms);
    server.step(0);
  };
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
  app().command_pause = kCommandPauseUdpMs;
  app().config.unit_address = "127.0.0.1";
  send_text(link, cat::kRawBinaryOn);
  server.step(0);
  bool output_on_in_panel = false;
  keys_then_quit("<F10>\n<wait 1000>\nm\n<wait 300>\nq\n");
  server.on_log = [&](const std::string&) { output_on_in_panel = server.unit(0).output_on(); };
  server.unit(0).on_log = server.on_log;
  main_loop(app());
  server.step(0);
  EXPECT_TRUE(output_on_in_panel);  // the module's order came while the output was on
  EXPECT_FALSE(server.unit(0).output_on());
  EXPECT_EQ(link.udp.endpoints[kUdpDataEndpoint].enable, 0);
  EXPECT_TRUE(dump_has("System active"));
}

// Data channel 8 stands for the first UDP channel, as in the data views:
// the panel's live-data endpoint is that channel's.
TEST_F(MenuKeys, F10TakesDataChannel8AsTheFirstUdpChannel) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  sim::Server server(clock_);
  ASSERT_FALSE(server.add_unit(sample("module.unit"), "127.0.0.1:0", ""));
  UnitLink& link = *app().link;
  int data_port = -1;
  link.pause_hook = [&](int ms) {
    server.step(0);
    pause_ms(app().con, ms);
    if (link.udp.endpoints[kUdpDataEndpoint].enable != 0)
      data_port = link.udp.endpoints[kUdpDataEndpoint].destination.port;
  };
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", server.udp(0)->port(), 1), 0);
  app().command_pause = kCommandPauseUdpMs;
  app().config.unit_address = "127.0.0.1";
  app().config.channels[8].port = 0;
  app().config.channels[cfg::kFirstUdpSlot].port = 7399;
  app().data_channel = 8;
  keys_then_quit("<F10>\n<wait 500>\nq\n");
  main_loop(app());
  EXPECT_EQ(data_port, 7399);
}

}  // namespace
}  // namespace vorn::channel_test
