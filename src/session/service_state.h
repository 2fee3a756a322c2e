// What the service commands keep between uses within one run: the test
// menu's last debug level, relay handle and relay bits, the sequence bytes
// of its two test datagrams, the last memory address typed and the last
// snoop channel. Every field starts as a new run finds it.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct ServiceState {
  int debug_level = 0;        // last level sent with the debug-level sentence
  int relay_handle = 0;       // -1..6, the relay command's last handle
  int relay_bits = 0;         // 0..15, the relay command's last control bits
  uint8_t f9_sequence = 0;    // sequence byte of the next F9 test datagram
  uint8_t f11_sequence = 0;   // sequence byte of the next F11 test datagram
  std::string dump_address;   // the memory dump's last address text
  int snoop_channel = 1;      // the snoop's last channel (1..9)
};

}  // namespace vorn
