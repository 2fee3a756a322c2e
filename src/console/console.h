// The text console: an 80 x 40 grid of 8 x 12 pixel cells painted into a
// 32-bit pixel buffer, with colour styles, "^" colour codes in printed text,
// a cursor, a text window, mouse zones, buttons and key input.
//
// The console is plain data. Besides the pixels it keeps a text grid with the
// code and colours of every cell drawn on cell boundaries, so tests and screen
// dumps read the screen as text. A Frontend (frontend.h) shows the pixels and
// supplies events; nothing here knows the window system.
//
// Invariants: every pixel write is clipped to the buffer; the cursor is hidden
// while anything is drawn; printed texts are cut at the print buffer sizes.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console/frontend.h"
#include "platform/clock.h"

namespace vorn {

class KeyScript;
class Transcript;

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 12;
constexpr int kDefaultWidth = 640;   // 80 columns
constexpr int kDefaultHeight = 480;  // 40 rows
constexpr int kZoneCount = 24;
constexpr int kPrintBufferSize = 5000;    // console_print
constexpr int kPrintAtBufferSize = 500;   // console_print_at, console_fprint
constexpr int kRefreshIntervalMs = 20;    // presentation period
constexpr int kEventPauseMs = 2;          // pause between empty event polls
constexpr int kThickCursorDepth = 15;
constexpr int kThinCursorDepth = 12;

// Colours of the console that are not part of a style.
constexpr uint32_t kChoiceFg = 0x00007F;
constexpr uint32_t kChoiceBg = 0x80FF80;

struct Zone {
  int x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  int key = 0;
  bool active = false;
};

// States of a button; the state decides the colour of its label.
constexpr uint8_t kButtonNormal = 0;
constexpr uint8_t kButtonActive = 1;
constexpr uint8_t kButtonDisabled = 2;

// Operations of button_op.
enum ButtonOp {
  kButtonErase,        // blanks the button's area
  kButtonFrame0,       // draws the frame in style 0 (a cell button: no shadow)
  kButtonFrame1,       // draws the frame in style 1 (a cell button: its shadow)
  kButtonRelease,      // an active button becomes normal and its label is drawn
  kButtonPress,        // the button becomes active and its label is drawn
  kButtonLabel,        // draws the label in the colour of the state
  kButtonSetNormal,    // state only, nothing drawn
  kButtonSetDisabled,  // state only, nothing drawn
};

struct Button {
  int mode = 0;  // 0 pixel button, nonzero character-cell button
  int x = 0, y = 0;
  char label[17] = {};
  int length = 0;
  uint8_t frame_style = 0;
  uint8_t state = kButtonNormal;
};

struct StyleInfo {
  const char* name;
  uint32_t colours[8];
};
constexpr int kStyleCount = 7;
extern const StyleInfo kStyles[kStyleCount];

// State of the prompts (prompts.h) that lives with the console.
struct PromptState {
  int escape_flag = 0;
  int replace_counter = 0;
  int upper_case = 0;
  std::string one_shot_real_format;  // at most 7 characters
  unsigned spinner_counter = 0;
};

struct Console {
  // Window system and time.
  Frontend* frontend = nullptr;
  Clock* clock = nullptr;
  KeyScript* script = nullptr;  // automation: keys played as if typed
  std::function<void()> on_script_end;  // called when a headless script runs out
  Transcript* transcript = nullptr;     // where printed texts are recorded; may be null

  int width = kDefaultWidth, height = kDefaultHeight;
  bool doubled = false;  // opened in the doubled mode (factor 2)
  std::vector<uint32_t> pixels;
  int pitch = kDefaultWidth;
  int cols = kDefaultWidth / kCellWidth, rows = kDefaultHeight / kCellHeight;
  std::vector<Cell> grid;  // cols x rows

  int win_left = 0, win_top = 0, win_right = 632, win_bottom = 468;
  int cur_x = 0, cur_y = 0;
  int saved_x = 0, saved_y = 0;
  uint32_t fg = 0xFFFFFF, bg = 0x004860;
  uint32_t style[8] = {};
  bool scrolling = false;
  bool wrapping = false;
  bool cursor_visible = true;
  bool cursor_drawn = false;
  int cursor_depth = kThinCursorDepth;
  int cursor_x = 0, cursor_y = 0;  // where the drawn cursor stands
  uint32_t cursor_store[kThickCursorDepth * kCellWidth] = {};
  int cursor_holds = 0;  // open CursorHold scopes; the cursor shows again at 0
  Zone zones[kZoneCount];
  int pushed_key = 0;
  bool key_pushed = false;
  bool pushed_key_raw = false;  // pushed by key_poll from an event: key_wait converts it
  bool script_waiting = false;  // a <wait N> item of the script is running
  int64_t script_wait_end_ms = 0;
  bool script_ended = false;  // the spent script's final dump was written
  int refresh_interval = kRefreshIntervalMs;
  int64_t last_present_ms = -1000000;
  bool dirty = true;

  PromptState prompt;
};

// Keeps the cursor hidden while it lives; scopes nest, and the cursor is shown
// again (when visible) as the outermost one ends. Every drawing operation
// opens one; callers drawing many pixels may open one around the lot.
class CursorHold {
 public:
  explicit CursorHold(Console& con);
  ~CursorHold();
  CursorHold(const CursorHold&) = delete;
  CursorHold& operator=(const CursorHold&) = delete;

 private:
  Console& con_;
};

// Life cycle -------------------------------------------------------------
// Sets every field to its start value and sizes the buffers for width x height.
void console_reset(Console& con, int width = kDefaultWidth, int height = kDefaultHeight);
// Opens the window: mode 2 exactly doubles, bit 256 asks for full screen.
// Answers 0, or 1 after writing the failure text to standard error.
// `scale` is the window's factor for every mode but the doubled one (which
// is 2): 0 lets the front end choose.
int console_open(Console& con, int mode, int scale = 0);
void console_set_caption(Console& con, const std::string& text);

// Presentation -------------------------------------------------------------
// Presents the frame when it changed and refresh_interval has passed.
void console_refresh(Console& con);
// Pauses ms milliseconds, presenting the frame when due; negative answers 0.
int pause_ms(Console& con, int ms);
// Waits up to ms for input on the window or on one of the count descriptors
// (at most kWaitFdsMax - 1), presenting the frame when due. The wait ends
// early, too, when the frame's presentation, an event of the front end (a
// key repeat) or the end of a script's <wait> falls due, and at once when
// events are queued. A front end without a wait handle can only be polled:
// the wait is then a pause of at most kEventPauseMs.
void console_wait_input(Console& con, const int* fds, int count, int ms);

// Layout -------------------------------------------------------------------
void console_set_window(Console& con, int col1, int row1, int col2, int row2);
void console_layout(Console& con);
void console_clear(Console& con);
void console_clear_line(Console& con);
void console_blank(Console& con, int col1, int row, int col2);
void console_scrolling(Console& con, bool on);
void console_wrapping(Console& con, bool on);

// Cursor and printing ------------------------------------------------------
void console_goto(Console& con, int col, int row);
void console_save_pos(Console& con);
void console_restore_pos(Console& con);
void console_cursor(Console& con, bool on);
void console_cursor_shape(Console& con, int n);
void console_putc(Console& con, int code);
void console_puts_coded(Console& con, const char* text);
int console_print(Console& con, const char* format, ...) __attribute__((format(printf, 2, 3)));
int console_vprint(Console& con, const char* format, va_list args);
int console_print_at(Console& con, int col, int row, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
// Standard output goes to the console; any other stream receives the text.
int console_fprint(Console& con, FILE* stream, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Prints text as data: no format and no colour codes are interpreted.
void console_puts_plain(Console& con, const char* text);
// Text from outside (the unit, a file) made fit to show as data: every
// control byte (below 0x20, the zero included) becomes a blank, so nothing in
// it moves the cursor or rings; printed with console_puts_data, a "^" in it is
// a glyph, never a colour code. The information panel and every page that
// shows such a text use this one filter.
std::string data_text(std::string_view text);
// Prints data_text(text) at the cursor; colour_code '0'..'5' draws it in the
// colour the "^" code of that character selects, the foreground unchanged after.
void console_puts_data(Console& con, std::string_view text, char colour_code = '0');

// Colours ------------------------------------------------------------------
void console_colours(Console& con, uint32_t fg, uint32_t bg);
void colour_pair1(Console& con, int flag);
void colour_pair2(Console& con, int flag);
void colour_pair3(Console& con, int flag);
void colour_pair4(Console& con, int flag);
void colour_choice(Console& con);
void apply_style(Console& con, int index);

// Boxes and lines (character cells) ---------------------------------------
void draw_box(Console& con, int col1, int row1, int col2, int row2);
void draw_tee_line(Console& con, int col1, int row1, int col2, int row2);
void draw_corner_line(Console& con, int col1, int row1, int col2, int row2);
void draw_vertical_line(Console& con, int col1, int row1, int col2, int row2);

// Pixels (console coordinates) --------------------------------------------
void put_pixel(Console& con, int x, int y, uint32_t colour);
uint32_t get_pixel(const Console& con, int x, int y);
void fill_rect(Console& con, int x1, int y1, int x2, int y2, uint32_t colour);
void fill_area(Console& con, int x1, int y1, int x2, int y2, uint32_t colour);
void draw_line(Console& con, int x1, int y1, int x2, int y2, uint32_t colour);
// The rectangle x1 <= x < x2, y1 <= y < y2 (as fill_rect). The buffer holds its
// pixels row by row, then the text cells it fully covers, so a restore puts
// the text grid back as well.
void save_area(const Console& con, int x1, int y1, int x2, int y2, std::vector<uint32_t>& buffer);
void restore_area(Console& con, int x1, int y1, int x2, int y2, const std::vector<uint32_t>& buffer);
void draw_glyph(Console& con, int x, int y, int code);
void draw_text_px(Console& con, int x, int y, const char* text);

// Mouse zones ----------------------------------------------------------------
int zone_set(Console& con, int index, int x, int y, int w, int h, int key, bool active);
void zones_clear(Console& con);
int zone_find(const Console& con, int x, int y);

// Buttons ------------------------------------------------------------------
void button_init(Button* list, int mode, int number, int x, int y, const char* label, int length,
                 int frame_style, int state);
// Applies one ButtonOp to button number of the list; answers its state.
int button_op(Console& con, Button* list, int number, int op);

// Keys ---------------------------------------------------------------------
int key_wait(Console& con);
int key_poll(Console& con);
void key_push(Console& con, int code);
// The code of a key press as the event wait sees it; 0 when it gives none.
int key_event_code(const InputEvent& event);
// The conversions key_wait applies to an event's code (Return, keypad,
// Latin-1 letters of the font).
int key_wait_code(int code);

// Text grid ------------------------------------------------------------------
const Cell& console_cell(const Console& con, int col, int row);  // 1-based
// The characters of one row (1-based), as code page 437 bytes.
std::string console_row_text(const Console& con, int row);

}  // namespace vorn
