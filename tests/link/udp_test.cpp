// The UDP link on loopback: the byte stream of endpoint 1 and the live-data
// endpoint 2, the sender filter, the gather flush and mode 2, purge, and the
// loopback guard; the receiver ending an item at its datagram's end. Peers are plain sockets on free ports of 127.0.0.1 and
// 127.0.0.2; the link binds ports the system chooses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "link/unit_link.h"
#include "protocol/receiver.h"

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// A datagram socket on a loopback address, standing in for a unit.
class Peer {
 public:
  explicit Peer(const char* address) {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    ::inet_aton(address, &sa.sin_addr);
    sa.sin_port = 0;
    EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
  }
  ~Peer() { ::close(fd_); }
  int port() const { return port_; }

  void send_to(int port, const std::string& text) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    ASSERT_EQ(
        ::sendto(fd_, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
        static_cast<ssize_t>(text.size()));
  }
  // The datagrams received so far (waits briefly for stragglers).
  std::vector<Bytes> received() {
    std::vector<Bytes> out;
    uint8_t buf[2048];
    for (int idle = 0; idle < 20;) {
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      if (n >= 0) {
        out.emplace_back(buf, buf + n);
        idle = 0;
      } else {
        ++idle;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    return out;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

class UdpLink : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
    link.udp.system_port = true;
    ASSERT_EQ(udp_startup(link.udp), 0);
    ASSERT_EQ(link_open(link, 0, 0, kUdpLinkPortSwitch), 1);
    ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", unit.port(), 1), 0);
    link_port = udp_local_port(link.udp, kUdpLinkEndpoint);
    ASSERT_GT(link_port, 0);
  }

  // Reads what the link offers now, waiting briefly for datagrams in flight.
  std::string read_stream(size_t expected) {
    std::string out;
    for (int tries = 0; tries < 2000 && out.size() < expected; ++tries) {
      if (link_available(link) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        continue;
      }
      while (link_pending(link) > 0) out += static_cast<char>(link_read_byte(link));
    }
    return out;
  }
  void wait_in_flight() { std::this_thread::sleep_for(std::chrono::milliseconds(20)); }

  VirtualClock clock;
  UnitLink link{clock};
  Peer unit{"127.0.0.1"};
  int link_port = 0;
};

TEST_F(UdpLink, WritesDatagramsAndReadsTheStream) {
  const uint8_t frame[] = {'C', 1, 8, 8};
  EXPECT_EQ(link_write(link, frame, 4), 4);
  const std::vector<Bytes> got = unit.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], Bytes(frame, frame + 4));

  unit.send_to(link_port, "hello ");
  unit.send_to(link_port, "unit");
  EXPECT_EQ(read_stream(10), "hello unit") << "datagram boundaries are not visible";
}

TEST_F(UdpLink, ReadByteDoesNotTouchTheSocket) {
  unit.send_to(link_port, "ab");
  wait_in_flight();
  EXPECT_EQ(link_pending(link), 0);
  EXPECT_EQ(link_read_byte(link), 0) << "nothing taken yet";
  EXPECT_EQ(link_available(link), 2);
  EXPECT_EQ(link_pending(link), 2);
  EXPECT_EQ(link_read_byte(link), 'a');
  EXPECT_EQ(link_pending(link), 1);
}

// A view's backlog on UDP: every datagram waiting in the socket counts, not
// only the one the link took last; the stream reads on in order after it.
TEST_F(UdpLink, QueuedCountsTheDatagramsWaitingInTheSocket) {
  for (int i = 0; i < 10; ++i) unit.send_to(link_port, std::string(100, static_cast<char>('a' + i)));
  wait_in_flight();
  EXPECT_EQ(link_pending(link), 0);
  EXPECT_EQ(link_queued(link), 1000);
  EXPECT_EQ(link_queued(link), 1000) << "counting twice takes nothing away";
  const std::string stream = read_stream(1000);
  ASSERT_EQ(stream.size(), 1000u);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(stream[i * 100], 'a' + i);
  EXPECT_EQ(link_queued(link), 0);
  unit.send_to(link_port, "xy");
  wait_in_flight();
  EXPECT_EQ(link_queued(link), 2);
  link_purge(link);
  EXPECT_EQ(link_queued(link), 0) << "a purge drops the counted datagrams too";
}

TEST_F(UdpLink, SenderFilterHidesOtherSenders) {
  Peer stranger("127.0.0.2");
  link.udp.unit_serial_filter = 1234;
  in_addr unit_address{};
  ::inet_aton("127.0.0.1", &unit_address);
  link.udp.unit_ip_address = unit_address.s_addr;

  stranger.send_to(link_port, "XX");
  wait_in_flight();
  uint8_t buf[kUdpDatagramMax];
  EXPECT_EQ(udp_receive(link.udp, kUdpLinkEndpoint, buf, sizeof buf), 0) << "dropped";
  EXPECT_EQ(link.udp.endpoints[kUdpLinkEndpoint].last_sender.address, ::inet_addr("127.0.0.2"));

  stranger.send_to(link_port, "YY");
  unit.send_to(link_port, "ok");
  stranger.send_to(link_port, "ZZ");
  EXPECT_EQ(read_stream(2), "ok");
  wait_in_flight();
  EXPECT_EQ(link_available(link), 0);

  link.udp.unit_serial_filter = 0;  // no unit known: every sender counts
  stranger.send_to(link_port, "hi");
  EXPECT_EQ(read_stream(2), "hi");
}

// The live-data socket binds its channel's port even though the link's
// socket took one the system chose, and owns it: a port in use shows.
TEST_F(UdpLink, EndpointTwoJoinsTheStream) {
  const int data_port = Peer("127.0.0.1").port();  // free again once the peer is gone
  ASSERT_EQ(udp_open_data_socket(link.udp, 1, "127.0.0.1", data_port), 1);
  EXPECT_EQ(udp_local_port(link.udp, kUdpDataEndpoint), data_port);
  UdpLayer other;
  EXPECT_EQ(udp_open_data_socket(other, 1, "127.0.0.1", data_port), -2) << "the port is in use";

  unit.send_to(data_port, "data1 ");
  unit.send_to(link_port, "link1 ");
  wait_in_flight();
  EXPECT_EQ(read_stream(12), "link1 data1 ") << "endpoint 1 is read first";

  EXPECT_EQ(udp_open_data_socket(link.udp, 0, "127.0.0.1", unit.port()), 0);
  EXPECT_EQ(link.udp.endpoints[kUdpDataEndpoint].socket, -1);
  uint8_t buf[kUdpDatagramMax];
  EXPECT_EQ(udp_receive(link.udp, kUdpDataEndpoint, buf, sizeof buf), -1);
}

TEST_F(UdpLink, GatherFlushAbove250Bytes) {
  for (int i = 0; i < 250; ++i) link_write_byte(link, i == 100 ? '\n' : 'g');
  EXPECT_TRUE(unit.received().empty()) << "a line feed does not send on UDP";
  link_write_byte(link, 'h');
  std::vector<Bytes> got = unit.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].size(), 251u);
  EXPECT_EQ(got[0].back(), 'h');

  link_set_gather_mode(link, kGatherDirect);  // gathers like mode 1 on UDP
  link_write_byte(link, 'x');
  EXPECT_TRUE(unit.received().empty());
  link_set_gather_mode(link, kGatherSendNext);
  link_write_byte(link, 'y');
  got = unit.received();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0], (Bytes{'x', 'y'}));
  EXPECT_EQ(link.udp_channel.gather_mode, kGatherCollect);

  link_write_byte(link, 'z');
  const uint8_t block[] = {'B'};
  link_write(link, block, 1);
  got = unit.received();
  ASSERT_EQ(got.size(), 1u) << "a block does not take the gathered bytes along";
  EXPECT_EQ(got[0], Bytes{'B'});
}

TEST_F(UdpLink, PurgeDropsWaitingDatagrams) {
  for (int i = 0; i < 5; ++i) unit.send_to(link_port, "old");
  wait_in_flight();
  link_purge(link);
  EXPECT_EQ(link_available(link), 0);
  unit.send_to(link_port, "new");
  EXPECT_EQ(read_stream(3), "new");
}

TEST_F(UdpLink, CloseEndsTheLinkAndResetsGathering) {
  link_set_gather_mode(link, kGatherSendNext);
  link_close(link);
  EXPECT_EQ(link.udp.endpoints[kUdpLinkEndpoint].socket, -1);
  EXPECT_EQ(link.udp_channel.gather_mode, kGatherCollect);
  EXPECT_EQ(udp_send(link.udp, kUdpLinkEndpoint, reinterpret_cast<const uint8_t*>("x"), 1), 0);
}

TEST_F(UdpLink, OpenEndpointOnlyTakesTheEnableWord) {
  const int socket = link.udp.endpoints[kUdpLinkEndpoint].socket;
  EXPECT_EQ(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.9", 1, 0), socket);
  EXPECT_EQ(link.udp.endpoints[kUdpLinkEndpoint].destination.port, unit.port());
  uint8_t buf[kUdpDatagramMax];
  EXPECT_EQ(udp_receive(link.udp, kUdpLinkEndpoint, buf, sizeof buf), -1) << "disabled";
}

TEST_F(UdpLink, LoopbackGuardRefusesOtherAddresses) {
  const uint8_t data[] = {'$', 'P'};
  const uint64_t before = link.udp.datagrams_sent;
  udp_close(link.udp, kUdpLinkEndpoint);
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "192.168.1.20", kDefaultUnitUdpPort, 1), 0);
  EXPECT_EQ(udp_send(link.udp, kUdpLinkEndpoint, data, 2), -1);
  EXPECT_EQ(link_write(link, data, 2), 2) << "link_write answers the length regardless";
  link_set_gather_mode(link, kGatherSendNext);
  link_write_byte(link, 'x');
  EXPECT_EQ(link.udp.datagrams_sent, before) << "nothing reached the socket";

  for (const char* address :
       {"192.168.1.20", "10.0.0.1", "128.0.0.1", "0.0.0.0", "255.255.255.255"})
    EXPECT_FALSE(udp_send_allowed(::inet_addr(address))) << address;
  for (const char* address : {"127.0.0.1", "127.0.0.2", "127.255.255.255"})
    EXPECT_TRUE(udp_send_allowed(::inet_addr(address))) << address;

  // Discovery points the endpoint at the unit that answered.
  udp_set_destination(link.udp, kUdpLinkEndpoint, ::inet_addr("127.0.0.1"));
  EXPECT_EQ(udp_address_text(link.udp.endpoints[kUdpLinkEndpoint].destination.address),
            "127.0.0.1");
}

// A bad datagram costs only itself: a 49-byte "$GARBAGE" text without a
// line end, ":FF00" and a cut TSS1 telegram, each between good 12-byte
// binary telegrams; each unfinished item is dropped at its datagram's end and
// counted. Read as they come, and after a backlog count took them all.
TEST_F(UdpLink, AnItemNeverContinuesIntoTheNextDatagram) {
  const std::string good = std::string("q\x09\x05") + "ABCDEFGH" + static_cast<char>(0x29);
  const std::vector<std::string> bad = {"$GARBAGE" + std::string(41, 'x'), ":FF00",
                                        ":FF0010 -0012 -01"};
  for (const bool counted_first : {false, true}) {
    SCOPED_TRACE(counted_first ? "after a backlog count" : "as they come");
    RxState rx;
    rx.poll_limit = 5;
    for (const std::string& b : bad) {
      for (int i = 0; i < 3; ++i) unit.send_to(link_port, good);
      unit.send_to(link_port, b);
    }
    unit.send_to(link_port, good);
    wait_in_flight();
    if (counted_first) {
      EXPECT_GT(link_queued(link), 0);
    }
    RxFrame f{};
    int telegrams = 0;
    for (int r; (r = rx_receive(rx, link, f)) != kRxTimeout;) {
      ASSERT_EQ(r, kRxBinary);
      EXPECT_EQ(f[2], 5);
      ++telegrams;
    }
    EXPECT_EQ(telegrams, 10);
    EXPECT_EQ(rx.header_errors, 3);
  }
}

TEST_F(UdpLink, StartupClearsTheFilterAndEndpoints) {
  link.udp.unit_serial_filter = 77;
  EXPECT_EQ(udp_startup(link.udp), 0);
  EXPECT_EQ(link.udp.unit_serial_filter, 0);
  EXPECT_EQ(link.udp.endpoints[kUdpLinkEndpoint].socket, -1);
}

}  // namespace
}  // namespace vorn
