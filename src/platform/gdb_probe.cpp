// The remote debugger probe over TCP (see gdb_probe.h).
#include "platform/gdb_probe.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/udp_socket.h"

namespace vorn {

namespace {

constexpr int kPortMax = 65535;
// Five digits cap the port text before std::stoi, so a long digit string cannot overflow the
// conversion; the range check below then rejects 0 and 65536..99999.
constexpr size_t kPortDigitsMax = 5;
// Console output packets ("O...") a monitor command may send before its "OK".
constexpr int kMonitorOutputMax = 256;
// Words travel as four bytes, most significant first, in both directions (see word_of and
// hex_word).
constexpr int kWordBytes = 4;
constexpr const char* kDebuggerChannel = "debugger";  // the channel's name in taps

// Reads steady_clock directly rather than going through a Clock, so the deadlines in this file are
// real time even where a VirtualClock drives the rest of the program.
int64_t now_ms() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Eight lowercase hex digits, zero-padded: 0x1a gives "0000001a". error_text relies on this fixed
// width when it keeps the last two digits.
std::string hex_word(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

// No padding, as the m, M, p and P packets carry addresses, lengths and register numbers: 512
// gives "200".
std::string hex_number(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%x", value);
  return text;
}

// Builds the first four bytes most significant first: bytes 12 34 56 78 give 0x12345678. Every
// caller checks that exactly kWordBytes bytes were decoded before calling.
uint32_t word_of(const std::string& bytes) {
  uint32_t value = 0;
  for (int i = 0; i < kWordBytes; ++i) value = value << 8 | static_cast<uint8_t>(bytes[i]);
  return value;
}

// Connects fd to the address within kRemoteConnectMs; true when connected.
bool connect_within(int fd, const sockaddr_in& sa) {
  // On the non-blocking socket the connection may complete at once. EINPROGRESS means the attempt
  // goes on in the background. Any other errno is a failure.
  if (::connect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa) == 0) return true;
  if (errno != EINPROGRESS) return false;
  pollfd p{fd, POLLOUT, 0};
  // Writability marks the end of the attempt, whether it succeeded or failed; a time-out or a poll
  // error counts as not connected.
  if (::poll(&p, 1, kRemoteConnectMs) <= 0) return false;
  int error = 0;
  socklen_t length = sizeof error;
  // SO_ERROR holds the outcome of the background attempt: 0 when connected, else the error that
  // ended it.
  return ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

// Splits at the last colon. Without a colon, the whole text is the host and the port stays at the
// default, so "" fails only on the empty host. "board:2331" gives port 2331. "board:" fails on the
// empty digits. "board:70000" passes the digit check but fails the range, and "x:0" fails the
// range too.
bool split_debugger_address(const std::string& text, std::string& host, int& port) {
  const size_t colon = text.rfind(':');
  port = kDebuggerDefaultPort;
  host = text.substr(0, colon);
  if (colon == std::string::npos) return !host.empty();
  const std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > kPortDigitsMax ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return false;
  port = std::stoi(digits);
  return !host.empty() && port >= 1 && port <= kPortMax;
}

GdbProbe::~GdbProbe() { close_socket(); }

// Resets all per-connection state: the run flag, the unread bytes in buffer_ and the packet
// reader. This keeps a new connection from seeing leftovers of the old one.
void GdbProbe::close_socket() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  running_ = false;
  buffer_count_ = buffer_pos_ = 0;
  reader_.reset();
}

// Drops any previous connection first. A failure before the socket exists leaves fd_ at -1, and a
// failed TCP connect closes the socket again. Success needs a packet answer to "?", not just an
// open TCP connection.
int GdbProbe::connect(const std::string& address) {
  close_socket();
  std::string host;
  int port = 0;
  if (!split_debugger_address(address, host, port)) return kRemoteCannotConnect;
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(static_cast<uint16_t>(port));
  // Only dotted IPv4 text is accepted, because host names are not resolved here.
  if (::inet_pton(AF_INET, host.c_str(), &sa.sin_addr) != 1) return kRemoteCannotConnect;
  // Applies the UDP layer's send guard before any socket is made, so a refused address never opens
  // a connection.
  if (!udp_send_allowed(sa.sin_addr.s_addr)) return kRemoteRefusedAddress;
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return kRemoteCannotConnect;
  // TCP_NODELAY sends each small packet and each '+' or '-' at once instead of holding it for
  // coalescing, which would add delay to every request's round trip.
  int on = 1;
  ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  if (!connect_within(fd_, sa)) {
    close_socket();
    return kRemoteCannotConnect;
  }
  std::string reply;
  // The "?" query asks for the halt reason. Its reply, checked like any request, completes the
  // handshake.
  return request("?", reply);
}

// Writes all the bytes within one kRemoteReplyMs deadline, resuming after partial sends of the
// non-blocking socket. Only the pieces actually sent reach the tap. MSG_NOSIGNAL keeps a closed
// peer from raising SIGPIPE, so the send fails instead and answers kRemoteBadReply.
int GdbProbe::send_raw(const std::string& bytes) {
  if (fd_ < 0) return kRemoteNotConnected;
  size_t sent = 0;
  const int64_t end = now_ms() + kRemoteReplyMs;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      if (tap)
        tap(kDebuggerChannel, TapDirection::ToDevice,
            reinterpret_cast<const uint8_t*>(bytes.data()) + sent, static_cast<int>(n));
      sent += static_cast<size_t>(n);
      continue;
    }
    // EAGAIN, EWOULDBLOCK, EINTR or a zero-byte send falls through to wait for writability until
    // the deadline.
    if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return kRemoteBadReply;
    const int64_t left = end - now_ms();
    if (left <= 0) return kRemoteTimeout;
    // The poll result is not checked: the loop retries the send, and the deadline test ends it.
    pollfd p{fd_, POLLOUT, 0};
    ::poll(&p, 1, static_cast<int>(left));
  }
  return 0;
}

// Feeds buffered bytes to the reader one at a time until it completes an item. Only when the
// buffer is used up does it poll and receive more. Bytes after a completed item stay in buffer_
// for the next call, so a reply that arrives in the same segment as its '+' is kept. The deadline
// covers the whole call, not each receive.
RemoteItem GdbProbe::next_item(int ms) {
  const int64_t end = now_ms() + ms;
  for (;;) {
    while (buffer_pos_ < buffer_count_) {
      const RemoteItem item = reader_.feed(buffer_[buffer_pos_++]);
      if (item != RemoteItem::None) return item;
    }
    const int64_t left = end - now_ms();
    if (fd_ < 0 || left <= 0) return RemoteItem::None;
    pollfd p{fd_, POLLIN, 0};
    // A poll time-out loops back to the deadline test, which then returns None; an interrupted
    // poll retries with the remaining time.
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    const ssize_t n = ::recv(fd_, buffer_, sizeof buffer_, 0);
    if (n == 0) return RemoteItem::None;  // the debugger closed the connection
    // A receive error is retried until the deadline.
    if (n < 0) continue;
    buffer_count_ = static_cast<int>(n);
    buffer_pos_ = 0;
    if (tap) tap(kDebuggerChannel, TapDirection::FromDevice, buffer_, buffer_count_);
  }
}

// Sends the framed packet and waits for the debugger's '+'. A '-', a packet or any other item
// leads to a resend, at most kRemoteResends (3) sends in all, before kRemoteBadReply. Silence
// answers kRemoteTimeout at once, without a resend.
int GdbProbe::send_packet(const std::string& payload) {
  const std::string frame = remote_frame(payload);
  for (int attempt = 0; attempt < kRemoteResends; ++attempt) {
    if (const int code = send_raw(frame)) return code;
    const RemoteItem item = next_item(kRemoteReplyMs);
    if (item == RemoteItem::Ack) return 0;
    if (item == RemoteItem::None) return kRemoteTimeout;
  }
  return kRemoteBadReply;
}

// Waits for a whole packet and acknowledges it with '+'; the result of sending that '+' is the
// answer. A bad checksum or an overflowing packet is refused with '-' so the debugger sends it
// again. Such items, and stray ones like a late '+', each use one of the kRemoteResends attempts.
int GdbProbe::read_packet(std::string& reply) {
  for (int attempt = 0; attempt < kRemoteResends; ++attempt) {
    const RemoteItem item = next_item(kRemoteReplyMs);
    if (item == RemoteItem::None) return kRemoteTimeout;
    if (item == RemoteItem::Packet) {
      reply = reader_.payload();
      return send_raw("+");
    }
    if (item == RemoteItem::BadChecksum || item == RemoteItem::Overflow) {
      if (const int code = send_raw("-")) return code;
    }
  }
  return kRemoteBadReply;
}

// The reply is returned even when it carries an error. A reply that remote_error_number reads as
// error n answers kRemoteTargetErrorBase + n, and reply keeps its text. A negative number means no
// error.
int GdbProbe::request(const std::string& payload, std::string& reply) {
  if (fd_ < 0) return kRemoteNotConnected;
  if (const int code = send_packet(payload)) return code;
  if (const int code = read_packet(reply)) return code;
  const int error = remote_error_number(reply);
  return error < 0 ? 0 : kRemoteTargetErrorBase + error;
}

// Used for commands whose only success reply is "OK", as M and P. An empty reply, or any other
// text, answers kRemoteBadReply.
int GdbProbe::expect_ok(const std::string& payload) {
  std::string reply;
  if (const int code = request(payload, reply)) return code;
  return reply == "OK" ? 0 : kRemoteBadReply;
}

// Sends the command hex-encoded in qRcmd. The debugger may first send console output packets
// starting with 'O'; each is read, acknowledged and dropped until "OK" comes. "OK" also starts
// with 'O', hence the extra test. An error reply ends the loop with its code. After
// kMonitorOutputMax output packets, a reply that is still not "OK" answers kRemoteBadReply.
int GdbProbe::monitor(const std::string& command) {
  std::string reply;
  const std::string text = "qRcmd," + hex_of(reinterpret_cast<const uint8_t*>(command.data()),
                                             command.size());
  if (const int code = request(text, reply)) return code;
  for (int i = 0; i < kMonitorOutputMax && !reply.empty() && reply[0] == 'O' && reply != "OK";
       ++i) {
    if (const int code = read_packet(reply)) return code;
    const int error = remote_error_number(reply);
    if (error >= 0) return kRemoteTargetErrorBase + error;
  }
  return reply == "OK" ? 0 : kRemoteBadReply;
}

int GdbProbe::reset_target() {
  // A successful "reset halt" leaves the target stopped. Clearing running_ makes a later stop()
  // answer 0 without sending the interrupt.
  const int code = monitor("reset halt");
  if (code == 0) running_ = false;
  return code;
}

// Sends "setup begin p1 p2 count", then one line per entry with eight-digit hex, then "setup end".
// Kind 1, address 0x1000 and value 5 give "setup 1 0x00001000 0x00000005". The first failing line
// ends the sequence, and "setup end" is then not sent.
int GdbProbe::set_up(const ProbeSetup& setup) {
  if (const int code = monitor("setup begin " + std::to_string(setup.param1) + " " +
                               std::to_string(setup.param2) + " " +
                               std::to_string(setup.entries.size())))
    return code;
  for (const ProbeSetupEntry& e : setup.entries) {
    const std::string line = "setup " + std::to_string(e.kind) + " 0x" + hex_word(e.address) +
                             " 0x" + hex_word(e.value);
    if (const int code = monitor(line)) return code;
  }
  return monitor("setup end");
}

// "m<addr>,4" returns the four bytes in memory order as hex, and word_of takes them most
// significant first, as for the big-endian target. A reply that does not decode to exactly four
// bytes answers kRemoteBadReply.
int GdbProbe::read_word(uint32_t address, uint32_t& value) {
  std::string reply, bytes;
  if (const int code = request("m" + hex_number(address) + ",4", reply)) return code;
  if (!bytes_of_hex(reply, bytes) || bytes.size() != kWordBytes) return kRemoteBadReply;
  value = word_of(bytes);
  return 0;
}

// hex_word's eight digits put the most significant byte first in memory: 0x12345678 at 0x20 sends
// "M20,4:12345678".
int GdbProbe::write_word(uint32_t address, uint32_t value) {
  return expect_ok("M" + hex_number(address) + ",4:" + hex_word(value));
}

// Splits each chunk into M packets of at most kRemoteWriteChunk bytes. A 1300-byte chunk at 0x1000
// with offset 0 goes as 512 bytes at 0x1000, 512 at 0x1200 and 276 at 0x1400. An empty chunk sends
// nothing. The first packet not answered "OK" ends the load, and the packets before it stay
// written.
int GdbProbe::load_image(const ProbeImage& image, uint32_t offset) {
  for (const ImageChunk& chunk : image) {
    for (size_t at = 0; at < chunk.bytes.size(); at += kRemoteWriteChunk) {
      const size_t n = std::min(kRemoteWriteChunk, chunk.bytes.size() - at);
      const uint32_t address = chunk.address + offset + static_cast<uint32_t>(at);
      const std::string packet = "M" + hex_number(address) + "," + hex_number(static_cast<uint32_t>(n)) +
                                 ":" + hex_of(chunk.bytes.data() + at, n);
      if (const int code = expect_ok(packet)) return code;
    }
  }
  return 0;
}

// The register number goes as unpadded hex, so register 15 is "pf". The reply must decode to
// exactly four bytes, or the call answers kRemoteBadReply.
int GdbProbe::read_register(int number, uint32_t& value) {
  std::string reply, bytes;
  if (const int code = request("p" + hex_number(static_cast<uint32_t>(number)), reply)) return code;
  if (!bytes_of_hex(reply, bytes) || bytes.size() != kWordBytes) return kRemoteBadReply;
  value = word_of(bytes);
  return 0;
}

// The value goes as eight hex digits, most significant byte first, the same order read_register
// expects back.
int GdbProbe::write_register(int number, uint32_t value) {
  return expect_ok("P" + hex_number(static_cast<uint32_t>(number)) + "=" + hex_word(value));
}

// Continue gets no reply until the target halts, so only the '+' is awaited here. running_ records
// that a stop reply is still due, and stop() collects it.
int GdbProbe::run() {
  if (fd_ < 0) return kRemoteNotConnected;
  if (const int code = send_packet("c")) return code;
  running_ = true;
  return 0;
}

// The interrupt byte goes only to a target this object set running; otherwise stop answers 0 at
// once. The byte is sent raw, without framing or acknowledgement, and a stop reply starting with
// 'S' or 'T' confirms the halt.
int GdbProbe::stop() {
  if (fd_ < 0) return kRemoteNotConnected;
  if (!running_) return 0;
  const char interrupt = static_cast<char>(kRemoteInterrupt);
  if (const int code = send_raw(std::string(1, interrupt))) return code;
  std::string reply;
  if (const int code = read_packet(reply)) return code;
  if (reply.empty() || (reply[0] != 'S' && reply[0] != 'T')) return kRemoteBadReply;
  running_ = false;
  return 0;
}

std::string GdbProbe::error_text(int code) const {
  switch (code) {
    case 0: return "no error";
    case kRemoteNotConnected: return "debugger not connected";
    case kRemoteCannotConnect: return "cannot connect to the debugger";
    case kRemoteTimeout: return "debugger does not answer";
    case kRemoteBadReply: return "unexpected answer from the debugger";
    case kRemoteRefusedAddress: return "debugger address refused (loopback only)";
    default: break;
  }
  // Shows the low two hex digits of the target's number: code 0x10a gives "target error E0a".
  if (code >= kRemoteTargetErrorBase)
    return "target error E" + hex_word(static_cast<uint32_t>(code - kRemoteTargetErrorBase)).substr(6);
  // Any other code not named above is shown in decimal.
  return "debugger error " + std::to_string(code);
}

}  // namespace vorn
