// The unit link: one byte channel to the unit, over serial slot 0 or UDP
// endpoint 1, behind the small set of link_ operations that every protocol
// above uses (read a byte, ask what is ready, write a byte or a block, purge,
// close). An in-memory pair (memory_link.h) can stand in for both, for tests
// and the simulator.
//
// UnitLink is the program-wide record of the link: the trace of its
// channels, the serial layer with its
// three slots (slots 1 and 2, of the power supply and the scanner, are byte
// channels of their own: `supply` and `scanner`), the UDP layer with its
// endpoints, the UDP byte stream state and the channel in use. It owns its
// sockets and devices; dropping it closes them.
//
// Waiting: every wait of this layer and of the protocol above goes through
// pause_ms(UnitLink&, ms). It calls pause_hook when one is set (the program
// sets it to the console's pause_ms, so the screen keeps being presented
// while the link waits); otherwise it sleeps on the clock, so tests run the
// link and the receiver on a VirtualClock without any console. A wait for
// input (pause_for_input, link_idle_wait) ends early when the channel's
// descriptors have input; the idle wait also watches, through
// idle_wait_hook, what the program's idle loop serves besides the link (the
// window), so the main menu sleeps until a byte or a key comes.
//
// Invariants: udp_rx_pos <= udp_rx_count <= kUdpRxBufferSize; udp_tx_count
// never exceeds kUdpGatherFlush + 1; `channel` always points at a live channel.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "link/byte_channel.h"
#include "link/link_trace.h"
#include "platform/clock.h"
#include "platform/serial_port.h"
#include "platform/udp_socket.h"

namespace vorn {

struct UnitLink;

constexpr int kUdpRxBufferSize = 512;
constexpr int kUdpTxBufferSize = 500;
constexpr int kUdpGatherFlush = 250;      // more gathered bytes than this leave as one datagram
constexpr int kUdpLinkPortSwitch = 5001;  // link_open's "port" for UDP at start-up
// A serial link_read_byte waits at most this many 1 ms polls for a byte.
constexpr int kSerialReadWaitPolls = 1000;
// The pause of an idle wait that cannot wait for input: as short as a poll,
// since input then shows only after the pause.
constexpr int kIdlePollPauseMs = 1;
// Datagrams of rejected senders skipped in one link_available, and datagrams
// dropped by one purge: enough for any real backlog, bounded against a flood.
constexpr int kUdpSkipLimit = 1000;
constexpr int kUdpPurgeLimit = 4096;
// Bytes queued() holds at most: above every backlog threshold of the views.
constexpr int kUdpHeldMax = 8192;

// What a byte channel to the unit offers beyond any byte channel.
class LinkChannel : public ByteChannel {
 public:
  virtual int pending() = 0;  // backlog, without touching the device where possible
  // Every byte received and not yet read, the device's queue included: the
  // backlog a view measures its falling behind by.
  virtual int queued() { return pending(); }
  virtual void set_gather_mode(int mode) = 0;
  // Descriptors that become readable when input arrives, at most capacity
  // (0 while the channel's device is closed: no input can come); -1 for a
  // channel that cannot be waited on (an in-memory end), whose input then
  // shows only after a pause.
  virtual int input_fds(int* fds, int capacity) {
    (void)fds;
    (void)capacity;
    return -1;
  }
};

// Serial slot 0 of the link's serial layer.
class SerialChannel final : public LinkChannel {
 public:
  explicit SerialChannel(UnitLink& link) : link_(link) {}
  int open(int baud_hundreds, int parity, int port) override;
  int available() override;
  int pending() override;
  int read_byte() override;
  int write_byte(int byte) override;
  int write(const uint8_t* data, int length) override;
  void purge() override;
  void close() override;
  void set_gather_mode(int mode) override;
  int input_fds(int* fds, int capacity) override;

 private:
  UnitLink& link_;
};

// UDP endpoint 1 (and, while open, endpoint 2) as one byte stream.
class UdpChannel final : public LinkChannel {
 public:
  explicit UdpChannel(UnitLink& link) : link_(link) {}
  int available() override;
  int pending() override;
  int queued() override;
  int read_byte() override;
  int write_byte(int byte) override;
  int write(const uint8_t* data, int length) override;
  void purge() override;
  void close() override;
  void set_gather_mode(int mode) override;
  int input_fds(int* fds, int capacity) override;

  // Datagrams taken off the sockets by queued() to count them, read before
  // the sockets again, one at a time; at most kUdpHeldMax bytes, the size of
  // each in held_sizes.
  std::vector<uint8_t> held;
  std::vector<int> held_sizes;
  uint8_t rx_buffer[kUdpRxBufferSize] = {};  // the last datagram taken for the link
  int rx_count = 0;
  int rx_pos = 0;
  uint8_t tx_buffer[kUdpTxBufferSize] = {};  // bytes gathered by write_byte
  int tx_count = 0;
  int gather_mode = kGatherCollect;

 private:
  bool take_datagram(int endpoint);
  UnitLink& link_;
};

struct UnitLink {
  // The serial and UDP layers report every chunk to the trace (written only
  // while one is open).
  explicit UnitLink(Clock& c) : clock(&c), serial(c) {
    serial.tap = trace_tap(trace);
    udp.tap = trace_tap(trace);
  }
  UnitLink(const UnitLink&) = delete;
  UnitLink& operator=(const UnitLink&) = delete;

  Clock* clock;
  // The trace of every channel of the run (link_trace.h); declared first, so
  // it outlives the layers whose taps point at it.
  LinkTrace trace;
  std::function<void(int ms)> pause_hook;  // presents the screen while waiting
  // Waits up to ms for input on the link's descriptors or on the window (the
  // program sets it to the console's input wait); link_idle_wait's way to
  // let a key end its wait.
  std::function<void(const int* fds, int count, int ms)> idle_wait_hook;
  SerialLayer serial;
  UdpLayer udp;
  // The rate (bit/s) serial slot 0 runs after an open: serial_rate, unless a
  // test stands in for a port that keeps another rate than it was given.
  std::function<int()> port_rate;
  int refused_rate = 0;        // bit/s the last serial link_open asked and the port did not take
  int udp_mode = 0;            // 0 serial slot 0, 1 UDP endpoint 1
  int serial_slot = 0;         // always 0
  uint16_t file_sequence = 0;  // running number of file datagrams
  // Grows at every purge, open, attach and close: input from before is gone,
  // so the receiver drops the bytes it kept to read again.
  uint32_t input_epoch = 0;
  // Grows with every datagram the UDP channel takes: a unit sends every item
  // in one, so the receiver ends an unfinished item where a datagram ends.
  uint32_t datagram = 0;
  SerialChannel serial_channel{*this};
  UdpChannel udp_channel{*this};
  LinkChannel* channel = &serial_channel;
  // Serial slots 1 and 2; a test points either at a memory end instead.
  SerialSlotChannel supply_serial{serial, kSupplySlot};
  SerialSlotChannel scanner_serial{serial, kScannerSlot};
  ByteChannel* supply = &supply_serial;
  ByteChannel* scanner = &scanner_serial;
};

// Sleeps ms milliseconds through the pause hook or the clock; negative answers 0.
int pause_ms(UnitLink& link, int ms);
// As pause_ms, but on the real clock the pause ends as soon as the link has
// input: for waits on an answer, which the next check then finds.
int pause_for_input(UnitLink& link, int ms);
// The wait of the main menu's idle listener: up to ms, ending as soon as the
// link or, through idle_wait_hook, the window has input. A channel that
// cannot be waited on, or a link without the hook (no key could end the
// wait), pauses kIdlePollPauseMs only.
void link_idle_wait(UnitLink& link, int ms);

// A port above 5000 switches to UDP and answers 1 (the endpoint is opened by
// the contact); otherwise opens or reconfigures serial slot 0 (1 or 0). The
// rate is read back: one the port did not take fails the open and is kept
// in refused_rate (0 after any other outcome).
int link_open(UnitLink& link, int baud_hundreds, int parity, int port);
// Makes another channel (a memory end) the link, until the next link_open.
void link_attach(UnitLink& link, LinkChannel& channel);
void link_close(UnitLink& link);
void link_purge(UnitLink& link);
int link_available(UnitLink& link);
int link_pending(UnitLink& link);
int link_queued(UnitLink& link);
int link_read_byte(UnitLink& link);
int link_write_byte(UnitLink& link, int byte);
int link_write(UnitLink& link, const uint8_t* data, int length);
void link_set_gather_mode(UnitLink& link, int mode);

}  // namespace vorn
