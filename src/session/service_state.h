// What the service commands keep between uses within one run: the test
// menu's last debug level, relay handle and relay bits, the sequence bytes
// of its two test datagrams, the last memory address typed, the last snoop
// channel, and the junction box DAC values last given, which the next
// set-up offers as its defaults. Every field starts as a new run finds it.
//
// Kept true: each DAC value lies in the range the set-up accepts (-10 .. 10 V).
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vorn {

constexpr int kJbDacCount = 4;

struct ServiceState {
  int debug_level = 0;        // last level sent with the debug-level sentence
  int relay_handle = 0;       // -1..6, the relay command's last handle
  int relay_bits = 0;         // 0..15, the relay command's last control bits
  uint8_t f9_sequence = 0;    // sequence byte of the next F9 test datagram
  uint8_t f11_sequence = 0;   // sequence byte of the next F11 test datagram
  std::string dump_address;   // the memory dump's last address text
  int snoop_channel = 1;      // the snoop's last channel (1..9)
  std::array<float, kJbDacCount> jb_dacs{};  // volts; 0 until the operator gives values
};

}  // namespace vorn
