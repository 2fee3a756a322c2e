// The serial slots 1 and 2 as byte channels (see byte_channel.h).
#include "link/byte_channel.h"

namespace vorn {

// Every method forwards to the shared serial layer with this channel's slot_. The supply and
// scanner channels can share one SerialLayer and stay apart only by slot, and each result comes
// back unchanged.
int SerialSlotChannel::open(int baud_hundreds, int parity, int port) {
  return serial_open(serial_, baud_hundreds, parity, slot_, port);
}

int SerialSlotChannel::available() { return serial_available(serial_, slot_); }

int SerialSlotChannel::read_byte() { return serial_read_byte(serial_, slot_); }

int SerialSlotChannel::write_byte(int byte) { return serial_write_byte(serial_, byte, slot_); }

int SerialSlotChannel::write(const uint8_t* data, int length) {
  return serial_write(serial_, data, length, slot_);
}

// Only this slot's unread input is dropped.
void SerialSlotChannel::purge() { serial_purge(serial_, slot_); }

void SerialSlotChannel::close() { serial_close(serial_, slot_); }

}  // namespace vorn
