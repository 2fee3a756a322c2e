// A bar-code scanner on a pseudo-terminal: the tool opens it as the code
// scanner's COM port (through a symlink that VORN_COM<n> can name), and the
// scanner types each code it is given, as a scanner sends a label's text,
// followed by a carriage return.
//
// Codes come one a line from the simulator's standard input (typed as soon
// as their line is complete) or from a file (typed in order). A line
// "wait <ms>" holds the next code back that long, so a file can leave the
// tool time to ask; empty lines are skipped.
//
// Invariants: at most kScannerQueueMax lines wait; a line is cut to
// kScannerLineMax characters; the source is read only when it has input.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>

#include "platform/clock.h"
#include "pty_port.h"

namespace vorn::sim {

constexpr int kScannerBaud = 9600;
constexpr size_t kScannerLineMax = 255;
constexpr size_t kScannerQueueMax = 1000;

class Scanner {
 public:
  explicit Scanner(Clock& clock) : clock_(clock) {}
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  ~Scanner();

  // Creates the terminal and its symlink; codes from the file, or from
  // standard input when the file name is empty.
  std::optional<std::string> open(const std::string& link_path, const std::string& codes_file);
  // What to wait on for more codes: standard input, or -1.
  int source_fd() const { return source_; }
  const PtyPort& port() const { return pty_; }
  // Milliseconds until a held code is due, at most cap.
  int due_in_ms(int cap) const;
  // Reads what the source has and types the codes that are due.
  void step();
  // Takes text as if it came from the source (tests).
  void take(const std::string& text);

  std::function<void(const std::string& line)> on_log;

 private:
  void read_source();
  void type_due();

  Clock& clock_;
  PtyPort pty_;
  int source_ = -1;
  bool own_source_ = false;
  std::string partial_;
  std::deque<std::string> lines_;
  int64_t hold_until_ms_ = 0;
};

}  // namespace vorn::sim
