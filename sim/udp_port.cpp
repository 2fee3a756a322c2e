// The simulated unit's UDP port over BSD sockets (see udp_port.h).
#include "udp_port.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vorn::sim {
namespace {

// The largest value a 16-bit port field holds; split_address and send_to both reject any port
// above it.
constexpr int kPortMax = 65535;

// Makes a non-blocking UDP socket bound to address, which is already in network order, and to
// port; port 0 lets the kernel choose. On failure, error gets the reason, -1 comes back and no
// descriptor is left open.
int bind_socket(uint32_t address, int port, std::string& error) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
  if (fd < 0) {
    error = std::string("no socket: ") + std::strerror(errno);
    return -1;
  }
  // The result of SO_REUSEADDR is not checked, so a refusal here does not stop the bind that
  // follows.
  int on = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr.s_addr = address;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  if (::bind(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    error = std::string("cannot bind: ") + std::strerror(errno);
    ::close(fd);
    return -1;
  }
  return fd;
}

// The port the kernel actually gave, which is needed after binding port 0; 0 when getsockname
// fails.
int bound_port(int fd) {
  sockaddr_in sa{};
  socklen_t len = sizeof sa;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &len) != 0) return 0;
  return ntohs(sa.sin_port);
}

}  // namespace

std::optional<std::pair<std::string, int>> split_address(const std::string& text) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon == 0) return std::nullopt;
  const std::string port_text = text.substr(colon + 1);
  // At most five digits keeps std::stoi from overflowing before the range test.
  if (port_text.empty() || port_text.size() > 5 ||
      port_text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  const int port = std::stoi(port_text);
  if (port > kPortMax) return std::nullopt;
  return std::make_pair(text.substr(0, colon), port);
}

UdpPort::~UdpPort() {
  if (fd_ >= 0) ::close(fd_);
}

// Each check runs before anything is bound, so a refused address leaves any open socket as it was.
std::optional<std::string> UdpPort::open(const std::string& address, int port) {
  in_addr a{};
  if (::inet_aton(address.c_str(), &a) == 0) return "not an address: " + address;
  if (a.s_addr == htonl(INADDR_ANY)) return "give the unit's own address, not " + address;
  if (!udp_send_allowed(a.s_addr)) return "refused outside 127.0.0.0/8 (VORN_NET_LOOPBACK_ONLY)";
  address_ = a.s_addr;
  return rebind(port);
}

std::optional<std::string> UdpPort::rebind(int port) {
  std::string error;
  const int fd = bind_socket(address_, port, error);
  if (fd < 0) return udp_address_text(address_) + ":" + std::to_string(port) + ": " + error;
  if (fd_ >= 0) ::close(fd_);
  fd_ = fd;
  port_ = bound_port(fd);
  return std::nullopt;
}

std::string UdpPort::where() const {
  return udp_address_text(address_) + ":" + std::to_string(port_);
}

// Takes one queued datagram. 0 means nothing was taken: no socket, no capacity, nothing queued on
// the non-blocking socket, an error, or an empty datagram. recvfrom cuts a datagram longer than
// capacity.
int UdpPort::receive(uint8_t* buffer, int capacity) {
  if (fd_ < 0 || capacity <= 0) return 0;
  sockaddr_in from{};
  socklen_t len = sizeof from;
  const ssize_t n = ::recvfrom(fd_, buffer, static_cast<size_t>(capacity), 0,
                               reinterpret_cast<sockaddr*>(&from), &len);
  if (n <= 0) return 0;
  // Only a datagram actually taken moves the peer, so later sends answer its sender.
  peer_.address = from.sin_addr.s_addr;
  peer_.port = ntohs(from.sin_port);
  tap_in(buffer, static_cast<int>(n));
  return static_cast<int>(n);
}

bool UdpPort::send(const uint8_t* data, int length) {
  if (!has_peer()) return false;
  // The data reach tap_out even when send_to then refuses or fails.
  tap_out(data, length);
  return send_to(peer_.address, peer_.port, data, length);
}

bool UdpPort::send_to(uint32_t address, int port, const uint8_t* data, int length) {
  // The loopback rule is checked on every send, because set_peer and received datagrams can name
  // any address.
  if (fd_ < 0 || port <= 0 || port > kPortMax || !udp_send_allowed(address)) return false;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(static_cast<uint16_t>(port));
  // A short send counts as a failure.
  return ::sendto(fd_, data, static_cast<size_t>(length), 0, reinterpret_cast<sockaddr*>(&to),
                  sizeof to) == length;
}

}  // namespace vorn::sim
