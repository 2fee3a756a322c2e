// The scanner's input and the scan-code table (see scan_code.h). The label
// and the table are read by a small parser of their own, never by a format
// that would overflow on long digit runs.
#include "production/scan_code.h"

#include <cctype>
#include <fstream>

#include "console/file_helpers.h"
#include "console/prompts.h"
#include "session/paths.h"

namespace vorn {

namespace {

constexpr int kScannerPolls = 100;
constexpr int kScannerPollMs = 2;
constexpr int kChoicePollMs = 20;
// The operator's choice waits at most ten minutes, then takes the keyboard.
constexpr int kChoicePolls = 30000;
constexpr int kYearDigits = 2;     // the first part of a label, as "%2d" reads it
constexpr int kNumberDigits = 12;  // the second part: more digits make no label

struct Cursor {
  const std::string& s;
  size_t i = 0;
  bool end() const { return i >= s.size(); }
  char peek() const { return end() ? '\0' : s[i]; }
  void skip_space() {
    while (!end() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  }
};

// A decimal number as "%d" reads one, with at most max_chars characters
// (sign included) when width is set, and at most kNumberDigits digits.
bool read_number(Cursor& c, int width, int64_t& value) {
  c.skip_space();
  size_t used = 0;
  bool negative = false;
  if (c.peek() == '-' || c.peek() == '+') {
    negative = c.peek() == '-';
    ++c.i;
    ++used;
  }
  int digits = 0;
  value = 0;
  while (std::isdigit(static_cast<unsigned char>(c.peek())) &&
         (width == 0 || used < static_cast<size_t>(width))) {
    if (++digits > kNumberDigits) return false;
    value = value * 10 + (c.peek() - '0');
    ++c.i;
    ++used;
  }
  if (negative) value = -value;
  return digits > 0;
}

// "%2d-%d": a label's serial number, in 64 bits.
bool read_label(Cursor& c, int64_t& serial) {
  int64_t first = 0, second = 0;
  if (!read_number(c, kYearDigits, first) || c.peek() != '-') return false;
  ++c.i;
  if (!read_number(c, 0, second)) return false;
  serial = first * kScanYearFactor + second;
  return true;
}

bool read_char(Cursor& c, char& out) {
  c.skip_space();
  if (c.end()) return false;
  out = c.s[c.i++];
  return true;
}

bool read_word(Cursor& c, std::string& word, size_t cap) {
  c.skip_space();
  const size_t start = c.i;
  while (!c.end() && !std::isspace(static_cast<unsigned char>(c.peek()))) ++c.i;
  if (c.i == start || c.i - start > cap) return false;
  word = c.s.substr(start, c.i - start);
  return true;
}

}  // namespace

bool scan_label_serial(const std::string& text, int64_t& serial) {
  Cursor c{text};
  return read_label(c, serial) && serial > kScanSerialAbove && serial < kScanSerialBelow;
}

bool parse_scan_line(const std::string& line, int64_t& low, int64_t& high, ScanCode& code) {
  Cursor c{line};
  if (!read_label(c, low)) return false;
  c.skip_space();
  if (c.peek() != ':') return false;
  ++c.i;
  return read_label(c, high) && read_word(c, code.board, kScanNameCap) &&
         read_char(c, code.version) && read_char(c, code.revision);
}

bool parse_scan_code(const std::string& text, ScanCode& code, const std::string& table_path) {
  int64_t serial = 0;
  if (!scan_label_serial(text, serial)) return false;
  std::ifstream in(table_path.empty() ? site_path(kScanTablePath) : table_path, std::ios::binary);
  if (!in) return false;
  std::string line;
  while (read_text_line(in, line, kScanLineCap)) {
    int64_t low = 0, high = 0;
    ScanCode found;
    if (!parse_scan_line(line, low, high, found) || serial < low || serial > high) continue;
    code = found;
    code.serial = serial;
    return true;
  }
  return false;
}

std::string read_scanner(UnitSession& session) {
  ByteChannel& scanner = *session.link->scanner;
  std::string text;
  for (int poll = 0; poll < kScannerPolls; ++poll) {
    while (text.size() < kScanTextCap && scanner.available()) {
      const int b = scanner.read_byte();
      if (b < 0) break;
      text.push_back(static_cast<char>(b));
    }
    pause_ms(session.con, kScannerPollMs);
  }
  return text;
}

int scan_or_keyboard(UnitSession& session, const char* question, ScanCode& code) {
  if (!session.production.scanner_open) return kEntryKeyboard;
  ByteChannel& scanner = *session.link->scanner;
  scanner.purge();
  console_print(session.con, "%s", question);
  bool scanned = false;
  for (int poll = 0; poll < kChoicePolls && !scanned; ++poll) {
    if (key_poll(session.con)) return kEntryKeyboard;
    scanned = scanner.available() != 0;
    if (!scanned) pause_ms(session.con, kChoicePollMs);
  }
  if (!scanned) return kEntryKeyboard;
  const std::string text = read_scanner(session);
  if (parse_scan_code(text, code)) return kEntryScanned;
  const size_t end = text.find_last_not_of("\r\n");
  console_print(session.con, "\n - bad scan code '");
  console_puts_data(session.con, text.substr(0, end == std::string::npos ? 0 : end + 1));
  console_print(session.con, "'");
  key_wait(session.con);
  return kEntryBadScan;
}

}  // namespace vorn
