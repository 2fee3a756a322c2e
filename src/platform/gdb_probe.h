// The debugger probe over the GDB remote serial protocol on TCP, as network
// JTAG debuggers and OpenOCD serve it: memory words through m and M, images
// through M in pieces, registers through p and P, run through c, stop
// through the interrupt byte, reset and target set-up through monitor
// commands (qRcmd). The target is taken as big-endian: a word's bytes lie
// most significant first in memory and in register packets.
//
// Every wait is bounded (kRemoteReplyMs for a reply, kRemoteConnectMs for
// the connection); a packet that is not acknowledged is sent again at most
// kRemoteResends times. The loopback guard of the UDP layer applies to the
// connection as well.
#pragma once

#include <cstdint>
#include <string>

#include "platform/byte_tap.h"
#include "platform/debug_probe.h"
#include "platform/remote_packet.h"

namespace vorn {

constexpr int kDebuggerDefaultPort = 2001;
constexpr int kRemoteReplyMs = 3000;
constexpr int kRemoteConnectMs = 3000;
constexpr int kRemoteResends = 3;
// Bytes of an image written with one M packet: 2 hex digits each, well
// inside the packet size both sides offer.
constexpr size_t kRemoteWriteChunk = 512;

// Error codes of the remote probe; a target's "Exx" reply answers
// kRemoteTargetErrorBase + xx.
constexpr int kRemoteNotConnected = 1;
constexpr int kRemoteCannotConnect = 2;
constexpr int kRemoteTimeout = 3;
constexpr int kRemoteBadReply = 4;
constexpr int kRemoteRefusedAddress = 5;
constexpr int kRemoteTargetErrorBase = 0x100;

// Splits "host" or "host:port" (port default kDebuggerDefaultPort); false
// when the port is not a number in 1..65535.
bool split_debugger_address(const std::string& text, std::string& host, int& port);

class GdbProbe final : public DebugProbe {
 public:
  GdbProbe() = default;
  ~GdbProbe() override;
  GdbProbe(const GdbProbe&) = delete;
  GdbProbe& operator=(const GdbProbe&) = delete;

  int connect(const std::string& address) override;
  int reset_target() override;
  int set_up(const ProbeSetup& setup) override;
  int read_word(uint32_t address, uint32_t& value) override;
  int write_word(uint32_t address, uint32_t value) override;
  int load_image(const ProbeImage& image, uint32_t offset) override;
  int read_register(int number, uint32_t& value) override;
  int write_register(int number, uint32_t value) override;
  int run() override;
  int stop() override;
  std::string error_text(int code) const override;

  // One request and its reply payload; 0 or an error code (tests).
  int request(const std::string& payload, std::string& reply);

  // Sees every piece of the TCP stream each way ("debugger").
  ByteTap tap;

 private:
  void close_socket();
  int send_raw(const std::string& bytes);
  // The next item from the socket within ms; None on a time-out or a closed peer.
  RemoteItem next_item(int ms);
  int send_packet(const std::string& payload);
  int read_packet(std::string& reply);
  // A reply that must be "OK".
  int expect_ok(const std::string& payload);
  int monitor(const std::string& command);

  int fd_ = -1;
  bool running_ = false;
  RemoteReader reader_;
  uint8_t buffer_[512] = {};
  int buffer_count_ = 0;
  int buffer_pos_ = 0;
};

}  // namespace vorn
