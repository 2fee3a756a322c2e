// The serial layer: three port slots (0 the unit, 1 the laboratory power
// supply, 2 the auxiliary port of the code scanner) over the operating
// system's terminal devices.
//
// Reads are polled: serial_available asks the driver how many bytes are
// queued, and serial_read_byte takes all of them (at most 500) in one driver
// read and then hands them out one by one from the slot's own buffer.
// Outgoing bytes can be gathered so that one frame leaves in one write.
//
// Invariants: read_pos <= read_count <= kSerialReadChunk; gather_count stays
// below kSerialGatherCap; a slot without a device answers -1 to reads and
// writes and 0 to the queue count. This header carries no system headers.
#pragma once

#include <cstdint>
#include <string>

#include "platform/byte_tap.h"
#include "platform/clock.h"

namespace vorn {

constexpr int kSerialSlots = 3;
constexpr int kSerialFirstPort = 1;
constexpr int kSerialLastPort = 39;     // COM1..COM39
constexpr int kSerialBufferSize = 512;  // read and gather buffers of a slot
constexpr int kSerialReadChunk = 500;   // largest single driver read
constexpr int kSerialGatherCap = 256;   // gathered bytes beyond this overwrite the tail
constexpr int kWriteMsPerByte = 3;      // a write may take this long per byte ...
constexpr int kWriteMsConstant = 5;     // ... plus this, then it ends unfinished

// Parity codes of serial_open.
constexpr int kParityNone = 0;
constexpr int kParityOdd = 1;
constexpr int kParityEven = 2;
constexpr int kParityMark = 3;
constexpr int kParitySpace = 4;

// Gather modes of serial_set_gather_mode and link_set_gather_mode.
constexpr int kGatherDirect = 0;    // every byte leaves at once
constexpr int kGatherCollect = 1;   // bytes wait for a line feed (serial) or a flush
constexpr int kGatherSendNext = 2;  // the next byte sends everything gathered

struct SerialPort {
  int fd = -1;  // open device, or -1
  uint8_t read_buffer[kSerialBufferSize] = {};
  int read_pos = 0;
  int read_count = 0;
  int next_read_size = 0;  // driver queue count at the last poll, at most kSerialReadChunk
  uint8_t gather_buffer[kSerialBufferSize] = {};
  int gather_count = 0;
  int gather_mode = kGatherDirect;
};

struct SerialLayer {
  explicit SerialLayer(Clock& c) : clock(&c) {}
  SerialLayer(const SerialLayer&) = delete;
  SerialLayer& operator=(const SerialLayer&) = delete;
  ~SerialLayer();

  Clock* clock;  // paces writes that the driver cannot take at once
  SerialPort slots[kSerialSlots];
  int open_count[kSerialSlots] = {};
  int last_error = 0;  // errno of the last failed open, read or write (kept, not reported)
  ByteTap tap;         // sees every driver read and write of every slot
};

// The channel name of a slot in taps: "link", "supply", "scanner".
const char* serial_slot_name(int slot);

// The device of COM port n: $VORN_COM<n>, else /dev/ttyS<n-1>.
std::string serial_device_name(int port);

// The terminal speed code of a rate (bit/s) of the rate table; false for a
// rate outside it. And back: the rate of a speed code, 0 when it is none.
bool serial_speed_code(int baud, unsigned& code);
int serial_rate_of_code(unsigned code);

// Opens the port exclusively (or reconfigures it when the slot is open) at
// baud_hundreds * 100 bit/s, 8 data bits, two stop bits and the parity code.
// Answers 1 on success, 0 on failure. Rates outside the termios table fail.
int serial_open(SerialLayer& s, int baud_hundreds, int parity, int slot, int port);
int serial_close(SerialLayer& s, int slot);
void serial_purge(SerialLayer& s, int slot);
int serial_pending(SerialLayer& s, int slot);
int serial_available(SerialLayer& s, int slot);
// The rate (bit/s) the slot's device reports running now; 0 when the slot is
// not open or the device runs no rate of the table.
int serial_rate(const SerialLayer& s, int slot);
// The open device of a slot, or -1: for waiting on input.
int serial_fd(const SerialLayer& s, int slot);
int serial_read_byte(SerialLayer& s, int slot);
int serial_write_byte(SerialLayer& s, int byte, int slot);
int serial_write(SerialLayer& s, const uint8_t* data, int length, int slot);
int serial_set_gather_mode(SerialLayer& s, int slot, int mode);

}  // namespace vorn
