// The link record itself: which channel link_open chooses, pause_ms, and the
// in-memory pair with its bounded inboxes and receive hook.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "link/memory_link.h"
#include "link/unit_link.h"

namespace vorn {
namespace {

// The link runs on a VirtualClock, so pauses move virtual time and the test never sleeps.
class Link : public ::testing::Test {
 protected:
  VirtualClock clock;
  UnitLink link{clock};
};

TEST_F(Link, OpenChoosesTheChannelByPortNumber) {
  // A port above 5000 selects UDP and returns 1 without opening any socket. The loop below shows 0
  // through 5000, the boundary included, select serial and return 0.
  EXPECT_EQ(link_open(link, 0, 0, 5001), 1);
  EXPECT_EQ(link.udp_mode, 1);
  EXPECT_EQ(link.channel, &link.udp_channel);
  EXPECT_EQ(link.udp.endpoints[kUdpLinkEndpoint].socket, -1) << "nothing is opened";
  EXPECT_EQ(link_open(link, 0, 0, 65535), 1);

  for (int port : {0, 40, 5000}) {
    EXPECT_EQ(link_open(link, 96, 0, port), 0) << port;
    EXPECT_EQ(link.udp_mode, 0);
    EXPECT_EQ(link.channel, &link.serial_channel);
  }
}

// In UDP mode with no sockets, reads give 0 and a write still reports its full length, so callers
// see no error.
TEST_F(Link, UdpModeWithoutSocketsIsHarmless) {
  link_open(link, 0, 0, 5001);
  EXPECT_EQ(link_available(link), 0);
  EXPECT_EQ(link_read_byte(link), 0);
  const uint8_t data[] = {1, 2};
  EXPECT_EQ(link_write(link, data, 2), 2);
  link_purge(link);
  link_close(link);
}

TEST_F(Link, PauseGoesThroughTheHookOrTheClock) {
  // A negative pause returns 0 and leaves the clock at 0.
  EXPECT_EQ(pause_ms(link, -5), 0);
  EXPECT_EQ(pause_ms(link, 30), 30);
  EXPECT_EQ(clock.monotonic_ms(), 30);
  std::vector<int> pauses;
  link.pause_hook = [&](int ms) { pauses.push_back(ms); };
  // With a hook set, the pause goes to the hook alone, so the clock stays at the 30 it reached
  // before.
  EXPECT_EQ(pause_ms(link, 7), 7);
  EXPECT_EQ(pauses, std::vector<int>{7});
  EXPECT_EQ(clock.monotonic_ms(), 30);
}

// Bytes written through the link arrive at pipe.unit(), and bytes the unit writes arrive at the
// link; link_write_byte answers the byte it sent.
TEST(MemoryLink, EndsAreConnected) {
  VirtualClock clock;
  UnitLink link{clock};
  MemoryPipe pipe;
  link_attach(link, pipe.tool());
  const uint8_t frame[] = {'C', 1, 8, 8};
  EXPECT_EQ(link_write(link, frame, 4), 4);
  EXPECT_EQ(link_write_byte(link, '!'), '!');
  EXPECT_EQ(pipe.unit().available(), 5);
  EXPECT_EQ(pipe.unit().read_byte(), 'C');

  pipe.unit().write(frame, 4);
  EXPECT_EQ(link_available(link), 4);
  EXPECT_EQ(link_pending(link), 4);
  EXPECT_EQ(link_read_byte(link), 'C');
  link_purge(link);
  EXPECT_EQ(link_available(link), 0);
  // An empty inbox answers -1 from a read.
  EXPECT_EQ(link_read_byte(link), -1);
}

// With a capacity of 4, a six-byte write takes 4 and a further byte is refused with -1. One read
// frees room for exactly one byte, and a negative length is refused with -1.
TEST(MemoryLink, InboxesAreBounded) {
  MemoryPipe pipe(4);
  const uint8_t six[] = {1, 2, 3, 4, 5, 6};
  EXPECT_EQ(pipe.tool().write(six, 6), 4);
  EXPECT_EQ(pipe.tool().write_byte(9), -1);
  EXPECT_EQ(pipe.unit().read_byte(), 1);
  EXPECT_EQ(pipe.tool().write_byte(9), 9);
  EXPECT_EQ(pipe.tool().write(six, -1), -1);
}

// The hook runs on the first incoming byte, drains the inbox and answers at once. It clears
// itself, so the second 'C' calls nothing.
TEST(MemoryLink, ReceiveHookAnswersAtOnce) {
  MemoryPipe pipe;
  int calls = 0;
  pipe.unit().on_receive = [&](MemoryEnd& self) {
    ++calls;
    while (self.read_byte() >= 0) {
    }
    self.write_byte('a');
    self.on_receive = nullptr;  // a hook may clear itself
  };
  pipe.tool().write_byte('C');
  pipe.tool().write_byte('C');
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(pipe.tool().available(), 1);
}

TEST(MemoryLink, EndsWorkAcrossThreads) {
  MemoryPipe pipe;
  constexpr int kBytes = 20000;
  // The writer retries whenever the inbox is full and write_byte answers -1, so all 20000 bytes
  // get through.
  std::thread unit([&] {
    for (int i = 0; i < kBytes;)
      if (pipe.unit().write_byte(i & 0xFF) >= 0) ++i;
  });
  int received = 0;
  bool in_order = true;
  while (received < kBytes) {
    const int b = pipe.tool().read_byte();
    if (b < 0) continue;
    // Byte i must arrive as i & 0xFF, so any loss or reordering across threads turns in_order
    // false.
    in_order &= b == (received & 0xFF);
    ++received;
  }
  unit.join();
  EXPECT_TRUE(in_order);
}

}  // namespace
}  // namespace vorn
