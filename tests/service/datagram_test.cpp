// The raw datagrams of the test menu, as a socket in the unit's place
// receives them, and the speed and heading stream's steps and keys.
#include "service/inject_menu.h"
#include "service/service_commands.h"
#include "service_fixture.h"

namespace vorn::service_test {
namespace {

class Datagrams : public ServiceFixture {
 protected:
  // A socket on 127.0.0.1 that the link's endpoint 1 sends to instead of the unit.
  void catch_sends() {
    // Binding to port 0 lets the system pick a free port, and getsockname reads back the one it
    // chose. That address and port become the destination of the link's endpoint, so every later
    // send reaches this socket instead of the unit.
    catcher_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = inet_addr("127.0.0.1");
    ::bind(catcher_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(catcher_, reinterpret_cast<sockaddr*>(&a), &n);
    UdpEndpoint& ep = app().link->udp.endpoints[kUdpLinkEndpoint];
    ep.destination.address = a.sin_addr.s_addr;
    ep.destination.port = ntohs(a.sin_port);
  }
  std::string caught() {
    char buffer[600];
    // MSG_DONTWAIT returns at once, so a datagram that was never sent shows up as an empty string
    // and a failed comparison rather than a hung test. A datagram longer than 600 bytes would come
    // back cut short.
    const ssize_t n = ::recv(catcher_, buffer, sizeof buffer, MSG_DONTWAIT);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
  }
  void TearDown() override {
    // The catcher is closed before the fixture's own teardown runs.
    if (catcher_ >= 0) ::close(catcher_);
    ServiceFixture::TearDown();
  }
  int catcher_ = -1;
};

// The datagrams are read back in the order they were sent. The two F9 datagrams differ only in
// their sixth byte, 0 and then 1, because the F9 sequence counts on between the sends.
TEST_F(Datagrams, TestAndRestartDatagramsHoldTheirBytes) {
  connect(sample("current.unit"));
  catch_sends();
  cmd_test_datagram_f9(app());
  cmd_test_datagram_f9(app());
  cmd_test_datagram_f11(app());
  cmd_monitor_restart(app());
  const std::string f9 = std::string("JX\x00\x14\x2e", 5);
  const std::string f9_rest("\x07" "a\x00\x00\x30\x39\x00\x00\x10\xe1\x00\x00\x05\x4d\x00\x00\x00\x00",
                            18);
  EXPECT_EQ(caught(), f9 + std::string(1, '\0') + f9_rest);
  EXPECT_EQ(caught(), f9 + std::string(1, '\1') + f9_rest);
  EXPECT_EQ(caught(), std::string("JX\x00\x04\x34\x00\x00\x01", 8));
  EXPECT_EQ(caught(), std::string("C\x0c\x21\x01RSTARMON\x00\x00", 14));
}

TEST(SpeedStream, SpeedTurnsAtTheTopAndAtZero) {
  SpeedStream st;
  int steps = 0;
  // Starting at zero and going up, the step changes sign after 301 steps, at a speed above 3.0.
  // The second loop runs while the step is negative, and the speed must then stand at exactly 0.0,
  // so the next step gives 0.01.
  while (st.step > 0 && steps < 1000) {
    speed_step(st);
    ++steps;
  }
  EXPECT_EQ(steps, 301);
  EXPECT_GT(st.speed, 3.0);
  while (st.step < 0 && steps < 2000) {
    speed_step(st);
    ++steps;
  }
  EXPECT_EQ(st.speed, 0.0);
  speed_step(st);
  EXPECT_NEAR(st.speed, 0.01, 1e-9);
}

TEST(SpeedStream, KeysChangeStepPeriodAndWrapTheHeading) {
  struct Case {
    int key;
    double step, period, heading;
    bool goes_on;
  };
  const Case cases[] = {
      {'+', 0.02, 250, 10, true}, {'-', 0.005, 250, 10, true}, {'>', 0.01, 500, 10, true},
      {'<', 0.01, 125, 10, true}, {'H', 0.01, 250, 11, true},  {'h', 0.01, 250, 9, true},
      {'.', 0.01, 250, 10, false},
  };
  for (const Case& c : cases) {
    SpeedStream st;
    st.heading = 10;
    // Each key starts from a fresh stream with step 0.01, period 250 and heading 10. The keys
    // double or halve the step or the period, or move the heading by one; '.' alone returns false.
    EXPECT_EQ(speed_key(st, c.key), c.goes_on) << static_cast<char>(c.key);
    EXPECT_DOUBLE_EQ(st.step, c.step) << static_cast<char>(c.key);
    EXPECT_DOUBLE_EQ(st.period_ms, c.period) << static_cast<char>(c.key);
    EXPECT_DOUBLE_EQ(st.heading, c.heading) << static_cast<char>(c.key);
  }
  SpeedStream top;
  top.heading = 359;
  speed_key(top, 'H');
  EXPECT_EQ(top.heading, 0);
  SpeedStream bottom;
  // A heading just above zero is expected to land on exactly 359 after 'h', not on 359.00001.
  bottom.heading = 0.00001;
  speed_key(bottom, 'h');
  EXPECT_EQ(bottom.heading, 359);
}

}  // namespace
}  // namespace vorn::service_test
