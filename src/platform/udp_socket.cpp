// The UDP layer over BSD sockets (see udp_socket.h).
//
// Sockets are non-blocking with SO_BROADCAST; all but the live-data socket
// with SO_REUSEADDR. A receive
// tries twice at once and never waits. Every send passes the loopback guard
// first, so a refused address never reaches sendto.
#include "platform/udp_socket.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vorn {
namespace {

constexpr uint32_t kLoopbackNet = 0x7F000000;   // 127.0.0.0 ...
constexpr uint32_t kLoopbackMask = 0xFF000000;  // ... /8
constexpr int kReceiveTries = 2;

bool valid_endpoint(int endpoint) { return endpoint >= 0 && endpoint < kUdpEndpoints; }

sockaddr_in to_sockaddr(const UdpAddress& a) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = a.address;
  sa.sin_port = htons(a.port);
  return sa;
}

// Dotted text as the standard IPv4 conversion reads it; 0 (no destination,
// every send refused) for text that is no address.
uint32_t parse_address(const char* text) {
  in_addr a{};
  if (text == nullptr || ::inet_aton(text, &a) == 0) return 0;
  return a.s_addr;
}

// A socket that shares its port (reuse) binds where another one is bound;
// one that owns it fails there, so a port in use shows.
int make_socket(uint16_t local_port, bool reuse) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) return -1;
  int on = 1;
  if (reuse) ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
  UdpAddress local;
  local.address = htonl(INADDR_ANY);
  local.port = local_port;
  sockaddr_in sa = to_sockaddr(local);
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -2;
  }
  return fd;
}

}  // namespace

UdpLayer::~UdpLayer() {
  for (int e = 0; e < kUdpEndpoints; ++e) udp_close(*this, e);
}

bool udp_send_allowed(uint32_t address) {
  const char* guard = std::getenv("VORN_NET_LOOPBACK_ONLY");
  if (guard == nullptr || std::strcmp(guard, "1") != 0) return address != 0;
  return (ntohl(address) & kLoopbackMask) == kLoopbackNet;
}

std::string udp_address_text(uint32_t address) {
  const uint32_t a = ntohl(address);
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", (a >> 24) & 0xFF, (a >> 16) & 0xFF,
                (a >> 8) & 0xFF, a & 0xFF);
  return text;
}

const char* udp_endpoint_name(int endpoint) {
  if (endpoint == kUdpLinkEndpoint) return "link";
  if (endpoint == kUdpDataEndpoint) return "data";
  return "udp";
}

int udp_startup(UdpLayer& u) {
  for (int e = 1; e < kUdpEndpoints; ++e) udp_close(u, e);
  u.unit_serial_filter = 0;
  return 0;
}

namespace {

int open_endpoint(UdpLayer& u, int endpoint, const char* address, int port, int enable,
                  uint16_t local_port, bool reuse) {
  if (!valid_endpoint(endpoint)) return -1;
  UdpEndpoint& ep = u.endpoints[endpoint];
  if (ep.socket < 0) {
    const int fd = make_socket(local_port, reuse);
    if (fd < 0) return fd;
    ep.socket = fd;
    ep.local.address = htonl(INADDR_ANY);
    ep.local.port = local_port;
    ep.destination.address = parse_address(address);
    ep.destination.port = static_cast<uint16_t>(port);
  }
  ep.enable = enable;
  return ep.socket;
}

}  // namespace

int udp_open(UdpLayer& u, int endpoint, const char* address, int port, int enable) {
  const uint16_t local_port = u.system_port ? 0 : static_cast<uint16_t>(port);
  return open_endpoint(u, endpoint, address, port, enable, local_port, true);
}

// The unit sends a channel's telegrams to the channel's port, so the socket
// binds that port whatever the link's own socket was given, and owns it.
int udp_open_data_socket(UdpLayer& u, int enable, const char* address, int port) {
  udp_close(u, kUdpDataEndpoint);
  u.endpoints[kUdpDataEndpoint].enable = enable;
  if (enable == 0) return 0;
  const int fd = open_endpoint(u, kUdpDataEndpoint, address, port, enable,
                               static_cast<uint16_t>(port), false);
  return fd < 0 ? fd : enable;
}

int udp_close(UdpLayer& u, int endpoint) {
  if (!valid_endpoint(endpoint)) return 0;
  UdpEndpoint& ep = u.endpoints[endpoint];
  if (ep.socket >= 0) ::close(ep.socket);
  ep.socket = -1;
  return 0;
}

int udp_close_link(UdpLayer& u) {
  udp_close(u, kUdpLinkEndpoint);
  udp_close(u, kUdpDataEndpoint);
  return 0;
}

int udp_receive(UdpLayer& u, int endpoint, uint8_t* buffer, int capacity) {
  if (!valid_endpoint(endpoint)) return -1;
  UdpEndpoint& ep = u.endpoints[endpoint];
  if (ep.enable == 0 || ep.socket < 0 || capacity <= 0) return -1;
  const size_t want = static_cast<size_t>(std::min(capacity, kUdpDatagramMax));
  for (int attempt = 0; attempt < kReceiveTries; ++attempt) {
    sockaddr_in from{};
    socklen_t from_len = sizeof from;
    ssize_t n =
        ::recvfrom(ep.socket, buffer, want, 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n <= 0) continue;
    ep.last_sender.address = from.sin_addr.s_addr;
    ep.last_sender.port = ntohs(from.sin_port);
    if (u.unit_serial_filter != 0 && from.sin_addr.s_addr != u.unit_ip_address) return 0;
    if (u.tap)
      u.tap(udp_endpoint_name(endpoint), TapDirection::FromDevice, buffer, static_cast<int>(n));
    return static_cast<int>(n);
  }
  return -1;
}

int udp_send(UdpLayer& u, int endpoint, const uint8_t* data, int length) {
  if (!valid_endpoint(endpoint) || length < 0) return -1;
  UdpEndpoint& ep = u.endpoints[endpoint];
  if (ep.socket < 0) return 0;
  if (!udp_send_allowed(ep.destination.address)) return -1;
  sockaddr_in to = to_sockaddr(ep.destination);
  ++u.datagrams_sent;
  ssize_t n = ::sendto(ep.socket, data, static_cast<size_t>(length), 0,
                       reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (n < 0) return -1;
  if (u.tap) u.tap(udp_endpoint_name(endpoint), TapDirection::ToDevice, data, static_cast<int>(n));
  return static_cast<int>(n);
}

void udp_set_destination(UdpLayer& u, int endpoint, uint32_t address) {
  if (valid_endpoint(endpoint)) u.endpoints[endpoint].destination.address = address;
}

int udp_local_port(const UdpLayer& u, int endpoint) {
  if (!valid_endpoint(endpoint) || u.endpoints[endpoint].socket < 0) return 0;
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(u.endpoints[endpoint].socket, reinterpret_cast<sockaddr*>(&sa), &len) != 0)
    return 0;
  return ntohs(sa.sin_port);
}

}  // namespace vorn
