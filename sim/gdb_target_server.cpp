// The simulator's GDB remote server (see gdb_target_server.h).
#include "gdb_target_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "udp_port.h"

namespace vorn::sim {

namespace {

// With a backlog of one, a second debugger can wait to connect while the first is being served.
constexpr int kBacklog = 1;
constexpr int kReceiveChunk = 4096;
// 2048 bytes become 4096 hex digits in the reply.
constexpr uint32_t kReadMax = 2048;  // bytes of one m request at most
constexpr int kStopSignal = 2;       // the stop reply after an interrupt: SIGINT

// Both fields are hex, so "20000000,4" gives address 0x20000000 and length 4.
bool parse_address_length(const std::string& text, uint32_t& address, uint32_t& length) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return false;
  return vorn::parse_hex_u32(text.substr(0, comma), address) &&
         vorn::parse_hex_u32(text.substr(comma + 1), length);
}

// The register value is sent as exactly eight lowercase hex digits, for example 0x1f becomes
// "0000001f".
std::string word_hex(uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "%08x", value);
  return text;
}

}  // namespace

GdbTargetServer::~GdbTargetServer() {
  close_client();
  if (listen_fd_ >= 0) ::close(listen_fd_);
}

// The address is parsed before any socket exists, so a rejected address leaves nothing open.
std::optional<std::string> GdbTargetServer::open(const std::string& where) {
  auto split = split_address(where);
  if (!split) return "not <address>:<port>: " + where;
  in_addr ip{};
  if (::inet_pton(AF_INET, split->first.c_str(), &ip) != 1) return "bad address: " + where;
  if ((ntohl(ip.s_addr) >> 24) != 127) return "the JTAG target listens on loopback only: " + where;
  // The socket is non-blocking, so accept4 in accept_client returns at once when nobody is
  // waiting.
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0) return std::string("no socket: ") + std::strerror(errno);
  int on = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_addr = ip;
  sa.sin_port = htons(static_cast<uint16_t>(split->second));
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 ||
      ::listen(listen_fd_, kBacklog) != 0)
    return std::string("cannot listen: ") + std::strerror(errno);
  socklen_t length = sizeof sa;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&sa), &length);
  // getsockname reports the port the kernel chose when 0 was asked for.
  port_ = ntohs(sa.sin_port);
  address_ = ip.s_addr;
  target.reset();
  return std::nullopt;
}

std::string GdbTargetServer::where() const {
  char ip[INET_ADDRSTRLEN] = {};
  in_addr a{};
  a.s_addr = address_;
  ::inet_ntop(AF_INET, &a, ip, sizeof ip);
  return std::string(ip) + ":" + std::to_string(port_);
}

int GdbTargetServer::wait_fd() const { return client_fd_ >= 0 ? client_fd_ : listen_fd_; }

void GdbTargetServer::step(int wait_ms) {
  const int fd = wait_fd();
  if (fd < 0) return;
  pollfd p{fd, POLLIN, 0};
  // A timeout or a poll error just returns, and the next step polls again.
  if (::poll(&p, 1, wait_ms) <= 0) return;
  take_input();
  // Accepting comes after reading, so a client that has just left is replaced within the same
  // step; with nobody waiting, the non-blocking accept simply fails.
  if (client_fd_ < 0) accept_client();
}

// Takes the next waiting client, if any; called only while none is served,
// so a second client waits in the backlog until the first has gone.
void GdbTargetServer::accept_client() {
  if (listen_fd_ < 0) return;
  const int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
  if (fd < 0) return;
  // The silent fault lasts only until a new client connects.
  silent_ = false;
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  client_fd_ = fd;
  // Any partial packet left by the previous client is discarded.
  reader_.reset();
  if (on_log) on_log("jtag: debugger connected");
}

void GdbTargetServer::close_client() {
  if (client_fd_ >= 0) ::close(client_fd_);
  client_fd_ = -1;
}

void GdbTargetServer::send(const std::string& bytes) {
  size_t sent = 0;
  // When the socket buffer is full, each try waits up to 10 ms for room, so a stalled client costs
  // at most about ten seconds before the rest of the reply is dropped.
  for (int tries = 0; client_fd_ >= 0 && sent < bytes.size() && tries < 1000; ++tries) {
    // MSG_NOSIGNAL turns a write to a closed peer into an error instead of a SIGPIPE.
    const ssize_t n = ::send(client_fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      close_client();
    } else {
      pollfd p{client_fd_, POLLOUT, 0};
      ::poll(&p, 1, 10);
    }
  }
}

void GdbTargetServer::take_input() {
  uint8_t buffer[kReceiveChunk];
  // Reading continues until the non-blocking socket has nothing left, so one step handles every
  // byte that has arrived.
  while (client_fd_ >= 0) {
    const ssize_t n = ::recv(client_fd_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (n <= 0) {  // the client closed, or its connection broke
      close_client();
      if (on_log) on_log("jtag: debugger left");
      return;
    }
    if (silent_) continue;  // a debugger that hangs: reads everything, answers nothing
    for (ssize_t i = 0; i < n; ++i) {
      switch (reader_.feed(buffer[i])) {
        case RemoteItem::Packet: {
          // The '+' goes before the reply, because the protocol acknowledges a packet before
          // answering it.
          send("+");
          const auto reply = handle(reader_.payload());
          if (reply) send(remote_frame(*reply));
          break;
        }
        case RemoteItem::BadChecksum:
        case RemoteItem::Overflow:
          send("-");
          break;
        // An interrupt while the target is halted gets no answer; while it runs, it stops the
        // target and the stop reply reports signal 2.
        case RemoteItem::Interrupt:
          if (target.running()) {
            target.stop();
            char text[8];
            std::snprintf(text, sizeof text, "S%02x", kStopSignal);
            send(remote_frame(text));
          }
          break;
        default:
          break;
      }
    }
  }
}

std::string GdbTargetServer::monitor(const std::string& command) {
  if (on_log) on_log("jtag: monitor " + command);
  if (command == "reset halt" || command == "reset") {
    target.reset();
    return "OK";
  }
  // rfind with position 0 is a prefix test, so every "setup ..." command reaches the target.
  if (command.rfind("setup", 0) == 0) {
    target.set_up(command);
    if (command == "setup end" && silent_after_setup) {
      silent_ = true;
      if (on_log) on_log("jtag: the debugger goes silent");
    }
    return "OK";
  }
  return "E01";
}

std::optional<std::string> GdbTargetServer::handle(const std::string& p) {
  // An empty payload gets the empty reply.
  if (p.empty()) return std::string();
  uint32_t address = 0, length = 0;
  switch (p[0]) {
    case '?':
      return std::string("S05");
    case 'c':
      target.run();
      // A continue has no immediate reply; the stop reply comes only after an interrupt.
      return std::nullopt;
    case 'm': {
      if (!parse_address_length(p.substr(1), address, length) || length > kReadMax) return "E01";
      std::string bytes(length, '\0');
      if (!target.read(address, reinterpret_cast<uint8_t*>(bytes.data()), length)) return "E02";
      return hex_of(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    case 'M': {
      const size_t colon = p.find(':');
      std::string bytes;
      // The hex data must decode to exactly the length given, or the request is refused with E01.
      if (colon == std::string::npos || !parse_address_length(p.substr(1, colon - 1), address, length) ||
          !bytes_of_hex(p.substr(colon + 1), bytes) || bytes.size() != length)
        return "E01";
      // A four-byte write is taken as one big-endian word, so bytes 12 34 56 78 write 0x12345678;
      // the bound is checked in 64 bits so an address near 2^32 cannot wrap past it.
      if (length == 4) {
        if (uint64_t{address} + 4 > kTargetMemoryEnd) return "E02";
        const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
        target.write_word(address, uint32_t{b[0]} << 24 | uint32_t{b[1]} << 16 |
                                       uint32_t{b[2]} << 8 | b[3]);
        return "OK";
      }
      return target.write(address, reinterpret_cast<const uint8_t*>(bytes.data()), length)
                 ? "OK" : "E02";
    }
    case 'p': {
      uint32_t n = 0;
      if (!parse_hex_u32(p.substr(1), n)) return "E01";
      return word_hex(target.read_register(static_cast<int>(n)));
    }
    case 'P': {
      const size_t eq = p.find('=');
      uint32_t n = 0, v = 0;
      if (eq == std::string::npos || !parse_hex_u32(p.substr(1, eq - 1), n) ||
          !parse_hex_u32(p.substr(eq + 1), v))
        return "E01";
      target.write_register(static_cast<int>(n), v);
      return "OK";
    }
    default:
      break;
  }
  if (p.rfind("qRcmd,", 0) == 0) {
    std::string command;
    // The command arrives hex-encoded, so "reset" comes as "7265736574".
    if (!bytes_of_hex(p.substr(6), command)) return "E01";
    return monitor(command);
  }
  // The packet size is hex, 0x1000, that is 4096 bytes.
  if (p.rfind("qSupported", 0) == 0) return std::string("PacketSize=1000");
  return std::string();
}

}  // namespace vorn::sim
