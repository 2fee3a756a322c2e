// Contact over UDP loopback against simulated units on free ports: the
// discovery and the identity, a second unit's datagrams dropped by the sender
// filter, an identity without its blank, no unit with the operator's choices,
// and the auxiliary address rule (checked by the address and port it builds:
// sends to the unit's own network are refused, nothing leaves loopback).
#include <arpa/inet.h>

#include "contact_fixture.h"
#include "frame/contact.h"

namespace vorn::contact_test {
namespace {

class UdpContact : public ContactFixture {
 protected:
  int discover() {
    Settings& s = app().settings;
    return udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port);
  }
  UdpEndpoint& endpoint() { return app().link->udp.endpoints[kUdpLinkEndpoint]; }
};

TEST_F(UdpContact, DiscoveryFindsTheUnitThenContactIdentifiesIt) {
  const int port = udp_unit(sample("current.unit"));
  tool_on_udp("127.0.0.1", port);
  ASSERT_EQ(discover(), kDiscoverFound);
  EXPECT_EQ(app().link->udp.unit_serial_filter, 24517);
  EXPECT_EQ(app().link->udp.unit_ip_address, inet_addr("127.0.0.1"));
  EXPECT_EQ(app().settings.unit_address_text, "127.0.0.1");
  EXPECT_EQ(endpoint().destination.address, inet_addr("127.0.0.1"));

  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(app().link_state, 0);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(app().info.serial, 24517);
  EXPECT_TRUE(screen_has(" contact OK"));
  EXPECT_EQ(require_contact(app(), kRefuseWithoutContact), 1);
}

// The graph view's remembered scale belongs to a unit: a contact with the
// same serial number keeps it, one with another serial number forgets it.
TEST_F(UdpContact, GraphSettingsAreForgottenForAnotherUnit) {
  const int port = udp_unit(sample("current.unit"));
  tool_on_udp("127.0.0.1", port);
  ASSERT_EQ(discover(), kDiscoverFound);
  GraphState& g = app().live.graph;
  app().contact.last_unit_number = 24517;
  g.saved.graphs = 3;
  g.display_answer = "2,1";
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(g.saved.graphs, 3);
  app().contact.last_unit_number = 24000;
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(g.saved.graphs, 0);
  EXPECT_EQ(g.saved.vars[0], -1);
  EXPECT_TRUE(g.display_answer.empty());
  EXPECT_EQ(app().contact.last_unit_number, 24517);
}

// The second unit hears the discovery too and answers 100 ms later from its
// own address; the datagram arrives but never reaches the link's stream.
TEST_F(UdpContact, SecondUnitIsDroppedBySenderFilter) {
  const int port = udp_unit(sample("current.unit"));
  udp_unit(sample("second.unit"), "127.0.0.3", port);
  tool_on_udp("127.0.0.1", port);
  ASSERT_EQ(discover(), kDiscoverFound);
  EXPECT_EQ(app().link->udp.unit_serial_filter, 24517);
  pause_ms(app().con, 300);
  EXPECT_EQ(link_available(*app().link), 0);
  EXPECT_EQ(endpoint().last_sender.address, inet_addr("127.0.0.3"));
  EXPECT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_EQ(app().contact.unit_identity, "MRU5 5.06.11 Apr 12 2023 vorn unit");
  EXPECT_EQ(app().settings.unit_address_text, "127.0.0.1");
}

TEST_F(UdpContact, IdentityWithoutItsBlankIsNoUnit) {
  sim::UnitDescription d = sample("nospace.unit");
  const int port = udp_unit(d);
  tool_on_udp("127.0.0.1", port);
  ASSERT_EQ(discover(), kDiscoverFound);
  EXPECT_EQ(identify_unit(app()), -1);
  EXPECT_EQ(contact_unit(app(), kContactNormal), kNoContact);
  EXPECT_TRUE(app().contact.unit_identity.empty());
  EXPECT_EQ(app().link_state, -1);
  EXPECT_TRUE(screen_has(" - no contact with Unit"));
  EXPECT_EQ(require_contact(app(), kRefuseWithoutContact), 0);
  EXPECT_TRUE(screen_has(" - connection with MRU not established "));
  EXPECT_EQ(require_contact(app(), 0), 1);
}

struct ChoiceCase {
  const char* keys;
  int result;
  int rounds;  // searches made: one, and one more per other key
};

TEST_F(UdpContact, NoUnitAsksTheOperator) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  const int port = udp_unit(d);
  const ChoiceCase cases[] = {
      {"<Esc>\n", kDiscoverQuit, 1}, {"q\n", kDiscoverQuit, 1},
      {".\n", kDiscoverQuit, 1},     {"s\n", kDiscoverSkip, 1},
      {"c\n", kDiscoverOther, 1},    {"x\ny\nz\nc\n", kDiscoverOther, 4},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.keys);
    console_clear(app().con);
    tool_on_udp("127.0.0.1", port);
    keys(c.keys);
    const int64_t start = clock_.monotonic_ms();
    EXPECT_EQ(discover(), c.result);
    EXPECT_TRUE(screen_has(" - No Unit found on UDP"));
    // Each search round polls 100 times, pausing 20 ms after each empty poll.
    EXPECT_GE(clock_.monotonic_ms() - start, c.rounds * 2000);
    EXPECT_LT(clock_.monotonic_ms() - start, c.rounds * 2000 + 500);
  }
  // Every second other key brings the reminder once; each brings a new try.
  EXPECT_TRUE(screen_has(" - hit ESC , q or .  to quit, c to continue, s to skip connection"));
  EXPECT_TRUE(screen_has(" - trying again..."));
}

TEST_F(UdpContact, NoUnitWithAnAuxiliaryNumberTriesTheAlternate) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  tool_on_udp("127.0.0.1", udp_unit(d));
  app().settings.aux_address_number = 4;
  EXPECT_EQ(discover(), kDiscoverOther);
  EXPECT_TRUE(screen_has(" - No Unit found on UDP, trying Alternate IP.."));
  EXPECT_GE(clock_.monotonic_ms(), 4000);
}

// Start-up with auxiliary number 3: the unit found at its default address is
// told its new number and restarted; the tool then looks for it at
// 192.168.1.23, port 57553. That search is refused by the loopback guard, so
// the test checks the address and port, not traffic.
TEST_F(UdpContact, AuxiliaryNumberMovesTheUnitAndTheToolsAddress) {
  sim::UnitDescription d = sample("current.unit");
  d.restart_silence_ms = 3000;
  tool_on_udp("127.0.0.1", udp_unit(d));
  ASSERT_EQ(discover(), kDiscoverFound);
  app().settings.aux_address_number = 3;
  EXPECT_EQ(switch_aux_address(app(), kDiscoverFound, 0), kDiscoverOther);
  EXPECT_EQ(server_.unit(0).aux_address(), 3);
  EXPECT_EQ(server_.unit(0).counters().restarts, 1);
  EXPECT_TRUE(screen_has("MRU found. Change IP.."));
  EXPECT_TRUE(screen_has("Restarting Unit.. "));
  EXPECT_EQ(app().settings.unit_address_text, "192.168.1.23");
  EXPECT_EQ(app().settings.udp_port, 57553);
  EXPECT_EQ(endpoint().destination.address, inet_addr("192.168.1.23"));
  EXPECT_EQ(endpoint().destination.port, 57553);
  EXPECT_FALSE(udp_send_allowed(endpoint().destination.address));
  EXPECT_EQ(app().link->udp.unit_serial_filter, 0);

  // From the menu: another nonzero number changes nothing at once ...
  app().settings.aux_address_number = 5;
  EXPECT_EQ(switch_aux_address(app(), kDiscoverFound, 3), 0);
  EXPECT_EQ(app().settings.udp_port, 57553);
  // ... and back to 0 restores the unit's default address and port (the
  // search there is refused as well; "s", typed once the restart wait is
  // over, skips it).
  app().settings.aux_address_number = 0;
  keys("<wait 30000>\ns\n");
  EXPECT_EQ(switch_aux_address(app(), kDiscoverFound, 5), kDiscoverSkip);
  EXPECT_EQ(app().settings.unit_address_text, "192.168.1.20");
  EXPECT_EQ(app().settings.udp_port, 7550);
  EXPECT_EQ(endpoint().destination.port, 7550);
}

TEST_F(UdpContact, WithoutAUnitOnlyTheRecordIsReset) {
  app().info.serial = 1234;
  app().contact.unit_identity = "MRU5 old";
  app().info.unit_status_word = 0x11;
  app().settings.com_port = -1;
  EXPECT_EQ(contact_unit(app(), kContactResetOnly), kContactMade);
  EXPECT_EQ(app().info.serial, 0);
  EXPECT_TRUE(app().contact.unit_identity.empty());
  EXPECT_EQ(app().info.unit_status_word, 0u);
  EXPECT_EQ(app().info.unit_mode, kUnitModeUnknown);
  EXPECT_EQ(app().link_state, -1);
}

}  // namespace
}  // namespace vorn::contact_test
