// The main menu's live-data keys on a whole App with a simulated unit: L
// runs the text view on the data channel, Alt-l first asks for the UDP
// channel on a UDP link, and a view that cannot start leaves "- hit a key".
#include <gtest/gtest.h>

#include "console/keycodes.h"
#include "frame/main_menu.h"
#include "unit/unit_fixture.h"

namespace vorn::testing {
namespace {

class LiveDataKeys : public UnitFixture {
 protected:
  // The unit's channels in the App's configuration, as a fetch would give them.
  void connect_streaming(int interval_ms) {
    sim::UnitDescription d = sim::test::sample("current.unit");
    d.status_interval_ms = 0;
    for (sim::Channel& ch : d.channels) ch.interval_ms = ch.slot == 9 ? interval_ms : 0;
    connect(d);
    for (const sim::Channel& ch : d.channels) {
      ChannelConfig& c = app().config.channels[ch.slot];
      c.protocol = static_cast<int16_t>(ch.protocol);
      c.token = static_cast<int16_t>(ch.token);
      c.interval = static_cast<int16_t>(ch.interval_ms);
      c.var_count = static_cast<int16_t>(ch.vars.size());
      for (size_t i = 0; i < ch.vars.size(); ++i)
        c.vars[i] = {static_cast<int16_t>(ch.vars[i].number),
                     static_cast<int16_t>(ch.vars[i].type)};
    }
    app().data_channel = kUdpDataChannel;
  }
  MenuState state_;
};

TEST_F(LiveDataKeys, LShowsTheDataChannel) {
  connect_streaming(100);
  keys("<wait 1000>\nq\n");
  menu_dispatch(app(), state_, 'L');
  EXPECT_TRUE(screen_has("Cycle time:   100 ms"));
  EXPECT_TRUE(screen_has("63  Roll         [ang] :"));
  EXPECT_EQ(state_.panel_code, kPanelEverything);
  EXPECT_FALSE(unit_->output_on());
  EXPECT_TRUE(script_.done());
}

// Alt-l on a UDP link: channel 2 is data channel 10, which has no protocol.
TEST_F(LiveDataKeys, AltLAsksForTheUdpChannel) {
  connect_streaming(100);
  app().link->udp_mode = 1;
  app().link->udp.system_port = true;
  keys("2\n<Return>\nx\n");
  menu_dispatch(app(), state_, key::alt('l'));
  EXPECT_EQ(app().data_channel, 10);
  EXPECT_TRUE(screen_has("Select UDP channel(1..7):"));
  EXPECT_TRUE(screen_has("No valid data protocol found for channel UDP2"));
  EXPECT_TRUE(script_.done());  // the key of "- hit a key"
}

// On a serial link Alt-l asks nothing.
TEST_F(LiveDataKeys, AltLOnSerialIsL) {
  connect_streaming(100);
  keys("<wait 300>\nq\n");
  menu_dispatch(app(), state_, key::alt('l'));
  EXPECT_EQ(app().data_channel, kUdpDataChannel);
  EXPECT_FALSE(screen_has("Select UDP channel"));
  EXPECT_TRUE(screen_has("Cycle time:   100 ms"));
}

// Without contact the program's connection check refuses, then "- hit a key".
TEST_F(LiveDataKeys, NoContact) {
  connect_streaming(100);
  app().link_state = kLinkNoContact;
  keys("x\n");
  menu_dispatch(app(), state_, 'L');
  EXPECT_TRUE(screen_has(" - connection with MRU not established "));
  EXPECT_TRUE(script_.done());
}

}  // namespace
}  // namespace vorn::testing
