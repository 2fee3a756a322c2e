// The header note of the service views (see service_screen.h).
#include "service/service_screen.h"

namespace vorn {

namespace {
constexpr int kHeaderFirstRow = 1, kHeaderLastRow = 11;
constexpr int kWorkFirstRow = 11, kWorkLastRow = 40;
constexpr int kFirstCol = 1, kLastCol = 80;
}  // namespace

void service_header_note(Console& con, int col, int row, const char* text) {
  console_save_pos(con);
  // The header window is selected only while the note is written, so the text lands at col, row of
  // rows 1..11.
  console_set_window(con, kFirstCol, kHeaderFirstRow, kLastCol, kHeaderLastRow);
  console_goto(con, col, row);
  console_puts_plain(con, text);
  // The work window is set afresh, not restored, so any other window a caller had becomes rows
  // 11..40, with scrolling on.
  console_set_window(con, kFirstCol, kWorkFirstRow, kLastCol, kWorkLastRow);
  console_scrolling(con, true);
  console_restore_pos(con);
}

}  // namespace vorn
