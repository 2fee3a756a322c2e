// The UDP layer: a table of four datagram endpoints (1 carries the unit link,
// 2 the live-data socket) over non-blocking BSD sockets, with the sender
// filter that hides every datagram not sent by the unit found at contact.
//
// The loopback guard: when the environment holds VORN_NET_LOOPBACK_ONLY=1,
// every send to an address outside 127.0.0.0/8 is refused before it reaches
// the socket (udp_send answers -1 and nothing leaves the machine).
//
// Invariants: an endpoint without a socket holds -1; a receive never takes
// more than kUdpDatagramMax bytes; addresses are kept in network byte order,
// ports in host order. This header carries no system headers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/byte_tap.h"

namespace vorn {

constexpr int kUdpEndpoints = 4;
constexpr int kUdpLinkEndpoint = 1;   // the unit link
constexpr int kUdpDataEndpoint = 2;   // live data of the data views
constexpr int kUdpDatagramMax = 500;  // largest datagram taken by a receive
constexpr int kDefaultUnitUdpPort = 7550;
constexpr int kUdpPortThreshold = 5000;  // a link "port" above this selects UDP

struct UdpAddress {
  uint32_t address = 0;  // IPv4, network byte order
  uint16_t port = 0;     // host byte order
};

struct UdpEndpoint {
  int socket = -1;
  UdpAddress local;
  UdpAddress destination;
  UdpAddress last_sender;
  int enable = 0;  // 0: receive answers -1 without reading
};

struct UdpLayer {
  UdpLayer() = default;
  UdpLayer(const UdpLayer&) = delete;
  UdpLayer& operator=(const UdpLayer&) = delete;
  ~UdpLayer();

  UdpEndpoint endpoints[kUdpEndpoints];
  // The sender filter: the serial number of the unit found by UDP contact, 0
  // when none is known (then every sender is accepted), and its address.
  int unit_serial_filter = 0;
  uint32_t unit_ip_address = 0;
  // The link's socket binds a port the system chooses instead of the
  // destination's port (the live-data socket always binds its channel's).
  bool system_port = false;
  // Datagrams handed to the operating system, for checking the guard.
  uint64_t datagrams_sent = 0;
  ByteTap tap;  // sees every accepted datagram and every datagram sent
};

// The channel name of an endpoint in taps: "link" (1), "data" (2), else "udp".
const char* udp_endpoint_name(int endpoint);

// Clears endpoints 1..3 and the sender filter; answers 0.
int udp_startup(UdpLayer& u);
// Socket (positive) on success; -1 when no socket can be made; -2 when
// binding fails. An endpoint with a socket only takes the new enable word.
int udp_open(UdpLayer& u, int endpoint, const char* address, int port, int enable);
// Closes endpoint 2 and, when enable is nonzero, opens it towards the data
// channel's address and port (taken from the configuration by the caller),
// bound to that port even with system_port set, and owning it: answers
// enable, or as udp_open -1 or -2 (the port is in use).
int udp_open_data_socket(UdpLayer& u, int enable, const char* address, int port);
int udp_close(UdpLayer& u, int endpoint);
// Closes endpoints 1 and 2; answers 0.
int udp_close_link(UdpLayer& u);
// Length (1..capacity, at most kUdpDatagramMax) of an accepted datagram; 0
// when the sender filter dropped it; -1 when disabled or nothing is waiting.
int udp_receive(UdpLayer& u, int endpoint, uint8_t* buffer, int capacity);
// Bytes sent; -1 on a socket error or a refused address; 0 without a socket.
int udp_send(UdpLayer& u, int endpoint, const uint8_t* data, int length);
// Points an endpoint's sends elsewhere (the unit found by discovery).
void udp_set_destination(UdpLayer& u, int endpoint, uint32_t address);
// The port the endpoint's socket is bound to, 0 without a socket.
int udp_local_port(const UdpLayer& u, int endpoint);
// Whether the loopback guard lets a send to this address (network order) pass.
bool udp_send_allowed(uint32_t address);
// An address in network order as "%d.%d.%d.%d".
std::string udp_address_text(uint32_t address);

}  // namespace vorn
