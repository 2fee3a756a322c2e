// The unit link over serial slot 0 or UDP endpoints 1 and 2 (see unit_link.h).
#include "link/unit_link.h"

#include <algorithm>

namespace vorn {

namespace {
// This is the size of the descriptor arrays: UdpChannel::input_fds fills at most two entries and
// SerialChannel at most one.
constexpr int kLinkFdsMax = 2;  // UDP endpoints 1 and 2
}  // namespace

// Serial --------------------------------------------------------------------

int SerialChannel::open(int baud_hundreds, int parity, int port) {
  return serial_open(link_.serial, baud_hundreds, parity, link_.serial_slot, port);
}

int SerialChannel::available() { return serial_available(link_.serial, link_.serial_slot); }

int SerialChannel::pending() { return serial_pending(link_.serial, link_.serial_slot); }

// Waits for a byte with a bound: a link that stays silent answers -1 after
// kSerialReadWaitPolls pauses instead of holding the program forever.
int SerialChannel::read_byte() {
  // Each poll pauses 1 ms through pause_for_input, which can end early when input arrives, so a
  // silent line answers -1 after about kSerialReadWaitPolls ms.
  for (int poll = 0; poll < kSerialReadWaitPolls; ++poll) {
    if (serial_available(link_.serial, link_.serial_slot) != 0)
      return serial_read_byte(link_.serial, link_.serial_slot);
    pause_for_input(link_, 1);
  }
  return -1;
}

int SerialChannel::write_byte(int byte) {
  return serial_write_byte(link_.serial, byte, link_.serial_slot);
}

int SerialChannel::write(const uint8_t* data, int length) {
  // The answer is length whatever serial_write did with the bytes.
  serial_write(link_.serial, data, length, link_.serial_slot);
  return length;
}

void SerialChannel::purge() { serial_purge(link_.serial, link_.serial_slot); }

void SerialChannel::close() { serial_close(link_.serial, link_.serial_slot); }

void SerialChannel::set_gather_mode(int mode) {
  serial_set_gather_mode(link_.serial, link_.serial_slot, mode);
}

int SerialChannel::input_fds(int* fds, int capacity) {
  const int fd = serial_fd(link_.serial, link_.serial_slot);
  if (fd < 0 || capacity < 1) return 0;
  fds[0] = fd;
  return 1;
}

// UDP -----------------------------------------------------------------------

// Takes the next accepted datagram of an endpoint, skipping rejected senders.
bool UdpChannel::take_datagram(int endpoint) {
  // udp_receive answers below 0 when nothing waits (the search stops), 0 for a rejected sender's
  // datagram (skipped) and the size otherwise; the skip bound keeps a flood of rejected datagrams
  // from holding the caller.
  for (int skipped = 0; skipped < kUdpSkipLimit; ++skipped) {
    const int n = udp_receive(link_.udp, endpoint, rx_buffer, kUdpDatagramMax);
    if (n < 0) return false;
    if (n > 0) {
      rx_count = n;
      rx_pos = 0;
      ++link_.datagram;
      return true;
    }
  }
  return false;
}

int UdpChannel::available() {
  // Order of reading: the rest of the current datagram, then the held datagrams in the order
  // queued() took them, then endpoint 1 before endpoint 2. The answer covers one datagram only,
  // not the whole backlog.
  if (rx_pos < rx_count) return rx_count - rx_pos;
  if (!held_sizes.empty()) {
    const int n = held_sizes.front();
    // held is one flat run of bytes; held_sizes marks where each datagram ends. For example, sizes
    // {3, 5} mean the first 3 bytes are the older datagram.
    std::copy(held.begin(), held.begin() + n, rx_buffer);
    held.erase(held.begin(), held.begin() + n);
    held_sizes.erase(held_sizes.begin());
    rx_count = n;
    rx_pos = 0;
    ++link_.datagram;
    return rx_count;
  }
  if (take_datagram(kUdpLinkEndpoint) || take_datagram(kUdpDataEndpoint)) return rx_count;
  return 0;
}

int UdpChannel::pending() { return rx_count - rx_pos; }

// A datagram socket tells only the size of its next datagram, so the
// waiting datagrams are taken into held to be counted.
int UdpChannel::queued() {
  uint8_t datagram[kUdpDatagramMax];
  bool more = true;
  // Taking stops when neither endpoint has anything, after kUdpSkipLimit passes, or when one more
  // full-size datagram could push held past kUdpHeldMax.
  for (int taken = 0; more && taken < kUdpSkipLimit &&
                      static_cast<int>(held.size()) + kUdpDatagramMax <= kUdpHeldMax;
       ++taken) {
    more = false;
    // Each pass takes or skips one datagram. Endpoint 2 is tried only when endpoint 1 has nothing
    // waiting.
    for (const int endpoint : {kUdpLinkEndpoint, kUdpDataEndpoint}) {
      const int n = udp_receive(link_.udp, endpoint, datagram, kUdpDatagramMax);
      if (n < 0) continue;
      if (n > 0) {  // 0: a rejected sender's, skipped
        held.insert(held.end(), datagram, datagram + n);
        held_sizes.push_back(n);
      }
      more = true;
      break;
    }
  }
  return rx_count - rx_pos + static_cast<int>(held.size());
}

// When nothing is buffered the answer is 0, not -1, so a caller has to check available() to tell a
// 0 byte from no input.
int UdpChannel::read_byte() { return rx_pos < rx_count ? rx_buffer[rx_pos++] : 0; }

int UdpChannel::write_byte(int byte) {
  tx_buffer[tx_count++] = static_cast<uint8_t>(byte);
  // Example: while collecting, the 251st gathered byte (tx_count 251 > kUdpGatherFlush) sends all
  // 251 bytes as one datagram. In kGatherSendNext the next byte sends everything gathered so far
  // and the mode returns to collecting.
  if (tx_count > kUdpGatherFlush || gather_mode == kGatherSendNext) {
    udp_send(link_.udp, kUdpLinkEndpoint, tx_buffer, tx_count);
    tx_count = 0;
    gather_mode = kGatherCollect;
  }
  return byte & 0xFF;
}

int UdpChannel::write(const uint8_t* data, int length) {
  // The block goes out at once as its own datagram; bytes that write_byte gathered but did not
  // send stay in tx_buffer and leave later.
  udp_send(link_.udp, kUdpLinkEndpoint, data, length);
  return length;
}

void UdpChannel::purge() {
  held.clear();
  held_sizes.clear();
  // held is already cleared, so each turn drops the rest of the current datagram or takes the next
  // one from a socket and drops it by zeroing the counts, up to kUdpPurgeLimit turns.
  for (int dropped = 0; dropped < kUdpPurgeLimit && available() != 0; ++dropped) {
    rx_count = 0;
    rx_pos = 0;
  }
}

void UdpChannel::close() {
  held.clear();
  held_sizes.clear();
  udp_close_link(link_.udp);
  gather_mode = kGatherCollect;
}

void UdpChannel::set_gather_mode(int mode) { gather_mode = mode; }

int UdpChannel::input_fds(int* fds, int capacity) {
  int n = 0;
  for (const int endpoint : {kUdpLinkEndpoint, kUdpDataEndpoint}) {
    // A closed endpoint has a negative socket and is left out; with both closed the answer is 0,
    // and pause_for_input then pauses without waiting for input.
    const int socket = link_.udp.endpoints[endpoint].socket;
    if (socket >= 0 && n < capacity) fds[n++] = socket;
  }
  return n;
}

// The link ----------------------------------------------------------------

int pause_ms(UnitLink& link, int ms) {
  if (ms < 0) return 0;
  if (link.pause_hook)
    link.pause_hook(ms);
  else
    link.clock->sleep_ms(ms);
  return ms;
}

int pause_for_input(UnitLink& link, int ms) {
  int fds[kLinkFdsMax];
  // A pause of 0 ms or less skips the descriptor lookup; pause_ms then answers 0 for a negative
  // pause.
  const int count = ms > 0 ? link.channel->input_fds(fds, kLinkFdsMax) : 0;
  if (count <= 0) return pause_ms(link, ms);
  // Called with 0 so that the console presents the screen even though the wait itself runs on the
  // clock.
  if (link.pause_hook) link.pause_hook(0);  // the screen stays presented
  link.clock->wait_input(fds, count, ms);
  return ms;
}

void link_idle_wait(UnitLink& link, int ms) {
  int fds[kLinkFdsMax];
  const int count = link.channel->input_fds(fds, kLinkFdsMax);
  // Only the -1 of an in-memory end, or a missing hook, falls back to a short pause; a count of 0
  // (device closed) still goes to the hook, which then waits on the window alone.
  if (count < 0 || !link.idle_wait_hook) {
    pause_for_input(link, kIdlePollPauseMs);
    return;
  }
  link.idle_wait_hook(fds, count, ms);
}

namespace {

// A driver may keep its old rate (or run the nearest it can) and still
// report the request as done, so the rate is read back after every open.
bool rate_taken(UnitLink& link, int wanted) {
  const int got = link.port_rate ? link.port_rate() : serial_rate(link.serial, link.serial_slot);
  if (got == wanted) return true;
  link.refused_rate = wanted;
  return false;
}

}  // namespace

int link_open(UnitLink& link, int baud_hundreds, int parity, int port) {
  // The epoch is raised before anything can fail, so even a failed open discards the input the
  // receiver kept.
  ++link.input_epoch;
  link.serial_slot = 0;
  link.udp_mode = 0;
  link.refused_rate = 0;
  // The UDP case switches the channel without touching serial slot 0 and answers 1 at once.
  if (port > kUdpPortThreshold) {
    link.udp_mode = 1;
    link.channel = &link.udp_channel;
    return 1;
  }
  link.channel = &link.serial_channel;
  if (!link.serial_channel.open(baud_hundreds, parity, port)) return 0;
  // Example: baud_hundreds 96 asks for 9600 bit/s; a port that runs 19200 leaves refused_rate at
  // 9600, and the open answers 0.
  return rate_taken(link, baud_hundreds * 100) ? 1 : 0;
}

void link_attach(UnitLink& link, LinkChannel& channel) {
  ++link.input_epoch;
  link.channel = &channel;
}

void link_close(UnitLink& link) {
  ++link.input_epoch;
  // channel keeps pointing at the closed channel, so later link_ calls still reach a live object.
  link.channel->close();
}

void link_purge(UnitLink& link) {
  ++link.input_epoch;
  link.channel->purge();
}

int link_available(UnitLink& link) { return link.channel->available(); }
int link_pending(UnitLink& link) { return link.channel->pending(); }
int link_queued(UnitLink& link) { return link.channel->queued(); }
int link_read_byte(UnitLink& link) { return link.channel->read_byte(); }
int link_write_byte(UnitLink& link, int byte) { return link.channel->write_byte(byte); }
int link_write(UnitLink& link, const uint8_t* data, int length) {
  return link.channel->write(data, length);
}
void link_set_gather_mode(UnitLink& link, int mode) { link.channel->set_gather_mode(mode); }

}  // namespace vorn
