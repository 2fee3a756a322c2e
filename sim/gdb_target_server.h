// The simulator's JTAG debugger: a GDB remote serial protocol server on TCP
// (loopback) in front of a BoardTarget, serving one client at a time:
// "?", m, M, p, P, c, the interrupt byte, and the monitor commands
// "reset halt" and "setup ..." (qRcmd). Unknown packets get the empty reply
// the protocol gives for what a server does not support.
//
// The server never blocks: step() waits at most its time in poll() and
// handles what came. Invariants: one client at most, as a one-client
// debugger serves them: a second client waits in the listening backlog
// (unanswered) until the first has closed or its connection broke; a packet
// longer than the reader's limit is refused with '-'.
//
// Fault switch: a debugger that answers the target set-up and then hangs
// (reads everything, answers nothing) until the next client connects.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "board_target.h"
#include "platform/remote_packet.h"

namespace vorn::sim {

class GdbTargetServer {
 public:
  GdbTargetServer() = default;
  ~GdbTargetServer();
  GdbTargetServer(const GdbTargetServer&) = delete;
  GdbTargetServer& operator=(const GdbTargetServer&) = delete;

  // Listens on "address:port" (port 0: any free port); answers what went wrong.
  std::optional<std::string> open(const std::string& where);
  int port() const { return port_; }
  std::string where() const;
  // The one descriptor to wait on: the client while one is served, else the
  // listening socket (so a waiting second client wakes nobody).
  int wait_fd() const;
  // Waits up to wait_ms for input and handles it.
  void step(int wait_ms);
  // Handles one packet's payload; answers the reply payload, or nothing when
  // no reply is due (continue).
  std::optional<std::string> handle(const std::string& payload);

  BoardTarget target;
  bool silent_after_setup = false;
  std::function<void(const std::string&)> on_log;

 private:
  void accept_client();
  void take_input();
  void send(const std::string& bytes);
  void close_client();
  std::string monitor(const std::string& command);

  int listen_fd_ = -1;
  int client_fd_ = -1;
  int port_ = 0;
  uint32_t address_ = 0;
  bool silent_ = false;
  RemoteReader reader_;
};

}  // namespace vorn::sim
