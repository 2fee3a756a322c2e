// The packets of the GDB remote serial protocol, as the debugger client and
// the simulator's target speak them: "$<payload>#<two hex digits>" with the
// payload's 8-bit sum, '+' and '-' acknowledgements, the interrupt byte,
// '}' escapes (next byte xor 0x20) and '*' run-length repeats in replies.
//
// RemoteReader cuts a byte stream into these items. Kept true: a payload
// never grows beyond kRemotePayloadMax (a longer packet is dropped whole and
// reported as Overflow); a packet whose sum does not match is reported as
// BadChecksum and its payload is not handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace vorn {

constexpr size_t kRemotePayloadMax = 4096;  // both sides offer no bigger packets
constexpr uint8_t kRemoteInterrupt = 0x03;  // stops a running target

// The frame of a payload: '$', the payload with '#', '$', '}' and '*' escaped,
// '#' and the sum as two lower-case hex digits.
std::string remote_frame(const std::string& payload);
// Lower-case hex of bytes, and back (false on an odd length or a non-hex digit).
std::string hex_of(const uint8_t* data, size_t size);
bool bytes_of_hex(const std::string& hex, std::string& bytes);
// A number of up to 8 hex digits (false otherwise).
bool parse_hex_u32(const std::string& text, uint32_t& value);
// "Exx": the target's error number, else -1.
int remote_error_number(const std::string& payload);

enum class RemoteItem { None, Ack, Nak, Interrupt, Packet, BadChecksum, Overflow };

class RemoteReader {
 public:
  // Takes one byte; answers the item it completes (None while in between).
  RemoteItem feed(uint8_t byte);
  // The payload of the last Packet, unescaped and with repeats expanded.
  const std::string& payload() const { return payload_; }
  void reset();

 private:
  enum class State { Idle, Body, Escape, Repeat, Sum1, Sum2 };
  bool add(char c);
  State state_ = State::Idle;
  std::string payload_;
  uint8_t sum_ = 0;
  int given_sum_ = 0;
  bool overflow_ = false;
};

}  // namespace vorn
