// GDB remote packets (see remote_packet.h).
#include "platform/remote_packet.h"

namespace vorn {

namespace {

// Indexed by a 4-bit value, so hex written here is always lower-case.
constexpr char kHexDigits[] = "0123456789abcdef";
// An escaped byte is sent as '}' followed by the byte xor 0x20, so '#' (0x23) goes out as '}' then
// 0x03.
constexpr uint8_t kEscapeXor = 0x20;
// A repeat count byte is the count + 29 (so that it stays printable).
constexpr int kRepeatBias = 29;
// Eight hex digits are 32 bits, so parse_hex_u32 can never shift bits out of the value.
constexpr size_t kHexU32Digits = 8;

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool needs_escape(char c) { return c == '#' || c == '$' || c == '}' || c == '*'; }

}  // namespace

// The checksum is taken over the escaped body as sent, not over the raw payload; no repeats are
// ever produced.
std::string remote_frame(const std::string& payload) {
  std::string body;
  for (char c : payload) {
    if (needs_escape(c)) {
      body += '}';
      c = static_cast<char>(c ^ kEscapeXor);
    }
    body += c;
  }
  uint8_t sum = 0;
  // The uint8_t sum wraps modulo 256, which is the protocol's 8-bit sum.
  for (char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
  return "$" + body + "#" + kHexDigits[sum >> 4] + kHexDigits[sum & 0xF];
}

std::string hex_of(const uint8_t* data, size_t size) {
  std::string text;
  text.reserve(size * 2);
  for (size_t i = 0; i < size; ++i) {
    text += kHexDigits[data[i] >> 4];
    text += kHexDigits[data[i] & 0xF];
  }
  return text;
}

bool bytes_of_hex(const std::string& hex, std::string& bytes) {
  // On a non-hex digit, `bytes` keeps the pairs decoded before it.
  if (hex.size() % 2 != 0) return false;
  bytes.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = hex_value(hex[i]), lo = hex_value(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    bytes += static_cast<char>(hi << 4 | lo);
  }
  return true;
}

bool parse_hex_u32(const std::string& text, uint32_t& value) {
  if (text.empty() || text.size() > kHexU32Digits) return false;
  value = 0;
  for (char c : text) {
    const int v = hex_value(c);
    if (v < 0) return false;
    value = value << 4 | static_cast<uint32_t>(v);
  }
  return true;
}

int remote_error_number(const std::string& payload) {
  // Only exactly three characters, 'E' and two hex digits, count: "E1" or "E123" give -1.
  if (payload.size() != 3 || payload[0] != 'E') return -1;
  const int hi = hex_value(payload[1]), lo = hex_value(payload[2]);
  return hi < 0 || lo < 0 ? -1 : hi << 4 | lo;
}

void RemoteReader::reset() {
  state_ = State::Idle;
  payload_.clear();
  sum_ = 0;
  overflow_ = false;
}

// Once the payload is full, the rest of the packet is still read up to its sum, and feed then
// reports Overflow.
bool RemoteReader::add(char c) {
  if (payload_.size() >= kRemotePayloadMax) {
    overflow_ = true;
    return false;
  }
  payload_ += c;
  return true;
}

RemoteItem RemoteReader::feed(uint8_t byte) {
  const char c = static_cast<char>(byte);
  switch (state_) {
    case State::Idle:
      // Acknowledgements and the interrupt are recognised only between packets; other stray bytes
      // there are dropped.
      if (c == '+') return RemoteItem::Ack;
      if (c == '-') return RemoteItem::Nak;
      if (byte == kRemoteInterrupt) return RemoteItem::Interrupt;
      if (c == '$') {
        reset();
        state_ = State::Body;
      }
      return RemoteItem::None;
    case State::Body:
      if (c == '#') {
        state_ = State::Sum1;
        return RemoteItem::None;
      }
      if (c == '$') {  // a new packet before this one ended: start again
        reset();
        state_ = State::Body;
        return RemoteItem::None;
      }
      // The sum counts the bytes as received, including '}', '*' and the count byte, not the
      // decoded ones.
      sum_ = static_cast<uint8_t>(sum_ + byte);
      if (c == '}') {
        state_ = State::Escape;
      } else if (c == '*') {
        // A '*' with nothing before it to repeat still counts in the sum but expands to nothing.
        state_ = payload_.empty() ? State::Body : State::Repeat;
      } else {
        add(c);
      }
      return RemoteItem::None;
    case State::Escape:
      sum_ = static_cast<uint8_t>(sum_ + byte);
      add(static_cast<char>(byte ^ kEscapeXor));
      state_ = State::Body;
      return RemoteItem::None;
    case State::Repeat: {
      sum_ = static_cast<uint8_t>(sum_ + byte);
      // The count is further copies of the last byte: a ' ' (32) gives 3; a byte below 29 gives
      // none.
      const int count = byte - kRepeatBias;
      const char last = payload_.back();
      for (int i = 0; i < count && add(last); ++i) {
      }
      state_ = State::Body;
      return RemoteItem::None;
    }
    case State::Sum1: {
      const int v = hex_value(c);
      // -256 marks a bad first digit. For "#a5", 0xa0 here and 5 next give 0xa5.
      given_sum_ = v < 0 ? -256 : v << 4;
      state_ = State::Sum2;
      return RemoteItem::None;
    }
    case State::Sum2: {
      const int v = hex_value(c);
      state_ = State::Idle;
      // Overflow wins over a checksum test, since the sum of a truncated packet says nothing.
      if (overflow_) return RemoteItem::Overflow;
      if (v < 0 || given_sum_ < 0 || (given_sum_ | v) != sum_) return RemoteItem::BadChecksum;
      return RemoteItem::Packet;
    }
  }
  return RemoteItem::None;
}

}  // namespace vorn
