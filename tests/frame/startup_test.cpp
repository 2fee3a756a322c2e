// Start-up: the COM port and baud prompts, a port that cannot be opened,
// the switch to UDP, the usage screen and the orderly end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "app_fixture.h"

namespace vorn {
namespace {

using testing::AppFixture;

class Startup : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    setenv("VORN_SHARE", ::testing::TempDir().c_str(), 1);
    setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);  // UDP start-up searches the unit's address
    setenv("VORN_COM5", "/nonexistent/vorn-com5", 1);
  }
  int run(const std::vector<std::string>& args) {
    try {
      return program_main(app(), args);
    } catch (const ProgramExit& end) {
      return 100 + end.code;  // ended early
    }
  }
};

TEST_F(Startup, PortThatCannotBeOpenedAsksAgainAndDotEnds) {
  keys("<screen>\nx\n<Return>\n<Return>\n.\n");
  EXPECT_EQ(run({"-c5", "-b96"}), 100);
  EXPECT_TRUE(screen_has("Could not open COM5"));
  EXPECT_TRUE(screen_has(" Select COM port (0=udp 1,2..  ):"));
  EXPECT_TRUE(screen_has(" Select VORN baud          :    "));
}

// A rate the port does not take (a stand-in reports so; a pseudo-terminal
// takes any) fails the open with a line that names it.
TEST_F(Startup, RateThePortDidNotTakeIsNamed) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  setenv("VORN_COM5", ::ptsname(master), 1);
  app().link->port_rate = [] { return 115200; };
  keys(".\n");
  EXPECT_EQ(run({"-c5", "-b2304"}), 100);
  EXPECT_TRUE(screen_has(" - COM5 did not take 230400 baud"));
  EXPECT_TRUE(screen_has("Could not open COM5"));
  link_close(*app().link);
  ::close(master);
}

TEST_F(Startup, EscapeAtTheComPromptEnds) {
  keys("<Esc>\n");
  EXPECT_EQ(run({}), 100);
}

TEST_F(Startup, MinusOneWorksWithoutAUnit) {
  keys("-1\n<Return>\nQ\n");
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(app().settings.com_port, -1);
  EXPECT_TRUE(screen_has(" - VORN says Good Bye ;}"));
  EXPECT_TRUE(screen_has(" - Think About It !"));
}

// -os: a 0x90 byte starts the 12-byte frame with its CRC-8 in the receiver.
TEST_F(Startup, StimOptionReachesTheReceiver) {
  keys("-1\n<Return>\nQ\n");
  EXPECT_EQ(run({"-os"}), 0);
  uint8_t bytes[12] = {0x90, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  bytes[11] = crc8(bytes, 11);
  RxFrame frame{};
  int result = kRxNoByte;
  for (uint8_t b : bytes) result = rx_step(app().rx, *app().link, kRxFeedBit | b, frame);
  EXPECT_EQ(result, kRxStimFrame);
  EXPECT_EQ(app().rx.header_errors, 0);
}

TEST_F(Startup, UdpOptionSwitchesTheLinkWithoutPrompts) {
  keys("c\nQ\n");  // no unit answers: 'c' goes on without one
  EXPECT_EQ(run({"-U7551"}), 0);
  EXPECT_EQ(app().settings.udp_port, 7551);
  EXPECT_EQ(app().command_pause, 50);
  EXPECT_EQ(app().data_channel, 9);
  EXPECT_EQ(app().link->udp_mode, 1);
  EXPECT_FALSE(screen_has("Select COM port"));
}

TEST_F(Startup, PortAbove5000AtThePromptIsUdp) {
  keys("7552\n<Return>\nc\nQ\n");
  EXPECT_EQ(run({}), 0);
  EXPECT_EQ(app().settings.com_port, 0);
  EXPECT_EQ(app().settings.udp_port, 7552);
}

TEST_F(Startup, BadBaudOptionAndUsageScreen) {
  keys("x\n<screen>\n.\n");
  EXPECT_EQ(run({"-b50", "-V"}), 100);
  EXPECT_TRUE(screen_has("Bad option  '-V'"));
  EXPECT_TRUE(screen_has("-zn   log file extention n=t cds   n=c  tsa"));
}

// A used App reset again holds what a new one holds; the console keeps its
// key script, and the graph history gives its storage back but keeps the
// size a test set.
TEST_F(Startup, ResetGivesAUsedAppItsStartValues) {
  const auto fresh = std::make_unique<App>();
  keys("Q\n");
  App& a = app();
  a.settings.com_port = 4;
  a.program_name = "other";
  a.option_words = {"-V"};
  a.link_state = 3;
  a.data_channel = 9;
  a.command_pause = kCommandPauseUdpMs;
  a.start_time = 7;
  a.message_board = "board";
  a.info.serial = 5;
  a.window_open = true;
  a.ended = true;
  a.graph_history.set_capacity(4, 10);
  ASSERT_TRUE(a.graph_history.ensure());

  app_reset(a, clock_, frontend_);
  EXPECT_EQ(a.settings.com_port, fresh->settings.com_port);
  EXPECT_EQ(a.program_name, fresh->program_name);
  EXPECT_TRUE(a.option_words.empty());
  EXPECT_EQ(a.link_state, fresh->link_state);
  EXPECT_EQ(a.data_channel, fresh->data_channel);
  EXPECT_EQ(a.command_pause, fresh->command_pause);
  EXPECT_EQ(a.start_time, fresh->start_time);
  EXPECT_EQ(a.message_board, fresh->message_board);
  EXPECT_EQ(a.info.serial, fresh->info.serial);
  EXPECT_FALSE(a.window_open);
  EXPECT_FALSE(a.ended);
  EXPECT_EQ(a.con.script, &script_);
  EXPECT_FALSE(a.graph_history.allocated());
  EXPECT_EQ(a.graph_history.variables(), 4);
  EXPECT_EQ(a.graph_history.samples(), 10);
}

}  // namespace
}  // namespace vorn
