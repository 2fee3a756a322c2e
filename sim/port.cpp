// The unit's end of an in-memory link (see port.h).
#include "port.h"

namespace vorn::sim {

int MemoryPort::receive(uint8_t* buffer, int capacity) {
  int n = 0;
  while (n < capacity && end_.available() > 0) {
    const int byte = end_.read_byte();
    if (byte < 0) break;
    buffer[n++] = static_cast<uint8_t>(byte);
  }
  return n;
}

bool MemoryPort::send(const uint8_t* data, int length) {
  return end_.write(data, length) == length;
}

}  // namespace vorn::sim
