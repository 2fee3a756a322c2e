// The simulated unit's serial port: a pseudo-terminal whose slave side the
// tool opens as a COM port (through a symlink that VORN_COM<n> can name).
//
// The port holds the slave side open itself, so the terminal keeps its
// settings and never hangs up between the tool's opens; it reads the speed
// and parity the tool set from there, for a unit that answers only at its
// own rate. The symlink is removed again when the port closes, if it still
// points at this terminal.
//
// Paced, the port carries bytes no faster than a real line at the speed,
// parity and stop bits the tool set: what the tool writes reaches the unit
// byte by byte in its line time, and so does what the unit sends. The server
// calls flush() and waits no longer than due_in_ns() while bytes are on
// their way.
//
// Invariants: master and slave are both open or both -1; writes never block
// (what the terminal cannot take is dropped, as on a line nobody reads).
#pragma once

#include <optional>
#include <string>

#include "line_pacer.h"
#include "port.h"

namespace vorn::sim {

class PtyPort final : public SimPort {
 public:
  PtyPort() = default;
  PtyPort(const PtyPort&) = delete;
  PtyPort& operator=(const PtyPort&) = delete;
  ~PtyPort() override;

  // Creates the terminal, raw at the given rate, and the symlink at link_path.
  std::optional<std::string> open(const std::string& link_path, int baud);

  int fd() const { return master_; }
  const std::string& device() const { return device_; }
  const std::string& link_path() const { return link_path_; }

  int receive(uint8_t* buffer, int capacity) override;
  bool send(const uint8_t* data, int length) override;
  std::optional<LineSettings> line() override;

  void set_paced(bool paced) { paced_ = paced; }
  // Writes what the unit sent whose line time has passed.
  void flush();
  // Nanoseconds until the next paced byte is due either way; -1 when none.
  int64_t due_in_ns() const;
  // Bytes that crossed the line each way since the port opened.
  uint64_t bytes_in() const { return bytes_in_; }
  uint64_t bytes_out() const { return bytes_out_; }

 private:
  void close_all();
  // The line's byte time as the tool set the terminal now.
  int64_t byte_ns();
  bool paced_ = false;
  LinePacer inbound_;
  LinePacer outbound_;
  uint64_t bytes_in_ = 0;
  uint64_t bytes_out_ = 0;
  int master_ = -1;
  int slave_ = -1;
  std::string device_;
  std::string link_path_;
};

}  // namespace vorn::sim
