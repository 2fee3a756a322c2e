// The console's text layer: the cursor position, printing with control
// characters and "^" colour codes, printing texts from outside as data, the
// text window with its line feeds and scrolling, colours and styles, and the
// box-drawing characters.
//
// Kept true here: printed texts are cut at their buffer sizes (never
// overflowed); the foreground is back to its start value after every coded
// print and every data print; a data print draws glyphs only (no control
// byte or "^" code of the text acts); scrolling moves the text grid together
// with the pixels.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/transcript.h"

namespace vorn {

namespace {

constexpr int kThickCursorLimit = 5;  // cursor shapes up to 5 are the thick one

// Box-drawing codes of code page 437.
constexpr int kBoxTopLeft = 201, kBoxTopRight = 187, kBoxBottomLeft = 200, kBoxBottomRight = 188;
constexpr int kBoxDoubleHorizontal = 205, kBoxDoubleVertical = 186;
constexpr int kTeeLeft = 199, kTeeRight = 180, kCornerLeft = 192, kCornerRight = 182;
constexpr int kSingleHorizontal = 196, kSingleVertical = 179;
constexpr int kTeeTop = 209, kTeeBottom = 207;

// Fixed colours of the codes "^2" .. "^5" ("^0" and "^1" depend on the state).
constexpr uint32_t kCodeColours[] = {0, 0, 0xFF80FF, 0x80FF80, 0x00007F, 0xFF8080};
constexpr int kCodeCount = sizeof(kCodeColours) / sizeof(kCodeColours[0]);

// Moves the window's rows below its top line up by one line, pixels and cells.
void scroll_window(Console& con) {
  // Clamps the window to the console's pixel area, then moves every pixel row from one cell below
  // the window top down to the window bottom up by one cell height; the bottom line keeps its old
  // pixels, and line_feed clears it afterwards.
  int x1 = std::max(con.win_left, 0), x2 = std::min(con.win_right, con.width);
  int y1 = std::max(con.win_top + kCellHeight, kCellHeight);
  int y2 = std::min(con.win_bottom, con.height);
  if (x1 >= x2 || y1 >= y2) return;
  for (int y = y1; y < y2; ++y) {
    uint32_t* row = &con.pixels[static_cast<size_t>(y) * con.pitch];
    // Rows are taken from the top down, so each destination row has already been moved out before
    // it is overwritten; memmove is used because source and destination lie in the same buffer.
    std::memmove(row - static_cast<size_t>(kCellHeight) * con.pitch + x1, row + x1,
                 static_cast<size_t>(x2 - x1) * sizeof(uint32_t));
  }
  // Only cells lying wholly inside the pixel span move: the left and top edges round up to the
  // next cell boundary and the right and bottom edges round down, so grid and pixels shift
  // together.
  int col1 = (x1 + kCellWidth - 1) / kCellWidth, col2 = x2 / kCellWidth;
  int row1 = (y1 + kCellHeight - 1) / kCellHeight, row2 = y2 / kCellHeight;
  for (int row = row1; row < row2; ++row) {
    Cell* from = &con.grid[static_cast<size_t>(row) * con.cols];
    std::copy(from + col1, from + col2, from - con.cols + col1);
  }
  // Marks the frame as changed, since the pixels were written directly and not through the drawing
  // calls.
  con.dirty = true;
}

// Without a clock, transcript events are stamped 0.
int64_t now_ms(const Console& con) { return con.clock ? con.clock->monotonic_ms() : 0; }

void line_feed(Console& con) {
  con.cur_x = 0;
  // Below the last line the cursor stays put: with scrolling the window moves up and the line is
  // cleared, without it the next text overwrites the last line. The transcript records the new
  // line in either case.
  if (con.cur_y < con.win_bottom - kCellHeight) {
    con.cur_y += kCellHeight;
  } else if (con.scrolling) {
    scroll_window(con);
    console_clear_line(con);
  }
  if (con.transcript) con.transcript->new_line(con.cur_x, con.cur_y, now_ms(con));
}

// One character at the cursor; the caller holds the cursor. Printed text
// goes into the transcript; the lines of boxes (`recorded` false) do not.
void put_code(Console& con, uint8_t code, bool recorded = true) {
  // Only bytes 7, 8, 13 and 10 act as controls; every other byte, other control bytes included, is
  // drawn as a glyph.
  switch (code) {
    case 7:
      return;
    case 8:
      // A backspace in the first column does nothing and records nothing.
      if (con.cur_x < kCellWidth) return;
      con.cur_x -= kCellWidth;
      if (con.transcript) con.transcript->back(now_ms(con));
      return;
    case 13:
      con.cur_x = 0;
      return;
    case 10:
      line_feed(con);
      return;
    default:
      break;
  }
  draw_glyph(con, con.cur_x, con.cur_y, code);
  if (con.transcript && recorded) con.transcript->glyph(con.cur_x, con.cur_y, code, now_ms(con));
  // At the last cell of the window the cursor advances no further; without wrapping, the next
  // glyph overwrites that cell.
  if (con.cur_x < con.win_right - kCellWidth) {
    con.cur_x += kCellWidth;
  } else if (con.wrapping) {
    line_feed(con);
  }
}

// The foreground a "^" code selects; false for codes that are dropped.
bool code_colour(const Console& con, char code, uint32_t start_fg, uint32_t& colour) {
  // '0' gives the foreground the print started with, '1' gives style[2], and '2' to '5' give the
  // fixed table; for example "^3" selects 0x80FF80. Any other character is dropped and leaves the
  // colour as it is.
  int index = code - '0';
  if (index < 0 || index >= kCodeCount) return false;
  colour = index == 0 ? start_fg : index == 1 ? con.style[2] : kCodeColours[index];
  return true;
}

void put_at(Console& con, int col, int row, int code) {
  console_goto(con, col, row);
  put_code(con, static_cast<uint8_t>(code), false);
}

void colour_pair(Console& con, int pair, int flag) {
  // Pair p uses style[2p-2] and style[2p-1], so pair 1 uses style[0] and style[1]; a zero flag
  // swaps foreground and background.
  uint32_t first = con.style[2 * pair - 2], second = con.style[2 * pair - 1];
  if (flag) {
    con.fg = first, con.bg = second;
  } else {
    con.fg = second, con.bg = first;
  }
}

}  // namespace

// Layout -------------------------------------------------------------------------

void console_set_window(Console& con, int col1, int row1, int col2, int row2) {
  // Turns 1-based columns and rows into pixel positions; win_right and win_bottom are the top-left
  // corners of the last column and row, not the pixel just past them.
  con.win_left = (col1 - 1) * kCellWidth;
  con.win_top = (row1 - 1) * kCellHeight;
  con.win_right = (col2 - 1) * kCellWidth;
  con.win_bottom = (row2 - 1) * kCellHeight;
  console_goto(con, 1, 1);
}

void console_layout(Console& con) {
  // Sets up a top window over rows 1 to 11 and blanks row 9 from column 2 to 49, then makes rows
  // 11 to 40 the main window, with scrolling on and the window cleared.
  console_set_window(con, 1, 1, 80, 11);
  console_blank(con, 2, 9, 49);
  console_set_window(con, 1, 11, 80, 40);
  console_scrolling(con, true);
  console_clear(con);
}

void console_clear(Console& con) {
  CursorHold hold(con);
  // The fill reaches win_bottom plus one cell so that it covers the last row, whose top is
  // win_bottom.
  fill_rect(con, con.win_left, con.win_top, con.win_left + con.width, con.win_bottom + kCellHeight,
            con.bg);
  con.cur_x = con.win_left;
  con.cur_y = con.win_top;
}

void console_clear_line(Console& con) {
  // Clears from the cursor to the console's right edge, not the window's, for one cell height.
  fill_rect(con, con.cur_x, con.cur_y, con.width, con.cur_y + kCellHeight, con.bg);
}

void console_blank(Console& con, int col1, int row, int col2) {
  CursorHold hold(con);
  console_goto(con, col1, row);
  // Prints col2 - col1 + 1 spaces in the current background; these go into the transcript like
  // printed text.
  for (int i = col1; i <= col2; ++i) put_code(con, ' ');
  console_goto(con, col1, row);
}

void console_scrolling(Console& con, bool on) { con.scrolling = on; }
void console_wrapping(Console& con, bool on) { con.wrapping = on; }

// Cursor and printing ------------------------------------------------------------

void console_goto(Console& con, int col, int row) {
  CursorHold hold(con);
  con.cur_x = con.win_left + (col - 1) * kCellWidth;
  // Only the row is clamped, to the window's last line; the column is not bounded.
  con.cur_y = std::min(con.win_top + (row - 1) * kCellHeight, con.win_bottom);
}

void console_save_pos(Console& con) {
  con.saved_x = con.cur_x;
  con.saved_y = con.cur_y;
}

void console_restore_pos(Console& con) {
  CursorHold hold(con);
  con.cur_x = con.saved_x;
  con.cur_y = con.saved_y;
}

void console_cursor(Console& con, bool on) {
  CursorHold hold(con);
  con.cursor_visible = on;
}

void console_cursor_shape(Console& con, int n) {
  CursorHold hold(con);
  // Any shape up to the limit, zero and negative values included, gives the thick cursor.
  con.cursor_depth = n <= kThickCursorLimit ? kThickCursorDepth : kThinCursorDepth;
}

void console_putc(Console& con, int code) {
  CursorHold hold(con);
  put_code(con, static_cast<uint8_t>(code));
}

void console_puts_coded(Console& con, const char* text) {
  CursorHold hold(con);
  const uint32_t start_fg = con.fg;
  for (const char* p = text; *p; ++p) {
    if (*p != '^') {
      put_code(con, static_cast<uint8_t>(*p));
      continue;
    }
    // The character after '^' is consumed as the code even when it is dropped, so it is never
    // printed.
    if (!*++p) break;  // a "^" that ends the text ends the print
    uint32_t colour;
    if (code_colour(con, *p, start_fg, colour)) con.fg = colour;
  }
  con.fg = start_fg;
}

void console_puts_plain(Console& con, const char* text) {
  CursorHold hold(con);
  for (const char* p = text; *p; ++p) put_code(con, static_cast<uint8_t>(*p));
}

// Bytes below space become spaces; '^' and bytes above space stay, and put_code draws them as
// plain glyphs.
std::string data_text(std::string_view text) {
  std::string shown(text);
  for (char& c : shown)
    if (static_cast<unsigned char>(c) < ' ') c = ' ';
  return shown;
}

void console_puts_data(Console& con, std::string_view text, char colour_code) {
  CursorHold hold(con);
  const uint32_t start_fg = con.fg;
  uint32_t colour;
  // A single colour code applies to the whole text; an invalid code leaves the foreground
  // unchanged.
  if (code_colour(con, colour_code, start_fg, colour)) con.fg = colour;
  for (char c : data_text(text)) put_code(con, static_cast<uint8_t>(c));
  con.fg = start_fg;
}

int console_vprint(Console& con, const char* format, va_list args) {
  char buffer[kPrintBufferSize];
  // vsnprintf cuts the output to the buffer but returns the full length; the return value is
  // clamped to the characters actually printed, which is at most the buffer size minus one.
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return length;
  console_puts_coded(con, buffer);
  return std::min(length, kPrintBufferSize - 1);
}

int console_print(Console& con, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int length = console_vprint(con, format, args);
  va_end(args);
  return length;
}

int console_print_at(Console& con, int col, int row, const char* format, ...) {
  char buffer[kPrintAtBufferSize];
  va_list args;
  va_start(args, format);
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return length;
  // The cursor is held only after formatting succeeds, so a formatting error leaves the cursor
  // alone.
  CursorHold hold(con);
  console_goto(con, col, row);
  console_puts_coded(con, buffer);
  return std::min(length, kPrintAtBufferSize - 1);
}

int console_fprint(Console& con, FILE* stream, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Other streams get the text directly, neither cut nor "^"-decoded; only stdout is redirected
  // onto the console.
  if (stream != stdout) {
    int written = std::vfprintf(stream, format, args);
    va_end(args);
    return written;
  }
  char buffer[kPrintAtBufferSize];
  int length = std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  if (length < 0) return length;
  console_puts_coded(con, buffer);
  return std::min(length, kPrintAtBufferSize - 1);
}

// Colours -------------------------------------------------------------------------

void console_colours(Console& con, uint32_t fg, uint32_t bg) {
  con.fg = fg;
  con.bg = bg;
}

void colour_pair1(Console& con, int flag) { colour_pair(con, 1, flag); }
void colour_pair2(Console& con, int flag) { colour_pair(con, 2, flag); }
void colour_pair3(Console& con, int flag) { colour_pair(con, 3, flag); }
void colour_pair4(Console& con, int flag) { colour_pair(con, 4, flag); }

void colour_choice(Console& con) { console_colours(con, kChoiceFg, kChoiceBg); }

void apply_style(Console& con, int index) {
  // An index outside the style table is ignored; otherwise the style's colours are copied and pair
  // 1 becomes the current colours.
  if (index < 0 || index >= kStyleCount) return;
  std::copy(std::begin(kStyles[index].colours), std::end(kStyles[index].colours), con.style);
  colour_pair1(con, 1);
}

// Boxes and lines -------------------------------------------------------------------

void draw_box(Console& con, int col1, int row1, int col2, int row2) {
  CursorHold hold(con);
  // Each character is placed with its own goto and is kept out of the transcript; corners come
  // first, then the edges between them.
  put_at(con, col1, row1, kBoxTopLeft);
  put_at(con, col2, row1, kBoxTopRight);
  put_at(con, col1, row2, kBoxBottomLeft);
  put_at(con, col2, row2, kBoxBottomRight);
  for (int col = col1 + 1; col < col2; ++col) {
    put_at(con, col, row1, kBoxDoubleHorizontal);
    put_at(con, col, row2, kBoxDoubleHorizontal);
  }
  for (int row = row1 + 1; row < row2; ++row) {
    put_at(con, col1, row, kBoxDoubleVertical);
    put_at(con, col2, row, kBoxDoubleVertical);
  }
}

void draw_tee_line(Console& con, int col1, int row1, int col2, int row2) {
  CursorHold hold(con);
  // row2 sets only the right end's row; the horizontal run is drawn on row1.
  put_at(con, col1, row1, kTeeLeft);
  for (int col = col1 + 1; col < col2; ++col) put_at(con, col, row1, kSingleHorizontal);
  put_at(con, col2, row2, kTeeRight);
}

void draw_corner_line(Console& con, int col1, int row1, int col2, int row2) {
  CursorHold hold(con);
  put_at(con, col1, row1, kCornerLeft);
  for (int col = col1 + 1; col < col2; ++col) put_at(con, col, row1, kSingleHorizontal);
  put_at(con, col2, row2, kCornerRight);
}

void draw_vertical_line(Console& con, int col1, int row1, int col2, int row2) {
  CursorHold hold(con);
  // The run is drawn in column col1; col2 and row2 place only the bottom tee.
  put_at(con, col1, row1, kTeeTop);
  for (int row = row1 + 1; row < row2; ++row) put_at(con, col1, row, kSingleVertical);
  put_at(con, col2, row2, kTeeBottom);
}

}  // namespace vorn
