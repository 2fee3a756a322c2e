// A way into and out of the simulated unit: a UDP socket, a pseudo-terminal
// or an in-memory link end. The unit reads what a port holds, answers on the
// port a command came from, and sends its unasked items to every port that
// has someone to send to.
//
// Invariants: receive never writes more than its capacity; send takes one
// whole item (one datagram on UDP) and never blocks.
#pragma once

#include <cstdint>
#include <optional>

#include "link/memory_link.h"
#include "platform/byte_tap.h"

namespace vorn::sim {

// Speed and parity of a serial line as its other side set them.
struct LineSettings {
  int baud = 0;
  int parity = 0;  // 0 none, 1 odd, 2 even, -1 anything else (mark, space)
};

class SimPort {
 public:
  virtual ~SimPort() = default;
  // Takes waiting input (one datagram, or what a stream holds); 0 when none.
  virtual int receive(uint8_t* buffer, int capacity) = 0;
  // Sends one item; false when it could not leave.
  virtual bool send(const uint8_t* data, int length) = 0;
  // Input arrives in datagrams, each holding whole items.
  virtual bool datagrams() const { return false; }
  // Someone is there to take unasked items.
  virtual bool has_peer() const { return true; }
  // The line's settings, on ports that have a line.
  virtual std::optional<LineSettings> line() { return std::nullopt; }
  // Sends one datagram to another address (network order) and port; false on
  // ports without datagrams.
  virtual bool send_to(uint32_t, int, const uint8_t*, int) { return false; }

  // Sees what the port takes (as sent to the device) and what it sends (as
  // sent by the device): the simulator's recording.
  ByteTap tap;

 protected:
  void tap_in(const uint8_t* data, int length) {
    if (tap && length > 0) tap("link", TapDirection::ToDevice, data, length);
  }
  void tap_out(const uint8_t* data, int length) {
    if (tap && length > 0) tap("link", TapDirection::FromDevice, data, length);
  }
};

// The unit's end of an in-memory link (tests, and units inside other programs).
class MemoryPort final : public SimPort {
 public:
  explicit MemoryPort(MemoryEnd& end) : end_(end) {}
  int receive(uint8_t* buffer, int capacity) override;
  bool send(const uint8_t* data, int length) override;

 private:
  MemoryEnd& end_;
};

}  // namespace vorn::sim
