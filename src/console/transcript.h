// The session transcript: every text the console prints, as UTF-8 lines in
// the order printed, appended to a file for the whole run. A line ends where
// the program moves to a new line or goes on printing anywhere but right
// after the last character; a backspace takes back the last character not
// yet written. The file is appended in place and what is printed reaches it
// within kFlushMs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace vorn {

class Transcript {
 public:
  static constexpr int64_t kFlushMs = 1000;

  Transcript() = default;
  Transcript(const Transcript&) = delete;
  Transcript& operator=(const Transcript&) = delete;
  ~Transcript() { close(); }

  // Opens the file for appending; false when it cannot be opened.
  bool open(const std::string& path);
  // Writes what is pending and closes the file.
  void close();
  bool is_open() const { return file_ != nullptr; }

  // A glyph drawn at console pixel x, y, then the cell to its right is where
  // the line goes on.
  void glyph(int x, int y, uint8_t code, int64_t now_ms);
  // The program moved to a new line that goes on at x, y.
  void new_line(int x, int y, int64_t now_ms);
  // A backspace: the cursor moved one cell left.
  void back(int64_t now_ms);
  // Writes the pending text once it has waited kFlushMs.
  void tick(int64_t now_ms);

 private:
  void add(const std::string& text, int64_t now_ms);
  void write_pending();

  FILE* file_ = nullptr;
  std::string pending_;            // UTF-8 text not yet written
  size_t pending_line_start_ = 0;  // where the current line starts in pending_
  bool line_open_ = false;         // the current line holds characters
  int next_x_ = -1, next_y_ = -1;  // where the current line goes on
  int64_t pending_since_ms_ = 0;
};

}  // namespace vorn
