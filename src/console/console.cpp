// The console's pixel layer: life cycle, presentation, the cursor, the pixel
// primitives, glyphs and the text grid that mirrors every glyph and fill.
//
// Kept true here: every pixel write is clipped to the width x height buffer;
// a glyph drawn anywhere updates the cell nearest to it and a fill blanks the
// cells it fully covers, so the grid always reads as the screen shows; the
// cursor is off the buffer whenever a CursorHold scope is open. The buffer is
// always width x height console pixels: the front end magnifies it when it
// presents and hands over mouse positions in console pixels.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/font.h"
#include "console/transcript.h"

namespace vorn {

// Each entry's eight colours are copied whole into con.style; console_reset takes entry
// kDefaultStyle (index 5) for a fresh console.
const StyleInfo kStyles[kStyleCount] = {
    {"0 white-on-blue ",
     {0xFFFFFF, 0x00007F, 0xFFFF80, 0x00007F, 0x80FF80, 0x00007F, 0xFF8080, 0x00007F}},
    {"1 blue-on-white ",
     {0x00007F, 0x7F7F7F, 0x000000, 0x7F7F7F, 0x7F007F, 0x7F7F7F, 0x7F0000, 0x7F7F7F}},
    {"2 green-on-black",
     {0x80FF80, 0x000000, 0xFFFF80, 0x000000, 0x80FFFF, 0x000000, 0xFF8080, 0x000000}},
    {"3 mono-chrome   ",
     {0x7F7F7F, 0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF, 0x000000, 0xFF8080, 0x000000}},
    {"4 cyan-on-black ",
     {0x80FFFF, 0x000000, 0xFFFF80, 0x000000, 0xFFFFFF, 0x000000, 0xFF8080, 0x000000}},
    {"5 HiWhite-backc ",
     {0xFFFFFF, 0x004860, 0xFFFF80, 0x004860, 0x80FF80, 0x004860, 0xFF8080, 0x004860}},
    {"6 HiWhite-backg ",
     {0xFFFFFF, 0x103830, 0xFFFF80, 0x103830, 0x80FF80, 0x103830, 0xFF8080, 0x103830}},
};

namespace {

constexpr int kDefaultStyle = 5;    // the style a fresh console starts with
// The cursor bar covers glyph rows kCursorTopRow up to cursor_depth - 1: two rows with the thin
// depth of 12, five with the thick depth of 15, so cursor_store never needs more than
// kThickCursorDepth x kCellWidth words.
constexpr int kCursorTopRow = 10;   // the bar starts on the glyph's eleventh pixel row
constexpr int kCursorWidth = 7;     // x .. x + 6
// A save_area buffer holds the pixels first, then three words per covered cell; restore_area reads
// them back in the same order.
constexpr int kSavedCellWords = 3;  // code, fg, bg of a cell in a save_area buffer
constexpr const char* kCaption = "VORN on SDL";

bool inside(const Console& con, int x, int y) {
  return x >= 0 && y >= 0 && x < con.width && y < con.height;
}

// Unchecked: every caller first tests inside() or works on an already clipped range, because an
// index outside the buffer would run past pixels.
uint32_t& pixel_at(Console& con, int x, int y) {
  return con.pixels[static_cast<size_t>(y) * con.pitch + x];
}

// The one clipped pixel write; setting dirty is what lets console_refresh present the frame later.
void plot(Console& con, int x, int y, uint32_t colour) {
  if (!inside(con, x, y)) return;
  pixel_at(con, x, y) = colour;
  con.dirty = true;
}

// Answers null outside the grid, so callers that dereference it must pass cells derived from a
// clipped rectangle.
Cell* cell_at(Console& con, int col, int row) {  // 0-based
  if (col < 0 || row < 0 || col >= con.cols || row >= con.rows) return nullptr;
  return &con.grid[static_cast<size_t>(row) * con.cols + col];
}

// The cells lying wholly inside a pixel rectangle (already clipped).
struct CellRange {
  int col1, row1, col2, row2;  // half-open
};
// The first cell rounds up and the last rounds down, so a partly covered cell is left alone: x1 =
// 4, x2 = 20 gives col1 = (4 + 7) / 8 = 1 and col2 = 20 / 8 = 2, only cell 1 (pixels 8..15).
CellRange covered_cells(int x1, int y1, int x2, int y2) {
  return {(x1 + kCellWidth - 1) / kCellWidth, (y1 + kCellHeight - 1) / kCellHeight, x2 / kCellWidth,
          y2 / kCellHeight};
}

struct Clipped {
  int x1, y1, x2, y2;
  bool empty() const { return x1 >= x2 || y1 >= y2; }
};
// The result is empty when the rectangle lies wholly off the buffer; callers check empty() before
// looping.
Clipped clip(const Console& con, int x1, int y1, int x2, int y2) {
  return {std::max(x1, 0), std::max(y1, 0), std::min(x2, con.width), std::min(y2, con.height)};
}

// Cursor cells stand in cursor_store row by row, kCellWidth apart.
size_t store_index(int dy, int dx) {
  // Rows are counted from kCursorTopRow: dy = 11, dx = 3 gives (11 - 10) x 8 + 3 = 11.
  return static_cast<size_t>(dy - kCursorTopRow) * kCellWidth + dx;
}

// It restores at cursor_x/cursor_y, where the bar was drawn, not at cur_x/cur_y, which may have
// moved since.
void cursor_hide(Console& con) {
  if (!con.cursor_drawn) return;
  for (int dy = kCursorTopRow; dy < con.cursor_depth; ++dy)
    for (int dx = 0; dx < kCursorWidth; ++dx)
      plot(con, con.cursor_x + dx, con.cursor_y + dy, con.cursor_store[store_index(dy, dx)]);
  con.cursor_drawn = false;
}

// The bar's position is recorded so cursor_hide later restores the same pixels; a pixel off the
// buffer is stored as 0 and plot skips it on both draw and restore.
void cursor_show(Console& con) {
  if (!con.cursor_visible || con.cursor_drawn) return;
  con.cursor_x = con.cur_x;
  con.cursor_y = con.cur_y;
  for (int dy = kCursorTopRow; dy < con.cursor_depth; ++dy) {
    for (int dx = 0; dx < kCursorWidth; ++dx) {
      int x = con.cur_x + dx, y = con.cur_y + dy;
      con.cursor_store[store_index(dy, dx)] = inside(con, x, y) ? pixel_at(con, x, y) : 0;
      plot(con, x, y, con.fg);
    }
  }
  con.cursor_drawn = true;
}

// The pixel under the drawn cursor, or the buffer's pixel elsewhere.
uint32_t pixel_under_cursor(const Console& con, int x, int y) {
  // Lets save_area capture what lies beneath the cursor bar rather than the bar itself, since a
  // const console cannot hide the cursor.
  int dx = x - con.cursor_x, dy = y - con.cursor_y;
  if (con.cursor_drawn && dx >= 0 && dx < kCursorWidth && dy >= kCursorTopRow &&
      dy < con.cursor_depth)
    return con.cursor_store[store_index(dy, dx)];
  return get_pixel(con, x, y);
}

// The hold hides the cursor before the fill and redraws it over the new pixels afterwards, so the
// bar's saved pixels never outlive the area they came from.
void fill_clipped(Console& con, int x1, int y1, int x2, int y2, uint32_t colour) {
  CursorHold hold(con);
  Clipped r = clip(con, x1, y1, x2, y2);
  if (r.empty()) return;
  for (int y = r.y1; y < r.y2; ++y) {
    uint32_t* row = con.pixels.data() + static_cast<size_t>(y) * con.pitch;
    std::fill(row + r.x1, row + r.x2, colour);
  }
  // cell_at cannot answer null here: the clipped x2 is at most width and cols is width /
  // kCellWidth, so col2 never exceeds cols (likewise rows).
  CellRange cells = covered_cells(r.x1, r.y1, r.x2, r.y2);
  for (int row = cells.row1; row < cells.row2; ++row)
    for (int col = cells.col1; col < cells.col2; ++col)
      *cell_at(con, col, row) = {' ', con.fg, colour};
  con.dirty = true;
}

}  // namespace

// Cursor scopes ---------------------------------------------------------------

CursorHold::CursorHold(Console& con) : con_(con) {
  // Only the outermost scope hides and, in the destructor, shows the cursor; nested draws cost
  // nothing extra.
  if (con_.cursor_holds++ == 0) cursor_hide(con_);
}

CursorHold::~CursorHold() {
  if (--con_.cursor_holds == 0) cursor_show(con_);
}

// Life cycle -------------------------------------------------------------------

void console_reset(Console& con, int width, int height) {
  // Building a fresh Console gives every field its initialiser; only the front end, clock, script,
  // transcript and on_script_end hook carry over.
  Console fresh;
  fresh.frontend = con.frontend;
  fresh.clock = con.clock;
  fresh.script = con.script;
  fresh.transcript = con.transcript;
  fresh.on_script_end = std::move(con.on_script_end);
  // At least one cell each way, so cols and rows are never 0 and win_right stays non-negative.
  fresh.width = std::max(width, kCellWidth);
  fresh.height = std::max(height, kCellHeight);
  fresh.pitch = fresh.width;
  fresh.cols = fresh.width / kCellWidth;
  fresh.rows = fresh.height / kCellHeight;
  fresh.pixels.assign(static_cast<size_t>(fresh.width) * fresh.height, 0);
  fresh.grid.assign(static_cast<size_t>(fresh.cols) * fresh.rows, Cell{' ', fresh.fg, 0});
  // The pixel position of the last cell: 80 columns give 79 x 8 = 632, the default of win_right.
  fresh.win_right = (fresh.cols - 1) * kCellWidth;
  fresh.win_bottom = (fresh.rows - 1) * kCellHeight;
  std::copy(std::begin(kStyles[kDefaultStyle].colours), std::end(kStyles[kDefaultStyle].colours),
            fresh.style);
  con = std::move(fresh);
}

// Only mode 2 exactly doubles: mode 2 | 256 is full screen without doubling. Without a front end
// the open succeeds and only clears the buffer.
int console_open(Console& con, int mode, int scale) {
  constexpr int kDoubledMode = 2;  // exactly 2: every pixel shown as 2 x 2
  constexpr int kFullScreenBit = 256;
  con.doubled = mode == kDoubledMode;
  if (con.doubled) scale = 2;
  bool full_screen = (mode & kFullScreenBit) != 0;
  std::string error, which;
  if (con.frontend &&
      !con.frontend->open(con.width, con.height, scale, full_screen, error, which)) {
    std::fprintf(stderr,
                 which == "init" ? "Unable to init SDL: %s\n" : "Unable to set up video: %s\n",
                 error.c_str());
    return 1;
  }
  console_set_caption(con, kCaption);
  fill_clipped(con, 0, 0, con.width, con.height, con.bg);
  return 0;
}

void console_set_caption(Console& con, const std::string& text) {
  if (con.frontend) con.frontend->set_caption(text);
}

// Presentation -----------------------------------------------------------------

void console_refresh(Console& con) {
  // Without a clock nothing happens, not even the transcript tick; presentation is throttled to
  // one per refresh_interval, and a cursor cell is reported only while the bar is drawn.
  if (!con.clock) return;
  int64_t now = con.clock->monotonic_ms();
  if (con.transcript) con.transcript->tick(now);
  if (!con.dirty || !con.frontend) return;
  if (now - con.last_present_ms < con.refresh_interval) return;
  PixelView view{con.pixels.data(), con.width, con.height, con.grid.data(), con.cols, con.rows};
  if (con.cursor_drawn) {
    view.cursor_col = con.cursor_x / kCellWidth;
    view.cursor_row = con.cursor_y / kCellHeight;
  }
  con.frontend->present(view);
  con.last_present_ms = now;
  con.dirty = false;
}

namespace {

// Milliseconds, at most limit, until something of the console falls due
// without input: the frame's presentation, an event of the front end, the
// end of a script's wait.
int console_due_ms(Console& con, int limit) {
  // The answer may be 0 or negative when something is already due; console_wait_input then returns
  // without waiting.
  const int64_t now = con.clock->monotonic_ms();
  if (con.dirty && con.frontend)
    limit = static_cast<int>(
        std::min<int64_t>(limit, con.last_present_ms + con.refresh_interval - now));
  if (con.script_waiting)
    limit = static_cast<int>(std::min<int64_t>(limit, con.script_wait_end_ms - now));
  if (con.frontend) limit = std::min(limit, con.frontend->event_due_ms(limit));
  return limit;
}

}  // namespace

// One slot of watched is kept for the window handle, so descriptors beyond kWaitFdsMax - 1 are
// dropped; the window goes last, which is why bit n - 1 of the ready mask stands for it.
void console_wait_input(Console& con, const int* fds, int count, int ms) {
  console_refresh(con);
  if (ms <= 0 || !con.clock) return;
  int watched[kWaitFdsMax];
  int n = 0;
  for (int i = 0; i < count && n < kWaitFdsMax - 1; ++i) watched[n++] = fds[i];
  // A front end that cannot be waited on is polled: a short pause, nothing
  // falls due within it that matters.
  const int window = con.frontend ? con.frontend->wait_handle() : -1;
  const int limit = window >= 0 ? console_due_ms(con, ms) : std::min(ms, kEventPauseMs);
  if (limit <= 0) return;
  if (window >= 0) watched[n++] = window;
  const unsigned ready = con.clock->wait_input(watched, n, limit);
  if (window >= 0 && (ready & (1u << (n - 1)))) con.frontend->input_ready();
  console_refresh(con);
}

// Sleeps in slices of at most refresh_interval (at least 1 ms) so frames keep being presented: 45
// ms at 20 sleeps 20, 20, 5. It answers ms even when there is no clock to sleep on.
int pause_ms(Console& con, int ms) {
  if (ms < 0) return 0;
  int slice_max = std::max(con.refresh_interval, 1);
  console_refresh(con);
  for (int left = ms; left > 0;) {
    int slice = std::min(left, slice_max);
    if (con.clock) con.clock->sleep_ms(slice);
    left -= slice;
    console_refresh(con);
  }
  return ms;
}

// Pixels -------------------------------------------------------------------------

void put_pixel(Console& con, int x, int y, uint32_t colour) {
  CursorHold hold(con);
  plot(con, x, y, colour);
}

// Reads the buffer as it stands, so while the cursor is drawn it may answer a pixel of the bar;
// pixel_under_cursor answers what lies beneath.
uint32_t get_pixel(const Console& con, int x, int y) {
  if (!inside(con, x, y)) return 0;
  return con.pixels[static_cast<size_t>(y) * con.pitch + x];
}

void fill_rect(Console& con, int x1, int y1, int x2, int y2, uint32_t colour) {
  fill_clipped(con, x1, y1, x2, y2, colour);
}

// Clipped like fill_rect: writing outside the buffer is never wanted.
void fill_area(Console& con, int x1, int y1, int x2, int y2, uint32_t colour) {
  fill_clipped(con, x1, y1, x2, y2, colour);
}

// The error form of Bresenham's line: both end points are drawn, and points off the buffer are
// walked through but skipped by plot.
void draw_line(Console& con, int x1, int y1, int x2, int y2, uint32_t colour) {
  CursorHold hold(con);
  int dx = std::abs(x2 - x1), dy = -std::abs(y2 - y1);
  int step_x = x1 < x2 ? 1 : -1, step_y = y1 < y2 ? 1 : -1;
  int error = dx + dy;
  for (;;) {
    plot(con, x1, y1, colour);
    if (x1 == x2 && y1 == y2) return;
    int twice = 2 * error;
    if (twice >= dy) error += dy, x1 += step_x;
    if (twice <= dx) error += dx, y1 += step_y;
  }
}

// Pixels are stored for the whole requested rectangle, those off the buffer as 0, but cells only
// for its clipped part.
void save_area(const Console& con, int x1, int y1, int x2, int y2, std::vector<uint32_t>& buffer) {
  buffer.clear();
  if (x1 >= x2 || y1 >= y2) return;
  buffer.reserve(static_cast<size_t>(x2 - x1) * (y2 - y1));
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) buffer.push_back(pixel_under_cursor(con, x, y));
  Clipped r = clip(con, x1, y1, x2, y2);
  if (r.empty()) return;
  CellRange cells = covered_cells(r.x1, r.y1, r.x2, r.y2);
  for (int row = cells.row1; row < cells.row2; ++row) {
    for (int col = cells.col1; col < cells.col2; ++col) {
      const Cell& cell = con.grid[static_cast<size_t>(row) * con.cols + col];
      buffer.insert(buffer.end(), {cell.code, cell.fg, cell.bg});
    }
  }
}

// The buffer must come from save_area with the same rectangle; if it is too short for the pixels
// nothing is drawn, and if only the cell part is short the pixels come back but the grid does not.
void restore_area(Console& con, int x1, int y1, int x2, int y2,
                  const std::vector<uint32_t>& buffer) {
  CursorHold hold(con);
  if (x1 >= x2 || y1 >= y2) return;
  size_t pixels = static_cast<size_t>(x2 - x1) * (y2 - y1);
  if (buffer.size() < pixels) return;
  size_t next = 0;
  for (int y = y1; y < y2; ++y)
    for (int x = x1; x < x2; ++x) plot(con, x, y, buffer[next++]);
  Clipped r = clip(con, x1, y1, x2, y2);
  if (r.empty()) return;
  CellRange cells = covered_cells(r.x1, r.y1, r.x2, r.y2);
  size_t cell_words = static_cast<size_t>(std::max(cells.col2 - cells.col1, 0)) *
                      std::max(cells.row2 - cells.row1, 0) * kSavedCellWords;
  // No underflow: the check above already made size at least pixels.
  if (buffer.size() - pixels < cell_words) return;
  for (int row = cells.row1; row < cells.row2; ++row) {
    for (int col = cells.col1; col < cells.col2; ++col) {
      *cell_at(con, col, row) = {static_cast<uint8_t>(buffer[next]), buffer[next + 1],
                                 buffer[next + 2]};
      next += kSavedCellWords;
    }
  }
}

// Bit 7 of each font row is the leftmost pixel; when the whole row lies within the width the
// pixels are written directly, skipping plot's per-pixel test.
void draw_glyph(Console& con, int x, int y, int code) {
  CursorHold hold(con);
  uint8_t byte = static_cast<uint8_t>(code);
  const uint32_t colours[2] = {con.bg, con.fg};
  const uint8_t* rows = kFont8x12[byte];
  bool whole_row = x >= 0 && x + kCellWidth <= con.width;
  for (int r = 0; r < kGlyphRows; ++r) {
    int py = y + r;
    if (py < 0 || py >= con.height) continue;
    unsigned bits = rows[r];
    if (whole_row) {
      uint32_t* out = &pixel_at(con, x, py);
      for (int c = 0; c < kCellWidth; ++c) out[c] = colours[(bits >> (7 - c)) & 1];
    } else {
      for (int c = 0; c < kCellWidth; ++c) plot(con, x + c, py, colours[(bits >> (7 - c)) & 1]);
    }
  }
  con.dirty = true;
  // The nearest cell: exact for glyphs on cell boundaries, rounded otherwise.
  if (x + kCellWidth / 2 < 0 || y + kCellHeight / 2 < 0) return;
  // The cell holding the glyph's centre: x = 13, y = 5 gives column (13 + 4) / 8 = 2, row (5 + 6)
  // / 12 = 0. The guard above is needed because division truncates toward zero, so x = -6 would
  // otherwise land in column 0.
  Cell* cell = cell_at(con, (x + kCellWidth / 2) / kCellWidth, (y + kCellHeight / 2) / kCellHeight);
  if (cell) *cell = {byte, con.fg, con.bg};
}

// Each character advances one cell width; there is no wrapping, and glyphs past the edge are
// clipped.
void draw_text_px(Console& con, int x, int y, const char* text) {
  CursorHold hold(con);
  for (; *text; ++text, x += kCellWidth) draw_glyph(con, x, y, static_cast<unsigned char>(*text));
}

// Text grid ----------------------------------------------------------------------

const Cell& console_cell(const Console& con, int col, int row) {
  // Columns and rows are 1-based here; outside the grid a shared default cell is answered instead
  // of failing.
  static const Cell kOutside{};
  if (col < 1 || row < 1 || col > con.cols || row > con.rows) return kOutside;
  return con.grid[static_cast<size_t>(row - 1) * con.cols + (col - 1)];
}

std::string console_row_text(const Console& con, int row) {
  // A row outside the grid gives an empty string.
  if (row < 1 || row > con.rows) return {};
  std::string text(static_cast<size_t>(con.cols), ' ');
  for (int col = 0; col < con.cols; ++col)
    text[col] = static_cast<char>(con.grid[static_cast<size_t>(row - 1) * con.cols + col].code);
  return text;
}

}  // namespace vorn
