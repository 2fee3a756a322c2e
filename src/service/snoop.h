// The two raw views of the link: the transparent terminal (keyboard to the
// unit, every byte back on the screen as text or in three hexadecimal
// layouts, optionally logged) and the snoop of one of the unit's own input
// channels (asked for again and again, shown and optionally logged).
//
// The pieces that decide what is shown are here too, so that they can be
// checked on their own: the terminal's handling of one received byte and the
// reading of one snoop answer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "console/file_helpers.h"
#include "protocol/receiver.h"
#include "session/unit_session.h"

namespace vorn {

// Log bytes gathered before a block is written.
constexpr int kRawLogBlock = 200;
// Bytes a received frame feeds to the receiver from its "c": the status and
// event messages fit.
constexpr int kTerminalDecodeBytes = 12;

// A log of one view: a file named from the computer's clock, written in
// place as it grows, bytes gathered and written in blocks and flushed while
// the view ticks it; a second log in the same second gets its own name.
class RawLog {
 public:
  // Opens "<prefix>YYYYMMDD_hhmmss[_n].txt" in the working directory; false
  // when it cannot be created (nothing changes then).
  bool open(UnitSession& s, const char* prefix);
  bool is_open() const { return file_ != nullptr; }
  void add(const char* text, size_t n);
  void add_text(const std::string& text) { add(text.data(), text.size()); }
  // Hands gathered bytes to the system once they waited kAppendFlushMs.
  void tick(int64_t now_ms);
  // Writes what is gathered and closes the file.
  void close();
  const std::string& name() const { return name_; }

 private:
  std::unique_ptr<AppendLog> file_;
  std::string name_;
};

// What one run of the terminal keeps.
struct TerminalState {
  int hex_mode = 0;  // 0 text, 1 hexadecimal, 2 with frame starts, 3 with telegram starts
  int decode_countdown = 0;
  int previous_byte = 0;
  RawLog log;
  RxFrame frame{};  // the terminal's own buffer for the receiver
};

// Logs, shows and (from a "c") decodes one received byte.
void terminal_byte(UnitSession& s, TerminalState& t, uint8_t b);
// Acts on one key; false for Escape.
bool terminal_key(UnitSession& s, TerminalState& t, int key);
// Runs the terminal on a channel until Escape (COM channel + 1 below 8, else UDP channel - 8).
void terminal_run(UnitSession& s, int channel);

// How one snoop answer is shown.
struct SnoopChunk {
  int first = 0;             // snooped bytes first..count-1 are shown
  int count = 0;             // snooped bytes in the answer, clamped to the frame
  std::string address_line;  // the sender line of a new datagram, or empty
};
struct SnoopFlags {
  bool suppress_own = true;
  bool net_info = true;
  bool hex = false;
  bool first_chunk = true;  // the next answer begins a new datagram
};
// Reads a data answer of the snoop request; updates first_chunk.
SnoopChunk snoop_chunk(const RxFrame& answer, int channel, SnoopFlags& flags);
// The snooped byte i of an answer (payload byte 3 + i).
uint8_t snoop_byte(const RxFrame& answer, int i);
// The request for a channel: "C", 3, 0x20, 0x88, channel - 1, sum.
CommandFrame snoop_request(int channel);
// Runs the snoop of channel 1..9 until Escape or "." with no log open.
void snoop_run(UnitSession& s, int channel);

}  // namespace vorn
