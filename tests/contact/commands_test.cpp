// The contact commands of the main menu, run through the menu's dispatch:
// B (baud and parity of a serial link), 3 (another COM port or UDP port,
// then the pushed reconnect), M (restart with or without the service right),
// Alt-i (auxiliary number prompt).
#include <arpa/inet.h>

#include <algorithm>
#include <string>

#include "console/keycodes.h"
#include "contact_fixture.h"
#include "frame/contact.h"
#include "frame/main_menu.h"
#include "link/memory_link.h"

namespace vorn::contact_test {
namespace {

class Commands : public ContactFixture {
 protected:
  void run(int key) { menu_dispatch(app(), menu_, key); }
  // Runs the key the last command pushed for the next pass of the main loop.
  int pushed() { return app().con.key_pushed ? app().con.pushed_key : 0; }
  // A unit on a free loopback port that the COM prompt accepts (5001..16000).
  int udp_unit_below_16000() {
    for (int port = 7551; port < 16000; ++port) {
      const int before = server_.units();
      if (!server_.add_unit(sample("current.unit"), "127.0.0.1:" + std::to_string(port), ""))
        return port;
      EXPECT_EQ(server_.units(), before);
    }
    ADD_FAILURE() << "no free port";
    return 0;
  }
  std::string sent(MemoryPipe& pipe) {
    std::string out;
    for (int b; (b = pipe.unit().read_byte()) >= 0;) out += static_cast<char>(b);
    return out;
  }

  MenuState menu_;
};

TEST_F(Commands, BaudAndParityOnlyForASerialLink) {
  app().settings.com_port = 0;
  run('B');
  EXPECT_FALSE(screen_has("Select VORN baud"));

  sim::UnitDescription d = sample("current.unit");
  pty_unit(d, 4);
  Settings& s = app().settings;
  s.com_port = 4;
  s.baud_index = 5;
  ASSERT_EQ(link_open(*app().link, 384, 0, 4), 1);
  app().contact.parity_tries = kParityTriesAll;

  keys("1\n1\n<Return>\n<Esc>\n");  // Escape at the parity: nothing changes
  run('B');
  EXPECT_EQ(s.baud_index, 5);
  EXPECT_EQ(app().contact.parity_tries, kParityTriesAll);

  keys("1\n1\n<Return>\n<Up>\n<Up>\n<Return>\n");
  run('B');
  EXPECT_TRUE(screen_has("Select VORN baud  : 115k"));
  EXPECT_TRUE(screen_has("Select VORN mode  : 8 data even parity"));
  EXPECT_EQ(s.baud_index, 7);
  EXPECT_EQ(s.parity, 2);
  EXPECT_EQ(app().contact.parity_tries, kParityTriesOne);
  EXPECT_EQ(menu_.panel_code, kPanelWhole);
  const auto line = server_.pty(0)->line();
  EXPECT_EQ(line->baud, 115200);
  EXPECT_EQ(line->parity, 2);

  // A rate the port does not take is named, and the rate in use stays.
  app().link->port_rate = [this] { return std::min(serial_rate(app().link->serial, 0), 115200); };
  keys("2\n3\n<Return>\n<Return>\n");
  run('B');
  EXPECT_TRUE(screen_has(" - COM4 did not take 230400 baud"));
  EXPECT_EQ(s.baud_index, 7);
}

TEST_F(Commands, ComPortAbove5000IsUdpAndReconnects) {
  const int port = udp_unit_below_16000();
  Settings& s = app().settings;
  s.com_port = -1;
  s.unit_address_text = "127.0.0.1";
  s.udp_system_port = 1;
  s.aux_address_number = 2;
  keys(std::to_string(port) + "\n<Return>\n" + kQuiet);
  run('3');
  EXPECT_EQ(s.com_port, 0);
  EXPECT_EQ(s.udp_port, port);
  EXPECT_EQ(s.aux_address_number, 0);
  EXPECT_EQ(app().command_pause, kCommandPauseUdpMs);
  EXPECT_EQ(app().data_channel, kUdpDataChannel);
  EXPECT_EQ(app().link->udp_mode, 1);
  EXPECT_EQ(app().link->udp.unit_serial_filter, 24517);
  ASSERT_EQ(pushed(), '?');

  run(key_wait(app().con));
  EXPECT_EQ(app().link_state, 0);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(app().info.serial, 24517);
  EXPECT_EQ(menu_.panel_code, kPanelWhole);
}

TEST_F(Commands, ComPortThatCannotBeOpened) {
  setenv("VORN_COM7", "/nonexistent/vorn-com7", 1);
  const std::string cases[] = {"7\n<Return>\n<Return>\n.\n", "7\n<Return>\n<Return>\nx\n"};
  const int pushes[] = {0, '?'};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(cases[i]);
    console_clear(app().con);
    keys(cases[i]);
    run('3');
    EXPECT_TRUE(screen_has("Could not open COM7"));
    EXPECT_EQ(app().settings.com_port, 7);
    EXPECT_EQ(pushed(), pushes[i]);
    if (pushed()) key_wait(app().con);
  }
}

struct RestartCase {
  int access_level;
  int unit_mode;
  std::string keys;
  const char* sentence;  // nullptr: nothing sent
};

TEST_F(Commands, RestartCommand) {
  const RestartCase cases[] = {
      {1, 0, "x\n" + kQuiet, "$PQDV,28,48\r\n"},  // refused right: normal restart
      {3, 3, "<Return>\n" + kQuiet, "$PQDV,28,57\r\n"},
      {3, 0, "4\n<Return>\n" + kQuiet, "$PQDV,28,66\r\n"},
      {3, 0, "<Esc>\n", nullptr},
  };
  for (const RestartCase& c : cases) {
    SCOPED_TRACE(c.keys);
    MemoryPipe pipe;
    link_attach(*app().link, pipe.tool());
    console_clear(app().con);
    app().settings.access_level = c.access_level;
    app().info.unit_mode = c.unit_mode;
    app().config_state.verbose_mask = 12;
    keys(c.keys);
    run('M');
    const std::string out = sent(pipe);
    if (!c.sentence) {
      EXPECT_TRUE(out.empty());
      EXPECT_EQ(pushed(), 0);
      continue;
    }
    EXPECT_EQ(out.substr(0, 13), c.sentence);
    EXPECT_EQ(screen_has("Restarting.."), c.access_level == 1);
    EXPECT_EQ(app().config_state.verbose_mask, 0);
    EXPECT_EQ(pushed(), '?');
    key_wait(app().con);
  }
}

TEST_F(Commands, AuxiliaryNumberNeedsNoUnitToChangeToANumber) {
  // From 4 to 6: nothing happens at once; the number is kept.
  app().settings.aux_address_number = 4;
  keys("6\n<Return>\n");
  run(key::alt('i'));
  EXPECT_TRUE(screen_has("Set MRU Aux IP (0..19):"));
  EXPECT_EQ(app().settings.aux_address_number, 6);
  keys("<Esc>\n");
  run(key::alt('i'));
  EXPECT_EQ(app().settings.aux_address_number, 6);
}

}  // namespace
}  // namespace vorn::contact_test
