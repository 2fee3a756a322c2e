// The bar-code scanner and its codes: what the scanner sent, the scan-code
// table that turns a label into a board kind, and the operator's choice
// between scanning a label and typing its values.
//
// A label is "<two-digit year or series>-<number>"; its serial number is the
// first part times 1 000 000 plus the second, worked out in 64 bits. Only
// serial numbers strictly between 20 000 000 and 31 000 000 are labels.
// Everything read from the scanner or the table is bounded: the scanner's
// text to kScanTextCap characters, table lines to kScanLineCap, board names
// to kScanNameCap.
#pragma once

#include <cstdint>
#include <string>

#include "session/unit_session.h"

namespace vorn {

constexpr size_t kScanTextCap = 119;
constexpr size_t kScanLineCap = 255;
constexpr size_t kScanNameCap = 15;
constexpr int64_t kScanSerialAbove = 20000000;
constexpr int64_t kScanSerialBelow = 31000000;
constexpr int64_t kScanYearFactor = 1000000;
// The site's scan-code table.
constexpr const char* kScanTablePath = "P:\\MruProd\\work\\board\\PCB_brd.txt";

struct ScanCode {
  std::string board;  // the board name of the table line
  int64_t serial = 0;
  char version = 0;
  char revision = 0;
};

// The serial number of a label ("21-123" gives 21 000 123); false when the
// text does not begin with a label in the accepted range.
bool scan_label_serial(const std::string& text, int64_t& serial);
// One line of the scan-code table, "%2d-%d : %2d-%d %s %c %c"; false for a
// line that does not read as all seven fields.
bool parse_scan_line(const std::string& line, int64_t& low, int64_t& high, ScanCode& code);
// The board of a scanned label, looked up in the table at table_path (the
// site's table when empty); false for a bad label, a missing table or no
// matching line.
bool parse_scan_code(const std::string& text, ScanCode& code, const std::string& table_path = "");

// What the scanner sent during 100 polls of 2 ms, at most kScanTextCap
// characters.
std::string read_scanner(UnitSession& session);

// Results of scan_or_keyboard.
constexpr int kEntryKeyboard = 0;
constexpr int kEntryScanned = 1;
constexpr int kEntryBadScan = -1;

// With the scanner open: drops what it sent, asks the question and waits
// for a label or a key. A label is read and looked up (kEntryScanned); a
// bad one is shown with "\n - bad scan code '%s'" and a key (kEntryBadScan).
// Without the scanner, or when a key came first: kEntryKeyboard.
int scan_or_keyboard(UnitSession& session, const char* question, ScanCode& code);

}  // namespace vorn
