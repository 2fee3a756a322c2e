// The transparent terminal: keys go to the unit, every received byte comes
// back on the screen in one of four layouts and, with a log open, into the
// log; the bytes from a "c" on are fed to the receiver so that the unit's
// status and event messages still reach the panel. Also the views' log file.
//
// Kept true: no more than kTerminalReadsPerPass bytes are read before the
// keyboard is looked at again; a typed key or a sentence leaves over UDP as
// one datagram; the receiver is reset when the terminal ends, so a frame
// the terminal left half-fed cannot spoil the next exchange.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "console/keycodes.h"
#include "protocol/catalogue.h"
#include "service/inject_menu.h"
#include "service/snoop.h"

namespace vorn {

namespace {

// Caps the bytes handled in one pass of terminal_run, so a link that never goes quiet still lets
// the keyboard be polled and the log ticked after at most 200 bytes.
constexpr int kTerminalReadsPerPass = 200;
// Alt+H steps hex_mode through 0..3 modulo this count, so from mode 3 the next press gives (3+1)%4
// = 0, plain text.
constexpr int kHexModes = 4;
// note() prints at row 8, column 20 of the header window (rows 1..11); the scrolling work window
// is rows 11..40 across 80 columns.
constexpr int kNoteRow = 8;
constexpr int kNoteColumn = 20;
constexpr int kHeaderLastRow = 11;
constexpr int kWorkFirstRow = 11;
constexpr int kLastRow = 40;
constexpr int kLastColumn = 80;
constexpr int kSerialChannels = 8;  // channels below this are COM ports
// RawLog::open tries the plain name and then suffixes _2 up to _99, so at most 99 logs can be
// opened within one clock second.
constexpr int kLogNamesPerSecond = 99;

// In hex mode 2, a byte 2 right after an 'a' is redrawn to start a new line labelled 'a'.
constexpr uint8_t kAckKind = 0x61;  // 'a'
constexpr uint8_t kAckFollow = 2;
// In hex mode 3, this byte, like ':', starts a new screen line.
constexpr uint8_t kTelegramStart = 0x90;

// The poll command 1 without its channel byte, and command 32 sub-code 0x9B.
constexpr uint8_t kPollFrame[] = {cat::kKindCommand, 0x01, cat::kCmdPoll};
constexpr uint8_t kPollSum = 0x01;
constexpr uint8_t kReadEFrame[] = {cat::kKindCommand, 0x02, cat::kCmdRead, cat::kReadTerminalE};
constexpr uint8_t kReadESum = 0xBB;
// The terminal test order: command 15, 1, then 1.23 as an IEEE single three times.
constexpr uint8_t kTestValue[] = {0x3F, 0x9D, 0x70, 0xA4};

// The cursor is saved and the work window, with its scrolling, is restored afterwards, so a note
// printed mid-output does not move where the received bytes continue.
void note(UnitSession& s, int column, const char* text) {
  console_save_pos(s.con);
  console_set_window(s.con, 1, 1, kLastColumn, kHeaderLastRow);
  console_print_at(s.con, column, kNoteRow, "%s", text);
  console_set_window(s.con, 1, kWorkFirstRow, kLastColumn, kLastRow);
  console_scrolling(s.con, true);
  console_restore_pos(s.con);
}

bool is_q(uint8_t b) { return b == 'q' || b == 'Q'; }

// Text mode logs the raw byte. Every hex mode logs "xx " and breaks the line before each 'q' or
// 'Q', so 0x51 is logged as "\n51 ".
void log_byte(TerminalState& t, uint8_t b) {
  if (!t.log.is_open()) return;
  if (t.hex_mode == 0) {
    t.log.add(reinterpret_cast<const char*>(&b), 1);
    return;
  }
  if (is_q(b)) t.log.add("\n", 1);
  char text[4];
  std::snprintf(text, sizeof text, "%02x ", b);
  // The snprintf buffer holds "xx " plus its terminator; only the three visible characters are
  // logged.
  t.log.add(text, 3);
}

// Text mode returns early, so previous_byte is updated only in the hex modes.
void show_byte(UnitSession& s, TerminalState& t, uint8_t b) {
  Console& con = s.con;
  switch (t.hex_mode) {
    case 0:
      console_putc(con, b);
      return;
    case 2:
      if (is_q(b)) {
        colour_pair2(con, 1);
        console_print(con, "\n'%c' ", b);
        colour_pair1(con, 1);
      } else if (b == kAckFollow && t.previous_byte == kAckKind) {
        // The three backspaces and spaces erase the "61 " already shown for the 'a'. The bytes 61
        // 02 therefore end up as a new line reading "'a' 02".
        console_print(con, "\b\b\b   \n'a' %02x", b);
      } else {
        console_print(con, "%02x ", b);
      }
      break;
    case 3:
      if (b == ':' || b == kTelegramStart) console_print(con, "\n");
      console_print(con, "%02x ", b);
      break;
    default:
      console_print(con, "%02x ", b);
      break;
  }
  t.previous_byte = b;
}

// A 'c' reloads the countdown to 12 and sets the reset bit, so the receiver starts a fresh frame.
// That byte and the next 11 are fed, and a second 'c' inside them restarts the count. Bytes after
// the twelfth are ignored until the next 'c'.
void decode_byte(UnitSession& s, TerminalState& t, uint8_t b) {
  const bool starts = b == cat::kKindData;
  if (starts) t.decode_countdown = kTerminalDecodeBytes;
  if (t.decode_countdown <= 0) return;
  const int control = b + kRxFeedBit + (starts ? kRxResetBit : 0);
  if (rx_step(s.rx, *s.link, control, t.frame) == kRxBinary) {
    const int code = describe_frame(*s.proto, t.frame);
    // Only a completed binary frame is described, and the panel is told only when a panel_update
    // hook is set.
    if (s.panel_update) s.panel_update(s, code);
  }
  --t.decode_countdown;
}

// A sentence with its NMEA checksum and line end: sent, and shown.
void send_checked(UnitSession& s, const char* body) {
  // The NMEA checksum is the XOR of every character after the leading '$'. Bodies that make the
  // line longer than 95 characters are cut by snprintf, ending included.
  uint8_t sum = 0;
  for (const char* p = body + 1; *p; ++p) sum ^= static_cast<uint8_t>(*p);
  char line[96];
  std::snprintf(line, sizeof line, "%s*%02X\r\n", body, sum);
  send_text(*s.link, line);
  console_print(s.con, "%s", line);
}

void write_frame_bytes(UnitLink& link, const uint8_t* bytes, size_t n, uint8_t sum) {
  for (size_t i = 0; i < n; ++i) link_write_byte(link, bytes[i]);
  // The gather mode switches just before the last byte, the sum.
  link_set_gather_mode(link, kGatherSendNext);
  link_write_byte(link, sum);
}

void status_and_test_order(UnitSession& s) {
  CommandFrame status = command_frame({cat::kCmdStatusItem, cat::kStatusWordItem});
  send_frame(*s.link, status);
  std::vector<uint8_t> payload = {cat::kCmdTerminalTest, 1};
  // The order payload is the command, 1 and three copies of the four value bytes, 14 bytes in all.
  for (int i = 0; i < 3; ++i) payload.insert(payload.end(), kTestValue, kTestValue + 4);
  CommandFrame order = command_frame_bytes(payload);
  send_frame(*s.link, order);
}

void open_log(UnitSession& s, TerminalState& t) {
  // Any open log is closed first, so each Ctrl+L starts a new file. If the new one cannot be
  // created, no log stays open and no note is shown.
  if (t.log.is_open()) t.log.close();
  if (t.log.open(s, "vornlog_")) note(s, kNoteColumn, "logging to file..");
}

void type_key(UnitLink& link, int key) {
  link_set_gather_mode(link, kGatherSendNext);
  link_write_byte(link, key & 0xFF);
}

}  // namespace

bool RawLog::open(UnitSession& s, const char* prefix) {
  const std::time_t now = static_cast<std::time_t>(s.clock->calendar_seconds());
  std::tm t{};
  // gmtime_r turns the computer's calendar seconds into UTC fields for the name.
  gmtime_r(&now, &t);
  char stem[64];
  std::snprintf(stem, sizeof stem, "%s%4d%02d%02d_%02d%02d%02d", prefix, t.tm_year + 1900,
                t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  std::string name = std::string(stem) + ".txt";
  for (int n = 2; std::filesystem::exists(name); ++n) {
    if (n > kLogNamesPerSecond) return false;
    name = std::string(stem) + "_" + std::to_string(n) + ".txt";
  }
  auto file = std::make_unique<AppendLog>(kRawLogBlock);
  // On failure file_ and name_ keep their old values. The caller closes an open log before opening
  // another, as open_log does.
  if (!file->open(name, AppendLog::Start::Emptied, s.clock->monotonic_ms())) return false;
  file_ = std::move(file);
  name_ = name;
  return true;
}

void RawLog::add(const char* text, size_t n) {
  if (file_) file_->add(std::string_view(text, n));
}

void RawLog::tick(int64_t now_ms) {
  if (file_) file_->tick(now_ms);
}

// AppendLog::close writes what is gathered, and the reset makes is_open false, so a second close
// does nothing.
void RawLog::close() {
  if (!file_) return;
  file_->close();
  file_.reset();
}

void terminal_byte(UnitSession& s, TerminalState& t, uint8_t b) {
  log_byte(t, b);
  show_byte(s, t, b);
  decode_byte(s, t, b);
}

// Return writes kCarriageReturn and then the Return key itself through type_key.
bool terminal_key(UnitSession& s, TerminalState& t, int key) {
  UnitLink& link = *s.link;
  switch (key) {
    case key::kEscape:
      return false;
    case key::kReturn:
      link_write_byte(link, key::kCarriageReturn);
      type_key(link, key::kReturn);
      break;
    case key::ctrl('o'):
      write_frame_bytes(link, kPollFrame, sizeof kPollFrame, kPollSum);
      break;
    case key::ctrl('e'):
      write_frame_bytes(link, kReadEFrame, sizeof kReadEFrame, kReadESum);
      break;
    case key::ctrl('f'):
      send_checked(s, "$INACN,121314.55,,240,3,A,C");
      break;
    case key::ctrl('g'): {
      char body[32];
      // The body becomes "$HEHBT,30,A,4"; send_checked adds the checksum.
      std::snprintf(body, sizeof body, "$HEHBT,%d,%c,%d", 30, 'A', 4);
      send_checked(s, body);
      break;
    }
    case key::ctrl('a'):
      send_checked(s, "$INACK,240");
      break;
    case key::ctrl('b'):
      write_one_datagram(link, "AT+UART=19200,0,0\r\n");
      break;
    case key::ctrl('l'):
      open_log(s, t);
      break;
    case key::alt('h'):
      t.hex_mode = (t.hex_mode + 1) % kHexModes;
      break;
    case key::alt('s'):
      status_and_test_order(s);
      break;
    default:
      type_key(link, key);
      break;
  }
  return true;
}

void terminal_run(UnitSession& s, int channel) {
  Console& con = s.con;
  console_set_window(con, 1, 1, kLastColumn, kHeaderLastRow);
  // Channels 0..7 are shown as COM1..COM8, and higher ones as UDP with 8 taken off, so channel 9
  // reads "UDP1".
  if (channel < kSerialChannels)
    console_print_at(con, 2, kNoteRow, "Transp MRU COM%d             ", channel + 1);
  else
    console_print_at(con, 2, kNoteRow, "Transp MRU UDP%d             ", channel - kSerialChannels);
  console_set_window(con, 1, kWorkFirstRow, kLastColumn, kLastRow);
  console_scrolling(con, true);
  console_print(con, " - Transparent mode. Toggle HEX:altH.  Log2file: ctrlL.  Quit: 'ESC'\n");
  console_wrapping(con, true);
  console_cursor(con, false);
  // Bytes waiting before the terminal starts are dropped, not shown.
  link_purge(*s.link);
  TerminalState t;
  for (;;) {
    // A waiting key is handled before any reading; the loop then starts over and checks the
    // keyboard again.
    if (key_poll(con) != 0) {
      if (!terminal_key(s, t, key_wait(con))) break;
      continue;
    }
    for (int n = 0; n < kTerminalReadsPerPass && link_available(*s.link) != 0; ++n)
      terminal_byte(s, t, static_cast<uint8_t>(link_read_byte(*s.link)));
    // Ticked on every pass, even with nothing received, so gathered log bytes reach the file once
    // they have waited long enough.
    t.log.tick(s.clock->monotonic_ms());
  }
  if (t.log.is_open()) {
    t.log.close();
    note(s, kNoteColumn, "log file closed           ");
  }
  // This resets the receiver, so a frame that decode_byte left half-fed does not carry into the
  // next exchange.
  rx_step(s.rx, *s.link, kRxResetBit | kRxReplayBit, t.frame);
  console_scrolling(con, false);
  console_cursor(con, true);
  console_wrapping(con, false);
}

}  // namespace vorn
