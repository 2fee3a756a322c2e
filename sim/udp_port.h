// The simulated unit's UDP port: a non-blocking datagram socket bound to one
// address and port. It answers whoever sent the last datagram and sends its
// unasked datagrams there too.
//
// Under VORN_NET_LOOPBACK_ONLY=1 it binds and sends only inside 127.0.0.0/8
// (the project's loopback guard decides). The wildcard address is never
// bound: a unit has one address.
//
// Invariants: fd() is -1 or an open socket; the peer is the sender of the
// last datagram taken (or the one set for a shared discovery).
#pragma once

#include <optional>
#include <string>

#include "platform/udp_socket.h"
#include "port.h"

namespace vorn::sim {

class UdpPort final : public SimPort {
 public:
  UdpPort() = default;
  UdpPort(const UdpPort&) = delete;
  UdpPort& operator=(const UdpPort&) = delete;
  ~UdpPort() override;

  // Binds "a.b.c.d" and port (0: a free port); answers what went wrong.
  std::optional<std::string> open(const std::string& address, int port);
  // Binds the same address at another port, keeping the peer.
  std::optional<std::string> rebind(int port);

  int fd() const { return fd_; }
  int port() const { return port_; }
  std::string where() const;  // "a.b.c.d:port"
  const UdpAddress& peer() const { return peer_; }
  void set_peer(const UdpAddress& peer) { peer_ = peer; }

  int receive(uint8_t* buffer, int capacity) override;
  bool send(const uint8_t* data, int length) override;
  bool datagrams() const override { return true; }
  bool has_peer() const override { return peer_.port != 0; }
  bool send_to(uint32_t address, int port, const uint8_t* data, int length) override;

 private:
  int fd_ = -1;
  uint32_t address_ = 0;  // network order
  int port_ = 0;
  UdpAddress peer_;
};

// "a.b.c.d:port" split into its parts; nullopt for anything else.
std::optional<std::pair<std::string, int>> split_address(const std::string& text);

}  // namespace vorn::sim
