// The snoop of one of the unit's input channels: the request sent again and
// again, each data answer's snooped bytes shown as characters or in
// hexadecimal, the sender of each datagram of the UDP input named, the
// snoop's own request hidden, everything shown also logged.
//
// Kept true: the byte count an answer gives is never trusted beyond the
// frame it came in; the own-request test reads only bytes the answer holds.
#include <cstdio>

#include "console/keycodes.h"
#include "protocol/catalogue.h"
#include "service/snoop.h"

namespace vorn {

namespace {

constexpr int kUdpInput = 9;  // the unit's UDP input as a snoop channel
constexpr int kSerialChannels = 8;
constexpr int kSenderBytes = 6;  // IPv4 address and port before each datagram
constexpr int kContinued = 128;  // an answer of this many bytes goes on in the next
constexpr int kSnoopFirst = 3;   // payload byte of the first snooped byte
constexpr int kCountByte = 2;    // payload byte of the count
// The own request as it reached the unit's UDP input: sender, then 43 03 20 88 08 and its sum.
constexpr uint8_t kOwnRequest[] = {cat::kKindCommand, 0x03, cat::kCmdRead, cat::kReadSnoop, 0x08};
constexpr int kOwnRequestEnd = kSenderBytes + sizeof kOwnRequest;  // 11 bytes to compare
constexpr int kOwnRequestSkip = kOwnRequestEnd + 1;               // and its sum byte
constexpr int kFirstRequests = 3;
constexpr int kPassPauseMs = 10;

constexpr int kNoteRow = 8;
constexpr int kLastColumn = 80;
constexpr int kHeaderLastRow = 11;
constexpr int kWorkFirstRow = 11;
constexpr int kLastRow = 40;
constexpr int kSupColumn = 20, kNetColumn = 26, kHexColumn = 32, kLogColumn = 40,
              kMissedColumn = 60;

void note(UnitSession& s, int column, const char* text) {
  console_save_pos(s.con);
  console_set_window(s.con, 1, 1, kLastColumn, kHeaderLastRow);
  console_print_at(s.con, column, kNoteRow, "%s", text);
  console_set_window(s.con, 1, kWorkFirstRow, kLastColumn, kLastRow);
  console_scrolling(s.con, true);
  console_restore_pos(s.con);
}

const char* flag_note(bool on, const char* text) { return on ? text : "      "; }

bool own_request(const RxFrame& answer) {
  for (int i = kSenderBytes; i < kOwnRequestEnd; ++i)
    if (snoop_byte(answer, i) != kOwnRequest[i - kSenderBytes]) return false;
  return true;
}

// Prints a text and adds it to the log, up to its zero.
void show(UnitSession& s, RawLog& log, const char* text) {
  console_print(s.con, "%s", text);
  log.add_text(text);
}

void show_answer(UnitSession& s, const RxFrame& answer, int channel, SnoopFlags& f, RawLog& log) {
  const SnoopChunk c = snoop_chunk(answer, channel, f);
  if (!c.address_line.empty()) show(s, log, c.address_line.c_str());
  for (int i = c.first; i < c.count; ++i) {
    char text[4];
    std::snprintf(text, sizeof text, f.hex ? "%02x " : "%c", snoop_byte(answer, i));
    show(s, log, text);
  }
}

void header(UnitSession& s, int channel, const SnoopFlags& f) {
  Console& con = s.con;
  console_set_window(con, 1, 1, kLastColumn, kHeaderLastRow);
  console_print_at(con, 1, 2,
                   "Commands: (s)upress own message, (n)et info,  (h)ex display,  cL log to file ");
  console_print_at(con, kSupColumn, kNoteRow, "%s", flag_note(f.suppress_own, "sup   "));
  console_print_at(con, kNetColumn, kNoteRow, "%s", flag_note(f.net_info, "net   "));
  console_print_at(con, kHexColumn, kNoteRow, "%s", flag_note(f.hex, "hex   "));
  if (channel < kSerialChannels)
    console_print_at(con, 2, kNoteRow, "Snoop MRU COM%d    ", channel);
  else
    console_print_at(con, 2, kNoteRow, "Snoop MRU UDP     ");
  console_set_window(con, 1, kWorkFirstRow, kLastColumn, kLastRow);
  console_scrolling(con, true);
  console_clear(con);
  console_wrapping(con, true);
  console_cursor(con, false);
  link_purge(*s.link);
}

}  // namespace

uint8_t snoop_byte(const RxFrame& answer, int i) { return payload_byte(answer, kSnoopFirst + i); }

CommandFrame snoop_request(int channel) {
  return command_frame({cat::kCmdRead, cat::kReadSnoop, static_cast<uint8_t>(channel - 1)});
}

SnoopChunk snoop_chunk(const RxFrame& answer, int channel, SnoopFlags& flags) {
  SnoopChunk c;
  const int held = answer[1] - kSnoopFirst;  // snooped bytes the frame holds
  c.count = std::min<int>(payload_byte(answer, kCountByte), std::max(held, 0));
  if (channel == kUdpInput && flags.first_chunk && c.count > kSenderBytes) {
    c.first = kSenderBytes;
    if (flags.suppress_own && c.count >= kOwnRequestEnd && own_request(answer)) {
      c.first = kOwnRequestSkip;
    } else if (flags.net_info) {
      char line[64];
      std::snprintf(line, sizeof line, "\n%03d.%03d.%03d.%03d @ %d : ", snoop_byte(answer, 0),
                    snoop_byte(answer, 1), snoop_byte(answer, 2), snoop_byte(answer, 3),
                    snoop_byte(answer, 4) * 256 + snoop_byte(answer, 5));
      c.address_line = line;
    }
  }
  flags.first_chunk = payload_byte(answer, kCountByte) != kContinued;
  return c;
}

void snoop_run(UnitSession& s, int channel) {
  SnoopFlags f;
  header(s, channel, f);
  CommandFrame request = snoop_request(channel);
  RxFrame answer{};
  for (int i = 0; i < kFirstRequests; ++i) exchange_frame(*s.proto, request, 1, answer);
  RawLog log;
  bool paused = false;
  int missed = 0;
  for (;;) {
    pause_ms(s.con, kPassPauseMs);
    log.tick(s.clock->monotonic_ms());
    if (key_poll(s.con) != 0) {
      const int key = key_wait(s.con);
      if (key == key::kEscape || key == '.') {
        if (!log.is_open()) break;
        log.close();
        note(s, kLogColumn, "log file closed     ");
      } else if (key == key::ctrl('l')) {
        if (log.is_open()) log.close();
        if (log.open(s, "vornsnoop_")) note(s, kLogColumn, "logging to file..  ");
      } else if (key == 's') {
        f.suppress_own = !f.suppress_own;
        note(s, kSupColumn, flag_note(f.suppress_own, "sup   "));
      } else if (key == 'n') {
        f.net_info = !f.net_info;
        note(s, kNetColumn, flag_note(f.net_info, "net   "));
      } else if (key == 'h') {
        f.hex = !f.hex;
        note(s, kHexColumn, flag_note(f.hex, "hex   "));
      } else if (key == ' ') {
        paused = !paused;
      }
      continue;
    }
    if (paused) continue;
    if (exchange_frame(*s.proto, request, 1, answer) == 2) {
      show_answer(s, answer, channel, f, log);
      continue;
    }
    ++missed;
    char text[32];
    std::snprintf(text, sizeof text, "missed packets %d ", missed);
    note(s, kMissedColumn, text);
    set_unit_output(*s.proto, 0);
  }
  console_scrolling(s.con, false);
  console_cursor(s.con, true);
  console_wrapping(s.con, false);
}

}  // namespace vorn
