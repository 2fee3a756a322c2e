// The terminal front end (term_frontend.h): ncurses for the cells, the keys
// and the mouse, libchafa for the pixel drawings.
//
// Kept true here: the front end keeps its own copy of the last frame, so a
// resized terminal is redrawn without the console; a cell is a character
// cell when its pixels are exactly its glyph in its colours (or the cursor
// bar stands on it), otherwise it is pictured from the pixels; pictures are
// redrawn at most every kPictureIntervalMs; the bytes that put the terminal
// back are prepared while it is opened, so a signal handler only writes them.
#include "platform/term_frontend.h"

#include <fcntl.h>
#include <locale.h>
#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#ifndef NCURSES_WIDECHAR
// Defined before curses.h is included so that the wide-character interface this file uses
// (wget_wch, cchar_t, setcchar, mvwadd_wch) is declared.
#define NCURSES_WIDECHAR 1
#endif
#include <chafa.h>
#include <curses.h>
#include <term.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <deque>
#include <string>
#include <vector>

#include "console/font.h"
#include "console/key_script.h"
#include "console/keycodes.h"

// The process environment, handed whole to chafa_term_db_detect so that chafa can judge the
// terminal's abilities from it.
extern char** environ;

namespace vorn {
namespace {

constexpr int kCellW = 8;   // console cell in pixels (the console's font)
constexpr int kCellH = 12;
constexpr int kEscapeDelayMs = 25;        // a lone Escape waits this long for its sequence
constexpr int kPictureIntervalMs = 100;   // pictures of pixel drawings: at most 10 a second
constexpr size_t kMaxQueuedEvents = 256;  // input beyond it waits in the terminal
// Bounds one read_input pass, so a flood of input cannot keep poll_event from returning.
constexpr int kMaxReadsPerPoll = 64;
constexpr int kFunctionKeys = 12;
constexpr int kFunctionKeyBanks = 5;  // F13.. are F1..F12 with Shift, Ctrl, ...
// A terminal reporting at least 2^24 colours (16777216) takes colour numbers as 0xRRGGBB values,
// so terminal_colour passes the RGB value through unchanged.
constexpr uint32_t kDirectColours = 1u << 24;
constexpr float kPictureWorkFactor = 0.2f;  // chafa's effort: enough for lines and areas
constexpr int kDefaultPixelCellW = 8;       // when the terminal does not tell its cell size
constexpr int kDefaultPixelCellH = 16;
constexpr size_t kMaxRestoreBytes = 512;
constexpr uint8_t kBlankCode = 255;  // code page 437's non-breaking space

// Milliseconds from a monotonic clock, so the picture interval is not disturbed by changes to the
// wall clock.
int64_t monotonic_ms() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// ---------------------------------------------------------------------------
// Putting the terminal back. One record for the process (a terminal has one
// owner): what the front end that opened the terminal prepared, read by the
// exit and signal paths, which may not call into ncurses.

struct TermRestore {
  // Read and cleared inside a signal handler, hence volatile sig_atomic_t. It is set only after
  // bytes and saved are complete, and cleared before they are used, so the restore runs at most
  // once per arming.
  volatile sig_atomic_t active = 0;
  termios saved{};
  char bytes[kMaxRestoreBytes] = {};
  size_t length = 0;
  // atexit registrations cannot be undone, so this keeps a front end opened a second time from
  // registering the handlers twice.
  bool handlers_installed = false;
};
TermRestore g_restore;

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT,
                                 SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGPIPE};

// Uses only write and tcsetattr, which may be called from a signal handler. It clears active
// first, so the atexit call after close_terminal, or a signal arriving during the exit path, does
// nothing a second time. A failed or zero-length write ends the loop, so a closed terminal cannot
// make it spin.
void restore_terminal_now() {
  if (!g_restore.active) return;
  g_restore.active = 0;
  size_t done = 0;
  while (done < g_restore.length) {
    const ssize_t n = ::write(STDOUT_FILENO, g_restore.bytes + done, g_restore.length - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &g_restore.saved);
}

// Puts the terminal back and then restores the default action before re-raising. The signal is
// blocked while its handler runs, so it is delivered once the handler returns and the process ends
// as it would have without the handler.
void on_fatal_signal(int signal_number) {
  restore_terminal_now();
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// tigetstr answers null for a capability the terminal lacks and (char*)-1 for a name that is not a
// string capability; either way nothing is appended.
void append_capability(std::string& out, const char* name) {
  char* value = tigetstr(const_cast<char*>(name));
  if (value && value != reinterpret_cast<char*>(-1)) out += value;
}

// Prepares the bytes that end the mouse reports, the alternate screen and
// every attribute, and shows the cursor again; installs the handlers once.
void arm_restore(const termios& saved) {
  std::string bytes = "\033[?1006l\033[?1002l\033[?1000l";
  append_capability(bytes, "sgr0");
  append_capability(bytes, "cnorm");
  append_capability(bytes, "rmkx");
  append_capability(bytes, "rmcup");
  // Only the first kMaxRestoreBytes bytes fit the fixed buffer. The buffer is fixed because the
  // signal path may not allocate.
  const size_t length = std::min(bytes.size(), kMaxRestoreBytes);
  std::memcpy(g_restore.bytes, bytes.data(), length);
  g_restore.length = length;
  // The saved modes are those read in start_terminal before newterm changed anything, so restoring
  // returns the terminal to how the shell left it.
  g_restore.saved = saved;
  g_restore.active = 1;
  if (g_restore.handlers_installed) return;
  g_restore.handlers_installed = true;
  std::atexit(restore_terminal_now);
  struct sigaction action {};
  action.sa_handler = on_fatal_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : kFatalSignals) {
    struct sigaction previous {};
    sigaction(signal_number, nullptr, &previous);
    // Only the handler that was in force before is inspected; a signal the parent set to be
    // ignored (such as SIGHUP under nohup) keeps being ignored.
    if (previous.sa_handler == SIG_IGN) continue;  // ignored signals stay ignored
    sigaction(signal_number, &action, nullptr);
  }
}

// ---------------------------------------------------------------------------
// Colours

struct Rgb {
  int r, g, b;
};
Rgb split(uint32_t rgb) { return {int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF)}; }
// Squared distance. It is only compared, never shown, so no square root is needed.
int distance(Rgb a, Rgb b) {
  return (a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b);
}

// The 16 colours of a terminal as xterm shows them by default.
constexpr uint32_t kSixteen[16] = {0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD,
                                   0x00CDCD, 0xE5E5E5, 0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00,
                                   0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
// The steps of the 6 x 6 x 6 cube of the 256 colours (16..231); greys 232..255.
constexpr int kCubeSteps[6] = {0, 95, 135, 175, 215, 255};
constexpr int kCubeFirst = 16, kGreyFirst = 232, kGreyCount = 24;

// Index (0 to 5) of the cube step closest to value. Ties go to the lower step because the
// comparison is strict: 115 is 20 from both 95 and 135, and gives index 1.
int nearest_step(int value) {
  int best = 0;
  for (int i = 1; i < 6; ++i)
    if (std::abs(kCubeSteps[i] - value) < std::abs(kCubeSteps[best] - value)) best = i;
  return best;
}

int nearest_256(uint32_t rgb) {
  const Rgb c = split(rgb);
  const int r = nearest_step(c.r), g = nearest_step(c.g), b = nearest_step(c.b);
  const Rgb cube{kCubeSteps[r], kCubeSteps[g], kCubeSteps[b]};
  // Greys run 8, 18, ..., 238. For 0x808080 the average 128 gives (128 - 8) / 10 = 12, level 128
  // and distance 0. The cube's nearest is 135 on each channel, distance 3 * 49 = 147, so the grey
  // 232 + 12 = 244 wins. Integer division truncates toward zero, so averages below 8 still give
  // index 0.
  const int grey_index = std::clamp(((c.r + c.g + c.b) / 3 - 8) / 10, 0, kGreyCount - 1);
  const int grey_level = 8 + 10 * grey_index;
  const Rgb grey{grey_level, grey_level, grey_level};
  if (distance(c, grey) < distance(c, cube)) return kGreyFirst + grey_index;
  return kCubeFirst + 36 * r + 6 * g + b;
}

// The first of equally distant entries wins, because the comparison is strict.
int nearest_16(uint32_t rgb) {
  const Rgb c = split(rgb);
  int best = 0;
  for (int i = 1; i < 16; ++i)
    if (distance(c, split(kSixteen[i])) < distance(c, split(kSixteen[best]))) best = i;
  return best;
}

// ---------------------------------------------------------------------------
// Keys

struct TermKey {
  int curses_key;
  int symbol;
  int character;
};
// Several curses codes may lead to one console key. A character of 0 means the key types nothing,
// only its symbol reaches the console.
constexpr TermKey kTermKeys[] = {
    {KEY_UP, key::kUp, 0},         {KEY_DOWN, key::kDown, 0},
    {KEY_LEFT, key::kLeft, 0},     {KEY_RIGHT, key::kRight, 0},
    {KEY_HOME, key::kHome, 0},     {KEY_END, key::kEnd, 0},
    {KEY_FIND, key::kHome, 0},     {KEY_SELECT, key::kEnd, 0},
    {KEY_PPAGE, key::kPageUp, 0},  {KEY_NPAGE, key::kPageDown, 0},
    {KEY_IC, key::kInsert, 0},     {KEY_DC, key::kDelete, key::kDelete},
    {KEY_BACKSPACE, key::kBackspace, key::kBackspace},
    {KEY_ENTER, key::kKeypadEnter, key::kCarriageReturn},
    {KEY_BTAB, key::kTab, key::kTab},
};

InputEvent key_event(int symbol, int character, unsigned mods = 0) {
  InputEvent event;
  event.kind = InputEvent::Kind::KeyDown;
  event.symbol = symbol;
  event.character = character;
  event.mods = mods;
  return event;
}

// A key ncurses decoded; Kind::None for keys the console has no code for.
InputEvent translate_curses_key(int code) {
  for (const TermKey& k : kTermKeys)
    if (k.curses_key == code) return key_event(k.symbol, k.character);
  // Function keys F1 to F60, five banks of twelve, fold onto F1 to F12 and lose the modifier:
  // KEY_F(14) gives (14 - 1) % 12 + 1 = 2, that is F2.
  const int last_f = KEY_F(kFunctionKeys * kFunctionKeyBanks);
  if (code >= KEY_F(1) && code <= last_f) {
    const int n = (code - KEY_F(1)) % kFunctionKeys + 1;
    return key_event(key::fkey(n), 0);
  }
  // A default InputEvent, which queue drops.
  return {};
}

// A character the terminal sent as it is (after ncurses took the sequences).
InputEvent translate_character(wint_t ch) {
  // With nonl set, Enter arrives as '\r'; both 8 and 127 count as Backspace because terminals
  // differ in which they send.
  switch (ch) {
    case '\r':
    case '\n':
      return key_event(key::kCarriageReturn, key::kCarriageReturn);
    case '\t':
      return key_event(key::kTab, key::kTab);
    case 8:
    case 127:
      return key_event(key::kBackspace, key::kBackspace);
    case 27:
      return key_event(key::kEscape, key::kEscape);
    default:
      break;
  }
  // The remaining control codes are Ctrl with a letter: 3 gives symbol 'c', character 3 and
  // kModCtrl. Tab, Enter and Backspace were taken above, so Ctrl+I, Ctrl+M and Ctrl+H never arrive
  // as Ctrl letters.
  if (ch >= 1 && ch <= 26) return key_event('a' + int(ch) - 1, int(ch), kModCtrl);
  if (ch < ' ') return {};
  // A code point above 0xFF keeps its character but has no key symbol.
  return key_event(ch <= 0xFF ? int(ch) : 0, int(ch));
}

// Alt as the terminal sends it: Escape, then the key.
InputEvent alt_character(wint_t ch) {
  int c = int(ch);
  // Upper case is folded, so Alt+Shift+A reports the same symbol as Alt+A. Code points above 0xFF
  // are dropped.
  if (c >= 'A' && c <= 'Z') c = c - 'A' + 'a';
  if (c > 0xFF) return {};
  return key_event(c, c, kModLeftAlt);
}

// ---------------------------------------------------------------------------
// Pictures of pixel drawings

enum class PictureMode { Symbols, Sixels, Kitty };

struct CellRect {
  // The default is empty, so a fresh or reset rectangle takes its first cell as both corners.
  int col1 = 0, row1 = 0, col2 = -1, row2 = -1;  // inclusive; empty when col2 < col1
  bool empty() const { return col2 < col1 || row2 < row1; }
  void add(int col, int row) {
    if (empty()) {
      col1 = col2 = col;
      row1 = row2 = row;
      return;
    }
    col1 = std::min(col1, col), col2 = std::max(col2, col);
    row1 = std::min(row1, row), row2 = std::max(row2, row);
  }
  // Adding the two corners grows the bounding box to hold the other rectangle as well.
  void add(const CellRect& other) {
    if (other.empty()) return;
    add(other.col1, other.row1);
    add(other.col2, other.row2);
  }
  int width() const { return col2 - col1 + 1; }
  int height() const { return row2 - row1 + 1; }
};

// VORN_PICTURES overrides detection, and an unknown value falls through to detection. Kitty is
// preferred over sixels when chafa reports both.
PictureMode picture_mode(ChafaTermInfo* info) {
  const char* asked = std::getenv("VORN_PICTURES");
  if (asked && std::strcmp(asked, "symbols") == 0) return PictureMode::Symbols;
  if (asked && std::strcmp(asked, "sixel") == 0) return PictureMode::Sixels;
  if (asked && std::strcmp(asked, "kitty") == 0) return PictureMode::Kitty;
  if (info && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_KITTY_IMMEDIATE_IMAGE_V1))
    return PictureMode::Kitty;
  if (info && chafa_term_info_have_seq(info, CHAFA_TERM_SEQ_BEGIN_SIXELS))
    return PictureMode::Sixels;
  return PictureMode::Symbols;
}

// ---------------------------------------------------------------------------
// The front end

class TermFrontend final : public Frontend {
 public:
  TermFrontend() = default;
  TermFrontend(const TermFrontend&) = delete;
  TermFrontend& operator=(const TermFrontend&) = delete;
  ~TermFrontend() override { close_terminal(); }

  // The terminal shows every console pixel once: the factor is the window's.
  bool open(int width, int height, int, bool, std::string& error,
            std::string& which) override;
  void set_caption(const std::string& text) override { caption_ = text; }
  bool poll_event(InputEvent& event) override;
  void present(const PixelView& view) override;
  bool headless() const override { return false; }
  // Only while the terminal is open is there input to wait on; the caller's wait watches standard
  // input.
  int wait_handle() const override { return screen_ ? STDIN_FILENO : -1; }
  int event_due_ms(int ms) override;

 private:
  bool start_terminal(std::string& error);
  void close_terminal();
  void read_input();
  void queue(const InputEvent& event);
  void take_mouse();
  void check_size();
  void show_size_message();
  void redraw_all();
  bool cell_changed(const PixelView& view, int col, int row);
  bool shows_glyph(int col, int row) const;
  void draw_cell(int col, int row);
  bool holds_text(int col, int row) const;
  void put_text(int col, int row);
  void put_cell(int col, int row, uint32_t code_point, uint32_t fg, uint32_t bg);
  int colour_pair(uint32_t fg, uint32_t bg);
  void draw_pictures(bool force);
  void draw_symbols(const CellRect& rect, ChafaCanvas* canvas);
  void draw_image(const CellRect& rect, ChafaCanvas* canvas);
  void place_cursor();
  void update();

  SCREEN* screen_ = nullptr;
  std::string caption_;
  int cols_ = 0, rows_ = 0;  // the console in cells
  int width_ = 0, height_ = 0;
  bool fits_ = false;
  ColourDepth depth_ = ColourDepth::Sixteen;
  // The last frame: pixels, cells, and which cells hold a pixel drawing.
  std::vector<uint32_t> pixels_;
  std::vector<Cell> cells_;
  std::vector<uint8_t> pictured_;
  int cursor_col_ = -1, cursor_row_ = -1;
  CellRect picture_due_;  // pixel drawings changed since their last picture
  int64_t last_picture_ms_ = 0;
  bool image_shown_ = false;  // a sixel or kitty image is on the terminal
  bool images_lost_ = false;  // the terminal is repainted: its images are gone
  std::deque<InputEvent> events_;
  PictureMode picture_mode_ = PictureMode::Symbols;
  ChafaTermInfo* term_info_ = nullptr;
  std::vector<uint32_t> picture_pixels_;
};

bool TermFrontend::start_terminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "standard input and output are not a terminal";
    return false;
  }
  // Wide characters need a UTF-8 character type; numbers stay in the C locale.
  const char* ctype = setlocale(LC_CTYPE, "");
  // C.UTF-8 is tried when the user's locale is absent or is not UTF-8. Only LC_CTYPE changes, so
  // number formatting is untouched.
  if (!ctype || std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
  termios saved{};
  // Read before newterm and raw alter the modes; arm_restore keeps this copy for exit and signal
  // paths.
  tcgetattr(STDIN_FILENO, &saved);
  const char* term = std::getenv("TERM");
  const char* colorterm = std::getenv("COLORTERM");
  const bool true_colour =
      colorterm && (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0);
  // True colour through ncurses needs the terminal's "-direct" description.
  if (true_colour && term) {
    std::string direct(term);
    const size_t dash = direct.find('-');
    // The part before the first dash plus "-direct", so xterm-256color is tried as xterm-direct.
    // If that description is missing, newterm is retried with TERM itself.
    direct = direct.substr(0, dash) + "-direct";
    screen_ = newterm(direct.c_str(), stdout, stdin);
  }
  if (!screen_) screen_ = newterm(term, stdout, stdin);
  if (!screen_) {
    error = std::string("terminal type unknown: ") + (term ? term : "(TERM unset)");
    return false;
  }
  set_term(screen_);
  // raw turns off the signal keys, so Ctrl+C arrives as character 3 (a Ctrl letter) rather than
  // interrupting the program. nodelay makes wget_wch answer ERR at once when nothing is queued,
  // which read_input takes as the end of input.
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  set_escdelay(kEscapeDelayMs);
  leaveok(stdscr, FALSE);
  curs_set(0);
  // Only presses of buttons 1 and 3 are reported. An interval of 0 turns off click detection, so a
  // press is reported without waiting to see whether a release follows.
  mousemask(BUTTON1_PRESSED | BUTTON3_PRESSED, nullptr);
  mouseinterval(0);
  if (has_colors()) {
    start_color();
    depth_ = uint32_t(COLORS) >= kDirectColours ? ColourDepth::Direct
             : COLORS >= 256                    ? ColourDepth::Palette256
                                                : ColourDepth::Sixteen;
  }
  // Armed only after ncurses has set the terminal up, so the prepared bytes can include the
  // terminfo strings of the terminal actually in use.
  arm_restore(saved);
  ChafaTermDb* db = chafa_term_db_get_default();
  term_info_ = chafa_term_db_detect(db, environ);
  picture_mode_ = picture_mode(term_info_);
  return true;
}

void TermFrontend::close_terminal() {
  if (!screen_) return;
  // endwin comes before delscreen. restore_terminal_now then writes the prepared bytes and resets
  // the modes, and clears the active flag, so the atexit call later does nothing.
  endwin();
  delscreen(screen_);
  screen_ = nullptr;
  restore_terminal_now();
  if (term_info_) chafa_term_info_unref(term_info_);
  term_info_ = nullptr;
}

bool TermFrontend::open(int width, int height, int, bool, std::string& error,
                        std::string& which) {
  // which names the stage that failed: "init" for the terminal itself, "video" for the console
  // size.
  which = "init";
  if (!screen_ && !start_terminal(error)) return false;
  which = "video";
  if (width < kCellW || height < kCellH) {
    error = "console size out of range";
    return false;
  }
  width_ = width;
  height_ = height;
  // Pixels beyond whole cells are ignored: 644 x 490 gives 80 x 40 cells.
  cols_ = width / kCellW;
  rows_ = height / kCellH;
  pixels_.assign(size_t(width) * size_t(height), 0);
  cells_.assign(size_t(cols_) * size_t(rows_), Cell{});
  pictured_.assign(cells_.size(), 0);
  picture_due_ = {};
  cursor_col_ = cursor_row_ = -1;
  // Draws the (blank) frame at once, or shows the size message when the terminal is too small.
  check_size();
  return true;
}

// ----- Input

void TermFrontend::queue(const InputEvent& event) {
  // Events beyond the limit are dropped here; read_input stops before reaching it, so what remains
  // stays in the terminal.
  if (event.kind == InputEvent::Kind::None || events_.size() >= kMaxQueuedEvents) return;
  events_.push_back(event);
}

void TermFrontend::take_mouse() {
  MEVENT mouse{};
  if (getmouse(&mouse) != OK) return;
  InputEvent event;
  event.kind = InputEvent::Kind::MouseDown;
  event.button = (mouse.bstate & BUTTON1_PRESSED) ? 1 : (mouse.bstate & BUTTON3_PRESSED) ? 3 : 0;
  // Clicks are dropped while the size message is shown, since the cells then do not map to the
  // console.
  if (event.button == 0 || !fits_) return;
  // The middle of the cell, in console pixels.
  event.x = mouse.x * kCellW + kCellW / 2;
  event.y = mouse.y * kCellH + kCellH / 2;
  queue(event);
}

void TermFrontend::read_input() {
  if (!screen_) return;
  for (int n = 0; n < kMaxReadsPerPoll && events_.size() < kMaxQueuedEvents; ++n) {
    wint_t ch = 0;
    const int got = wget_wch(stdscr, &ch);
    if (got == ERR) return;
    if (got == KEY_CODE_YES) {
      if (ch == KEY_RESIZE) {
        // A resize is handled in place, redrawing everything or showing the size message, and
        // produces no event.
        check_size();
      } else if (ch == KEY_MOUSE) {
        take_mouse();
      } else {
        queue(translate_curses_key(int(ch)));
      }
      continue;
    }
    if (ch != 27) {
      queue(translate_character(ch));
      continue;
    }
    // Escape: alone (the sequence timed out in ncurses) or Alt's prefix.
    wint_t next = 0;
    const int after = wget_wch(stdscr, &next);
    // A printable character after Escape is Alt with that key. A control character, DEL or a
    // decoded key after it gives two events, Escape and then that key; ERR leaves Escape alone.
    if (after == OK && next >= ' ' && next != 127) {
      queue(alt_character(next));
      continue;
    }
    queue(translate_character(27));
    if (after == OK) queue(translate_character(next));
    if (after == KEY_CODE_YES) queue(translate_curses_key(int(next)));
  }
}

bool TermFrontend::poll_event(InputEvent& event) {
  // The terminal is read only when nothing is queued, so events are handed out in the order they
  // arrived.
  if (events_.empty()) read_input();
  // Pictures that present deferred because of the interval are finished here, so the caller's
  // polling draws them even when no new frame comes.
  if (screen_ && !picture_due_.empty()) {
    draw_pictures(false);
    update();
  }
  if (events_.empty()) return false;
  event = events_.front();
  events_.pop_front();
  return true;
}

int TermFrontend::event_due_ms(int ms) {
  if (!events_.empty()) return 0;
  if (picture_due_.empty()) return ms;
  // The time until deferred pictures are due, clamped to the caller's limit: last picture at 1000
  // ms, now 1040 ms, gives 60.
  const int64_t left = last_picture_ms_ + kPictureIntervalMs - monotonic_ms();
  return int(std::clamp<int64_t>(left, 0, ms));
}

// ----- Size

void TermFrontend::check_size() {
  int term_rows = 0, term_cols = 0;
  getmaxyx(stdscr, term_rows, term_cols);
  // The terminal may be larger than the console; the console is drawn from the top-left corner.
  const bool fits = term_cols >= cols_ && term_rows >= rows_;
  fits_ = fits;
  if (!fits) {
    show_size_message();
    return;
  }
  redraw_all();
}

void TermFrontend::show_size_message() {
  int term_rows = 0, term_cols = 0;
  getmaxyx(stdscr, term_rows, term_cols);
  wattrset(stdscr, A_NORMAL);
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  const std::string need = "Vorn needs a terminal of at least " + std::to_string(cols_) + " x " +
                           std::to_string(rows_) + " characters.";
  const std::string have = "This one is " + std::to_string(term_cols) + " x " +
                           std::to_string(term_rows) + ": make it larger and Vorn appears.";
  mvwaddnstr(stdscr, 0, 0, need.c_str(), term_cols);
  if (term_rows > 1) mvwaddnstr(stdscr, 1, 0, have.c_str(), term_cols);
  curs_set(0);
  // werase and the full update wipe any sixel or kitty image, so none is counted as shown.
  image_shown_ = false;
  wnoutrefresh(stdscr);
  doupdate();
}

void TermFrontend::redraw_all() {
  werase(stdscr);
  // clearok on curscr makes the next refresh clear the terminal and repaint every cell. This also
  // removes images drawn outside ncurses.
  clearok(curscr, TRUE);
  image_shown_ = false;
  for (int row = 0; row < rows_; ++row)
    for (int col = 0; col < cols_; ++col) draw_cell(col, row);
  // draw_cell has queued every pictured cell; force ignores the interval so the pictures return
  // together with the text.
  draw_pictures(true);
  update();
}

// ----- Drawing

// Copies one cell of the view into the front end's frame; true when it changed.
bool TermFrontend::cell_changed(const PixelView& view, int col, int row) {
  bool changed = false;
  const size_t index = size_t(row) * size_t(cols_) + size_t(col);
  // A view without cells leaves the kept cells as they were; only the pixels are compared.
  if (view.cells) {
    const Cell& cell = view.cells[index];
    Cell& kept = cells_[index];
    if (cell.code != kept.code || cell.fg != kept.fg || cell.bg != kept.bg) {
      kept = cell;
      changed = true;
    }
  }
  for (int y = 0; y < kCellH; ++y) {
    // The view and the kept frame share the same layout, a row of width_ pixels; present has
    // checked that the sizes match.
    const size_t offset = size_t(row * kCellH + y) * size_t(width_) + size_t(col * kCellW);
    const uint32_t* source = view.pixels + offset;
    uint32_t* kept = pixels_.data() + offset;
    if (std::memcmp(source, kept, kCellW * sizeof(uint32_t)) == 0) continue;
    // The kept frame is updated as it is compared, so it is current even when drawing is skipped
    // because the terminal is too small.
    std::memcpy(kept, source, kCellW * sizeof(uint32_t));
    changed = true;
  }
  return changed;
}

// The cursor bar's cell and the one below (a thick bar reaches into it) are
// read as their characters: the terminal's own cursor stands there.
bool TermFrontend::shows_glyph(int col, int row) const {
  // Called for the old and the new cursor position by present, so cells leave or join the text
  // state as the cursor moves.
  if (col == cursor_col_ && (row == cursor_row_ || row == cursor_row_ + 1)) return true;
  const Cell& cell = cells_[size_t(row) * size_t(cols_) + size_t(col)];
  const uint32_t colours[2] = {cell.bg, cell.fg};
  const uint8_t* glyph = kFont8x12[cell.code];
  for (int y = 0; y < kCellH; ++y) {
    const uint32_t* line = pixels_.data() + size_t(row * kCellH + y) * size_t(width_) + col * kCellW;
    for (int x = 0; x < kCellW; ++x)
      if (line[x] != colours[(glyph[y] >> (7 - x)) & 1]) return false;
  }
  return true;
}

int TermFrontend::colour_pair(uint32_t fg, uint32_t bg) {
  if (!has_colors()) return 0;
  constexpr int kBasicColours = 8;  // a terminal of 8 shows the bright ones as the plain
  // A colour number the terminal lacks is folded onto the basic eight: bright red 9 becomes 1.
  auto shown = [](int colour) { return colour < COLORS ? colour : colour % kBasicColours; };
  // alloc_pair hands back the existing pair for a colour combination it has seen before, so
  // repeated colours use no new pairs. When it fails (-1) the default pair 0 is used.
  const int pair =
      alloc_pair(shown(terminal_colour(fg, depth_)), shown(terminal_colour(bg, depth_)));
  return pair < 0 ? 0 : pair;
}

void TermFrontend::put_cell(int col, int row, uint32_t code_point, uint32_t fg, uint32_t bg) {
  wchar_t text[2] = {wchar_t(code_point), 0};
  // Anything that does not take exactly one column is shown as '?', so every cell stays one
  // terminal column and the grid stays aligned.
  if (code_point == 0 || wcwidth(wchar_t(code_point)) != 1) text[0] = L'?';
  if (code_point == ' ') text[0] = L' ';
  int pair = colour_pair(fg, bg);
  cchar_t cell{};
  setcchar(&cell, text, A_NORMAL, 0, &pair);
  mvwadd_wch(stdscr, row, col, &cell);
}

void TermFrontend::draw_cell(int col, int row) {
  const size_t index = size_t(row) * size_t(cols_) + size_t(col);
  const bool was_pictured = pictured_[index] != 0;
  if (!shows_glyph(col, row)) {
    // Pictured cells are not drawn here; they are gathered into picture_due_ and drawn by
    // draw_pictures, which may defer them.
    pictured_[index] = 1;
    picture_due_.add(col, row);
    return;
  }
  pictured_[index] = 0;
  // An image of the terminal stays until text is written over it: repaint all.
  if (was_pictured && image_shown_) {
    // The repaint wipes every image, not just this cell's, so images_lost_ makes the next
    // draw_pictures picture all pictured cells again.
    clearok(curscr, TRUE);
    image_shown_ = false;
    images_lost_ = true;
  }
  put_text(col, row);
}

// A pictured cell that holds a character (a pixel button's label) shows
// the character: text is what the user reads there.
bool TermFrontend::holds_text(int col, int row) const {
  const uint8_t code = cells_[size_t(row) * size_t(cols_) + size_t(col)].code;
  return code != ' ' && code != 0 && code != kBlankCode;
}

void TermFrontend::put_text(int col, int row) {
  const Cell& cell = cells_[size_t(row) * size_t(cols_) + size_t(col)];
  // Both code 0 and a code that cp437_to_unicode maps to 0 are shown as a blank.
  const uint32_t code_point = cell.code == 0 ? ' ' : cp437_to_unicode(cell.code);
  put_cell(col, row, code_point == 0 ? ' ' : code_point, cell.fg, cell.bg);
}

void TermFrontend::draw_symbols(const CellRect& rect, ChafaCanvas* canvas) {
  for (int row = rect.row1; row <= rect.row2; ++row) {
    for (int col = rect.col1; col <= rect.col2; ++col) {
      // The rectangle is a bounding box and can include text cells; those keep what draw_cell
      // wrote.
      if (!pictured_[size_t(row) * size_t(cols_) + size_t(col)]) continue;
      if (holds_text(col, row)) {
        put_text(col, row);
        continue;
      }
      // Canvas coordinates are relative to the rectangle's top-left cell, which is where the
      // picture pixels start.
      const int x = col - rect.col1, y = row - rect.row1;
      gint fg = 0, bg = 0;
      chafa_canvas_get_colors_at(canvas, x, y, &fg, &bg);
      // The alpha byte is masked off; put_cell passes the colour through terminal_colour, so a
      // 16-colour terminal still gets its nearest colour.
      put_cell(col, row, chafa_canvas_get_char_at(canvas, x, y), uint32_t(fg) & 0xFFFFFF,
               uint32_t(bg) & 0xFFFFFF);
    }
  }
}

// A sixel or kitty image over the rectangle, written after ncurses' update;
// under it ncurses holds the pictured cells' characters (blank, or a label).
void TermFrontend::draw_image(const CellRect& rect, ChafaCanvas* canvas) {
  // The cells under the image are written and flushed through ncurses first. A later update then
  // has nothing there to rewrite over the image.
  for (int row = rect.row1; row <= rect.row2; ++row)
    for (int col = rect.col1; col <= rect.col2; ++col)
      if (pictured_[size_t(row) * size_t(cols_) + size_t(col)]) put_text(col, row);
  update();
  GString* image = chafa_canvas_print(canvas, term_info_);
  if (!image) return;
  // Saves the cursor, moves to the rectangle's top-left cell (1-based row;column), writes the
  // image and restores the cursor. The cursor is then where ncurses last left it, although the
  // bytes bypass ncurses.
  std::string out = "\0337\033[" + std::to_string(rect.row1 + 1) + ";" +
                    std::to_string(rect.col1 + 1) + "H";
  out.append(image->str, image->len);
  out += "\0338";
  g_string_free(image, TRUE);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  image_shown_ = true;
}

void TermFrontend::draw_pictures(bool force) {
  if (images_lost_) {  // the screen was repainted: every picture again
    images_lost_ = false;
    for (int row = 0; row < rows_; ++row)
      for (int col = 0; col < cols_; ++col)
        if (pictured_[size_t(row) * size_t(cols_) + size_t(col)]) picture_due_.add(col, row);
    force = true;
  }
  // While the size message shows, due cells wait; redraw_all pictures them with force once the
  // terminal fits.
  if (picture_due_.empty() || !fits_) return;
  const int64_t now = monotonic_ms();
  // Throttled: with the last picture at 1000 ms, a call at 1050 ms returns and the rectangle stays
  // due. poll_event and event_due_ms bring it back once 100 ms have passed.
  if (!force && now - last_picture_ms_ < kPictureIntervalMs) return;
  last_picture_ms_ = now;
  const CellRect rect = picture_due_;
  // One picture covers the union of all changed pictured cells since the last one, and the due
  // rectangle starts again empty.
  picture_due_ = {};
  const int px_w = rect.width() * kCellW, px_h = rect.height() * kCellH;
  picture_pixels_.resize(size_t(px_w) * size_t(px_h));
  for (int y = 0; y < px_h; ++y) {
    const uint32_t* source =
        pixels_.data() + size_t(rect.row1 * kCellH + y) * size_t(width_) + rect.col1 * kCellW;
    uint32_t* target = picture_pixels_.data() + size_t(y) * size_t(px_w);
    // The top byte is set so that chafa sees every pixel as opaque, whatever that byte held in the
    // console's pixels.
    for (int x = 0; x < px_w; ++x) target[x] = source[x] | 0xFF000000u;  // opaque
  }
  ChafaCanvasConfig* config = chafa_canvas_config_new();
  chafa_canvas_config_set_geometry(config, rect.width(), rect.height());
  chafa_canvas_config_set_work_factor(config, kPictureWorkFactor);
  ChafaSymbolMap* symbols = chafa_symbol_map_new();
  if (picture_mode_ == PictureMode::Symbols) {
    chafa_canvas_config_set_canvas_mode(config, CHAFA_CANVAS_MODE_TRUECOLOR);
    chafa_symbol_map_add_by_tags(symbols, ChafaSymbolTags(CHAFA_SYMBOL_TAG_BLOCK |
                                                          CHAFA_SYMBOL_TAG_SPACE));
    chafa_canvas_config_set_symbol_map(config, symbols);
  } else {
    winsize size{};
    const bool told = ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 &&
                      size.ws_row > 0 && size.ws_xpixel > 0 && size.ws_ypixel > 0;
    // Pixel cell size from the window size in pixels divided by cells: 1280 x 800 pixels over 160
    // x 50 cells gives 8 x 16. When the terminal reports zero pixels, the defaults are used.
    chafa_canvas_config_set_cell_geometry(
        config, told ? size.ws_xpixel / size.ws_col : kDefaultPixelCellW,
        told ? size.ws_ypixel / size.ws_row : kDefaultPixelCellH);
    chafa_canvas_config_set_pixel_mode(config, picture_mode_ == PictureMode::Kitty
                                                   ? CHAFA_PIXEL_MODE_KITTY
                                                   : CHAFA_PIXEL_MODE_SIXELS);
  }
  ChafaCanvas* canvas = chafa_canvas_new(config);
  chafa_canvas_draw_all_pixels(canvas, CHAFA_PIXEL_BGRA8_UNASSOCIATED,
                               reinterpret_cast<const guint8*>(picture_pixels_.data()), px_w, px_h,
                               px_w * 4);
  if (picture_mode_ == PictureMode::Symbols)
    draw_symbols(rect, canvas);
  else
    draw_image(rect, canvas);
  // Config, symbol map and canvas are made and released on every picture; nothing from chafa is
  // kept between calls except term_info_.
  chafa_canvas_unref(canvas);
  chafa_symbol_map_unref(symbols);
  chafa_canvas_config_unref(config);
}

void TermFrontend::place_cursor() {
  // A cursor outside the console, including the -1 of no cursor, hides the terminal's cursor.
  if (cursor_col_ < 0 || cursor_row_ < 0 || cursor_col_ >= cols_ || cursor_row_ >= rows_) {
    curs_set(0);
    return;
  }
  wmove(stdscr, cursor_row_, cursor_col_);
  curs_set(1);
}

void TermFrontend::update() {
  // While the size message shows, the screen is left untouched.
  if (!fits_) return;
  place_cursor();
  wnoutrefresh(stdscr);
  doupdate();
}

void TermFrontend::present(const PixelView& view) {
  // A view of another size (a frame from before open set the size) is ignored entirely, without
  // updating the kept frame.
  if (!screen_ || !view.pixels || view.width != width_ || view.height != height_) return;
  const bool cursor_moved = view.cursor_col != cursor_col_ || view.cursor_row != cursor_row_;
  const int old_col = cursor_col_, old_row = cursor_row_;
  cursor_col_ = view.cursor_col;
  cursor_row_ = view.cursor_row;
  for (int row = 0; row < rows_; ++row) {
    for (int col = 0; col < cols_; ++col) {
      // The cursor cells and the cells below, at both the old and the new position, are drawn
      // again even when their pixels are unchanged, because shows_glyph treats cursor cells
      // differently.
      const bool near_cursor =
          cursor_moved && ((col == old_col && (row == old_row || row == old_row + 1)) ||
                           (col == cursor_col_ && (row == cursor_row_ || row == cursor_row_ + 1)));
      if (cell_changed(view, col, row) || near_cursor) {
        // When the terminal is too small, the view is still copied into the kept frame, so
        // redraw_all can show it once the terminal is made larger.
        if (fits_) draw_cell(col, row);
      }
    }
  }
  if (!fits_) return;
  draw_pictures(false);
  update();
}

}  // namespace

// ---------------------------------------------------------------------------

bool frontend_name_valid(const char* name) {
  return name && (std::strcmp(name, "window") == 0 || std::strcmp(name, "terminal") == 0);
}

FrontendKind choose_frontend(const FrontendEnv& env) {
  // An explicit option wins over VORN_FRONTEND. A name other than "window" or "terminal" counts as
  // not given and falls through.
  for (const char* asked : {env.option, env.variable}) {
    if (frontend_name_valid(asked))
      return std::strcmp(asked, "terminal") == 0 ? FrontendKind::Terminal : FrontendKind::Window;
  }
  auto set = [](const char* value) { return value && *value; };
  // Any non-empty display or SDL driver variable means a window can be made. Only with none of
  // them set does a terminal on standard input and output choose the terminal front end; for
  // example, no option, DISPLAY empty and a terminal attached gives Terminal.
  if (set(env.display) || set(env.wayland_display) || set(env.video_driver))
    return FrontendKind::Window;
  return env.on_terminal ? FrontendKind::Terminal : FrontendKind::Window;
}

// Collects the process's values so that choose_frontend decides from given values only.
FrontendEnv process_frontend_env(const char* option) {
  FrontendEnv env;
  env.option = option;
  env.variable = std::getenv("VORN_FRONTEND");
  env.display = std::getenv("DISPLAY");
  env.wayland_display = std::getenv("WAYLAND_DISPLAY");
  env.video_driver = std::getenv("SDL_VIDEODRIVER");
  env.on_terminal = isatty(STDIN_FILENO) && isatty(STDOUT_FILENO);
  return env;
}

int terminal_colour(uint32_t rgb, ColourDepth depth) {
  // The top byte is dropped, so a Direct result is always a colour number below 2^24.
  rgb &= 0xFFFFFF;
  switch (depth) {
    case ColourDepth::Direct:
      return int(rgb);
    case ColourDepth::Palette256:
      return nearest_256(rgb);
    case ColourDepth::Sixteen:
      break;
  }
  return nearest_16(rgb);
}

// Nothing touches the terminal until open is called.
std::unique_ptr<Frontend> make_term_frontend() { return std::make_unique<TermFrontend>(); }

}  // namespace vorn
