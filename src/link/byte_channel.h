// The byte channel: what the unit link and the two other serial slots (1 the
// laboratory power supply, 2 the code scanner) offer the code above them, so
// that an in-memory end (memory_link.h) or a pseudo-terminal can stand in for
// any of them in tests. The unit link's own channels (unit_link.h) add the
// backlog, the gather modes and input descriptors on top.
//
// SerialSlotChannel is the serial implementation for slots 1 and 2: reads
// never wait (-1 when nothing is queued) and bytes leave as they are written.
#pragma once

#include <cstdint>

#include "platform/serial_port.h"

namespace vorn {

constexpr int kSupplySlot = 1;   // serial slot of the laboratory power supply
constexpr int kScannerSlot = 2;  // serial slot of the code scanner

class ByteChannel {
 public:
  virtual ~ByteChannel() = default;
  // Opens the channel's device on COM port `port` at baud_hundreds * 100
  // bit/s with the parity code (or sets an open one up again): 1 or 0. A
  // channel without a device of its own to open is always open: 1.
  virtual int open(int baud_hundreds, int parity, int port) {
    (void)baud_hundreds;
    (void)parity;
    (void)port;
    return 1;
  }
  virtual int available() = 0;  // nonzero when a byte is ready; may poll the device
  virtual int read_byte() = 0;  // next byte; -1 (0 on UDP) when there is none
  virtual int write_byte(int byte) = 0;
  virtual int write(const uint8_t* data, int length) = 0;
  virtual void purge() = 0;  // drops what was received and not yet read
  virtual void close() = 0;
};

class SerialSlotChannel final : public ByteChannel {
 public:
  SerialSlotChannel(SerialLayer& serial, int slot) : serial_(serial), slot_(slot) {}
  int open(int baud_hundreds, int parity, int port) override;
  int available() override;
  int read_byte() override;
  int write_byte(int byte) override;
  int write(const uint8_t* data, int length) override;
  void purge() override;
  void close() override;

 private:
  SerialLayer& serial_;
  int slot_;
};

}  // namespace vorn
