// The boot monitor over UDP loopback: the restart datagram makes the
// simulated unit's monitor greet, the search finds it and the session
// turns to monitor contact; a search without a greeting is abandoned; a
// greeting from another address does not count; the test datagrams.
#include "console/keycodes.h"
#include "service/service_commands.h"
#include "service_fixture.h"
#include "unit/unit_info.h"

namespace vorn::service_test {
namespace {

class Monitor : public ServiceFixture {};

TEST_F(Monitor, RestartThenContactFindsTheMonitor) {
  connect(sample("current.unit"));
  play(kQuiet);
  cmd_monitor_restart(app());
  EXPECT_TRUE(screen_has("..sending Restart command to Monitor"));
  cmd_monitor_contact(app());
  EXPECT_TRUE(screen_has("MRU Monitor found:"));
  EXPECT_TRUE(screen_has("MRU Monitor 2.14 ready"));
  EXPECT_EQ(app().link_state, kLinkMonitorContact);
  EXPECT_EQ(app().info.unit_mode, kUnitModeMonitor);
  EXPECT_STREQ(mode_name(app().info.unit_mode), "Monitor");
  EXPECT_TRUE(app().contact.unit_identity.empty());
  EXPECT_EQ(app().info.unit_status_word, 0u);
}

// No greeting: Esc ends the search, "." gives up; nothing changes.
TEST_F(Monitor, SearchWithoutAGreetingIsAbandoned) {
  connect(sample("current.unit"));
  play("<wait 3000>\n<Esc>\n.\n" + kQuiet);
  const int64_t start = clock_.monotonic_ms();
  cmd_monitor_contact(app());
  EXPECT_TRUE(screen_has("No contact with Monitor"));
  EXPECT_LT(clock_.monotonic_ms() - start, 10000);
  EXPECT_EQ(app().link_state, kLinkContact);
}

// Without any key the search gives up after its hundred rounds of a second.
TEST_F(Monitor, SearchGivesUpAfterAHundredRounds) {
  connect(sample("current.unit"));
  play(kQuiet);
  const int64_t start = clock_.monotonic_ms();
  EXPECT_FALSE(monitor_search(app()));
  EXPECT_GE(clock_.monotonic_ms() - start, 100000);
  EXPECT_LT(clock_.monotonic_ms() - start, 102000);
}

// A greeting from another loopback address is not the unit's monitor, also
// when no sender filter stands (a unit given by its address, not discovered).
TEST_F(Monitor, GreetingFromAnotherAddressIsIgnored) {
  connect(sample("current.unit"));
  app().link->udp.unit_serial_filter = 0;
  play(kQuiet);
  bool sent = false;
  clock_.after_serve = [&] {
    if (sent) return;
    sent = true;
    stranger_sends("MRU Monitor 9.99 elsewhere", tool_port());
  };
  const bool found = monitor_search(app());
  clock_.after_serve = nullptr;
  EXPECT_TRUE(sent);
  EXPECT_FALSE(found);
  EXPECT_FALSE(screen_has("MRU Monitor found"));
}

// The F9 and F11 datagrams carry their own sequence bytes, counted on.
TEST_F(Monitor, TestDatagramsCountTheirSequences) {
  connect(sample("current.unit"));
  cmd_test_datagram_f9(app());
  cmd_test_datagram_f9(app());
  cmd_test_datagram_f11(app());
  EXPECT_EQ(app().service.f9_sequence, 2);
  EXPECT_EQ(app().service.f11_sequence, 1);
}

}  // namespace
}  // namespace vorn::service_test
