// The text console read back through its text grid and pixels: glyphs and the
// font, colour codes, line feeds, scrolling and wrapping, the cursor, print
// buffer limits, buttons, mouse zones, key translation and presentation.
#include "console/console.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "console/font.h"
#include "console/keycodes.h"

namespace vorn {
namespace {

constexpr uint32_t kFg = 0xFFFFFF, kBg = 0x004860, kC2 = 0xFFFF80;  // style 5

InputEvent key_event(int character, int symbol, unsigned mods = 0) {
  InputEvent event;
  event.kind = InputEvent::Kind::KeyDown;
  event.character = character;
  event.symbol = symbol;
  event.mods = mods;
  return event;
}

InputEvent click(int x, int y, int button) {
  InputEvent event;
  event.kind = InputEvent::Kind::MouseDown;
  event.x = x;
  event.y = y;
  event.button = button;
  return event;
}

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    con.frontend = &frontend;
    con.clock = &clock;
    console_reset(con);
    ASSERT_EQ(console_open(con, 0), 0);
  }

  // Columns from..to (1-based) of a row.
  std::string text(int row, int from = 1, int to = 80) {
    return console_row_text(con, row).substr(from - 1, to - from + 1);
  }

  // key_wait over the queued events and a sentinel key behind them, so that a
  // fault fails the test instead of waiting for ever.
  int wait_key() {
    constexpr int kSentinel = '~';
    frontend.push(key_event(kSentinel, kSentinel));
    int code = key_wait(con);
    InputEvent rest;
    while (frontend.poll_event(rest)) {
    }
    return code;
  }

  NullFrontend frontend;
  VirtualClock clock;
  Console con;
};

TEST_F(ConsoleTest, OpenSetsCaptionFillsBackgroundAndDoubledOnlyForModeTwo) {
  EXPECT_EQ(frontend.caption, "VORN on SDL");
  EXPECT_EQ(get_pixel(con, 639, 479), kBg);
  EXPECT_EQ(console_cell(con, 80, 40).bg, kBg);
  EXPECT_FALSE(con.doubled);
  EXPECT_EQ(console_open(con, 2 | 256), 0);
  EXPECT_FALSE(con.doubled);
  EXPECT_EQ(console_open(con, 2), 0);
  EXPECT_TRUE(con.doubled);
}

class FailingFrontend final : public Frontend {
 public:
  bool open(int, int, int, bool, std::string& error, std::string& which) override {
    error = "no display";
    which = which_text;
    return false;
  }
  void set_caption(const std::string&) override {}
  bool poll_event(InputEvent&) override { return false; }
  void present(const PixelView&) override {}
  bool headless() const override { return true; }
  std::string which_text;
};

TEST(ConsoleOpen, FailureWritesTheWindowSystemTextAndAnswersOne) {
  for (auto [which, expected] : {std::pair{"init", "Unable to init SDL: no display\n"},
                                 std::pair{"video", "Unable to set up video: no display\n"}}) {
    FailingFrontend frontend;
    frontend.which_text = which;
    Console con;
    con.frontend = &frontend;
    console_reset(con);
    testing::internal::CaptureStderr();
    EXPECT_EQ(console_open(con, 0), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
  }
}

TEST_F(ConsoleTest, GlyphPixelsFollowTheFontAndLandInTheirCell) {
  console_colours(con, 0x112233, 0x445566);
  console_goto(con, 3, 2);
  console_putc(con, 'A');
  for (int r = 0; r < kGlyphRows; ++r) {
    for (int c = 0; c < kCellWidth; ++c) {
      bool set = (kFont8x12[static_cast<unsigned char>('A')][r] >> (7 - c)) & 1;
      ASSERT_EQ(get_pixel(con, 16 + c, 12 + r), set ? 0x112233u : 0x445566u) << r << "," << c;
    }
  }
  const Cell& cell = console_cell(con, 3, 2);
  EXPECT_EQ(cell.code, 'A');
  EXPECT_EQ(cell.fg, 0x112233u);
  EXPECT_EQ(cell.bg, 0x445566u);
  // A negative char is its byte value; a label one pixel low goes to the nearest cell.
  console_putc(con, static_cast<char>(0xC9));
  EXPECT_EQ(console_cell(con, 4, 2).code, 0xC9);
  draw_text_px(con, 40, 61, "ok");
  EXPECT_EQ(text(6, 6, 7), "ok");
}

TEST_F(ConsoleTest, DrawingNearTheEdgesIsClipped) {
  draw_glyph(con, 636, 474, 'X');  // half outside, right and bottom
  draw_glyph(con, -5, -7, 'X');
  draw_text_px(con, 630, 100, "long text past the edge");
  put_pixel(con, 640, 0, 0x123456);
  put_pixel(con, -1, 5, 0x123456);
  EXPECT_EQ(get_pixel(con, 640, 0), 0u);
  fill_rect(con, -20, -20, 700, 30, 0x010101);
  fill_area(con, 600, 470, 900, 900, 0x020202);
  EXPECT_EQ(get_pixel(con, 0, 0), 0x010101u);
  EXPECT_EQ(get_pixel(con, 639, 479), 0x020202u);
  console_goto(con, 200, 1);  // columns are not limited
  console_print(con, "beyond");
}

TEST_F(ConsoleTest, FillsBlankOnlyTheCellsTheyCover) {
  console_print(con, "abcdef");
  fill_rect(con, 8, 0, 28, 12, 0x00FF00);  // covers b and c, part of d
  EXPECT_EQ(text(1, 1, 6), "a  def");
  EXPECT_EQ(console_cell(con, 2, 1).bg, 0x00FF00u);
  EXPECT_EQ(get_pixel(con, 27, 5), 0x00FF00u);
}

TEST_F(ConsoleTest, ColourCodesChangeTheForegroundOnlyForThePrint) {
  struct Case {
    const char* input;
    std::string shown;
    std::vector<uint32_t> fg;
  };
  const Case cases[] = {
      {"abc^1def^0ghi", "abcdefghi", {kFg, kFg, kFg, kC2, kC2, kC2, kFg, kFg, kFg}},
      {"x^9y", "xy", {kFg, kFg}},
      {"ab^", "ab", {kFg, kFg}},
      {"^2a^3b^4c^5d", "abcd", {0xFF80FF, 0x80FF80, 0x00007F, 0xFF8080}},
  };
  for (const Case& c : cases) {
    console_clear(con);
    console_print(con, "%s", c.input);
    EXPECT_EQ(text(1, 1, static_cast<int>(c.shown.size()) + 1), c.shown + " ") << c.input;
    for (size_t i = 0; i < c.fg.size(); ++i)
      EXPECT_EQ(console_cell(con, static_cast<int>(i) + 1, 1).fg, c.fg[i]) << c.input << " " << i;
    EXPECT_EQ(con.fg, kFg) << c.input;
  }
  console_clear(con);
  console_puts_plain(con, "^1%d");
  EXPECT_EQ(text(1, 1, 5), "^1%d ");
}

// A text from outside printed as data: its "^" codes are glyphs, its control
// bytes (the zero too) blanks that move nothing; the colour argument picks
// what that "^" code would, for the print only.
TEST_F(ConsoleTest, DataPrintShowsCodesAndControlBytesAsGlyphsAndBlanks) {
  console_goto(con, 1, 2);
  console_puts_data(con, std::string("a^1b\n\r\b\0c", 9), '1');
  EXPECT_EQ(text(2, 1, 10), "a^1b    c ");
  EXPECT_EQ(console_cell(con, 1, 2).fg, kC2);
  EXPECT_EQ(console_cell(con, 4, 2).fg, kC2);
  EXPECT_EQ(con.fg, kFg);
  EXPECT_EQ(con.cur_y, kCellHeight);
  EXPECT_EQ(data_text("x\ty^"), "x y^");
}

TEST_F(ConsoleTest, LineFeedOnTheLastLineWithoutScrollingOverwritesIt) {
  console_set_window(con, 1, 11, 80, 40);
  console_goto(con, 1, 29);  // screen row 39, the last a line feed reaches
  console_print(con, "first\nsecond\n");
  EXPECT_EQ(text(39, 1, 7), "second ");
  EXPECT_EQ(con.cur_x, 0);
  EXPECT_EQ(con.cur_y, 456);
}

TEST_F(ConsoleTest, LineFeedOnTheLastLineScrollsTheWindowAndItsGrid) {
  console_print_at(con, 1, 40, "bottom");
  console_print_at(con, 80, 30, "Z");
  console_print_at(con, 1, 10, "above");
  console_set_window(con, 1, 11, 80, 40);
  console_scrolling(con, true);
  console_print_at(con, 1, 1, "first");
  console_print_at(con, 1, 2, "second");
  console_print_at(con, 1, 28, "A");
  console_print_at(con, 1, 29, "B\n");
  EXPECT_EQ(text(10, 1, 5), "above");  // rows above the window stay
  EXPECT_EQ(text(11, 1, 7), "second ");
  EXPECT_EQ(text(12, 1, 6), "      ");
  EXPECT_EQ(text(37, 1, 1), "A");
  EXPECT_EQ(text(38, 1, 1), "B");
  EXPECT_EQ(text(39), std::string(80, ' '));
  EXPECT_EQ(text(40, 1, 6), "bottom");  // the window's last row does not scroll
  EXPECT_EQ(text(30, 80, 80), "Z");     // nor does column 80
  EXPECT_EQ(con.cur_y, 456);
  console_putc(con, 'q');
  EXPECT_EQ(text(39, 1, 1), "q");
}

TEST_F(ConsoleTest, TextPastTheRightEdgeStaysInColumn79OrWraps) {
  std::string line;
  for (int i = 0; i < 85; ++i) line += static_cast<char>('A' + i % 26);
  console_print(con, "%s", line.c_str());
  EXPECT_EQ(text(1, 1, 78), line.substr(0, 78));
  EXPECT_EQ(text(1, 79, 80), std::string(1, line[84]) + " ");
  EXPECT_EQ(con.cur_x, 624);

  console_clear(con);
  console_wrapping(con, true);
  console_print(con, "%s", line.c_str());
  EXPECT_EQ(text(1, 1, 79), line.substr(0, 79));
  EXPECT_EQ(text(2, 1, 7), line.substr(79) + " ");
}

TEST_F(ConsoleTest, ControlCharactersMoveTheCursor) {
  console_putc(con, 8);
  EXPECT_EQ(con.cur_x, 0);  // backspace in column 1 does nothing
  console_print(con, "abc\b\b");
  EXPECT_EQ(con.cur_x, 8);
  EXPECT_EQ(text(1, 1, 3), "abc");  // not erased
  console_print(con, "\a\rX\t");
  EXPECT_EQ(text(1, 1, 3), "X\tc");
  EXPECT_EQ(con.cur_x, 16);
}

TEST_F(ConsoleTest, GotoBelowTheWindowStopsOnItsLastRowLine) {
  console_set_window(con, 1, 11, 80, 40);
  console_goto(con, 5, 35);
  EXPECT_EQ(con.cur_x, 32);
  EXPECT_EQ(con.cur_y, 468);
  console_save_pos(con);
  console_goto(con, 1, 1);
  EXPECT_EQ(con.cur_y, 120);
  console_restore_pos(con);
  EXPECT_EQ(con.cur_y, 468);
}

TEST_F(ConsoleTest, LayoutBlanksThePanelLineAndClearsTheWorkArea) {
  console_print_at(con, 1, 9, "%s", std::string(79, 'p').c_str());
  console_print_at(con, 1, 20, "work");
  console_layout(con);
  EXPECT_EQ(text(9), "p" + std::string(48, ' ') + std::string(30, 'p') + " ");
  EXPECT_EQ(text(20, 1, 4), "    ");
  EXPECT_EQ(con.win_top, 120);
  EXPECT_EQ(con.cur_y, 120);
  EXPECT_TRUE(con.scrolling);
}

TEST_F(ConsoleTest, CursorBarIsDrawnAndItsPixelsComeBack) {
  console_goto(con, 3, 2);
  int x = 16, y = 12;
  EXPECT_EQ(get_pixel(con, x, y + 10), kFg);
  EXPECT_EQ(get_pixel(con, x + 6, y + 11), kFg);
  EXPECT_EQ(get_pixel(con, x + 7, y + 11), kBg);
  EXPECT_EQ(get_pixel(con, x, y + 12), kBg);
  console_cursor_shape(con, 5);
  EXPECT_EQ(get_pixel(con, x + 6, y + 14), kFg);
  console_cursor(con, false);
  for (int dy = 10; dy < 15; ++dy) EXPECT_EQ(get_pixel(con, x, y + dy), kBg);
  console_cursor(con, true);
  console_cursor_shape(con, 6);
  EXPECT_EQ(get_pixel(con, x, y + 12), kBg);
  // Drawing over the cursor is kept when the cursor moves away.
  fill_rect(con, x, y, x + 8, y + 12, 0x0000FF);
  console_goto(con, 10, 10);
  EXPECT_EQ(get_pixel(con, x + 3, y + 11), 0x0000FFu);
}

TEST_F(ConsoleTest, BoxesAndLinesUseTheBoxDrawingCodes) {
  draw_box(con, 1, 1, 4, 3);
  draw_tee_line(con, 1, 5, 4, 5);
  draw_corner_line(con, 1, 6, 4, 6);
  draw_vertical_line(con, 6, 1, 6, 4);
  EXPECT_EQ(text(1, 1, 6), "\xC9\xCD\xCD\xBB \xD1");
  EXPECT_EQ(text(2, 1, 6), "\xBA  \xBA \xB3");
  EXPECT_EQ(text(3, 1, 6), "\xC8\xCD\xCD\xBC \xB3");
  EXPECT_EQ(text(4, 6, 6), "\xCF");
  EXPECT_EQ(text(5, 1, 4), "\xC7\xC4\xC4\xB4");
  EXPECT_EQ(text(6, 1, 4), "\xC0\xC4\xC4\xB6");
}

TEST_F(ConsoleTest, ColourPairsStylesAndChoice) {
  apply_style(con, 1);
  EXPECT_EQ(con.fg, 0x00007Fu);
  EXPECT_EQ(con.bg, 0x7F7F7Fu);
  colour_pair4(con, 0);
  EXPECT_EQ(con.fg, 0x7F7F7Fu);
  EXPECT_EQ(con.bg, 0x7F0000u);
  colour_pair3(con, 1);
  EXPECT_EQ(con.fg, 0x7F007Fu);
  colour_pair2(con, 1);
  EXPECT_EQ(con.fg, 0x000000u);
  colour_choice(con);
  EXPECT_EQ(con.fg, 0x00007Fu);
  EXPECT_EQ(con.bg, 0x80FF80u);
  apply_style(con, 7);  // no such style: nothing changes
  EXPECT_EQ(con.bg, 0x80FF80u);
  EXPECT_STREQ(kStyles[3].name, "3 mono-chrome   ");
}

TEST_F(ConsoleTest, PrintsAreCutAtTheirBufferSizes) {
  // Wrapping off: everything past column 79 lands there, so column 79 shows
  // the last character that fitted in the buffer.
  std::string long_text(6000, '.');
  long_text[kPrintBufferSize - 2] = 'Y';
  long_text[kPrintBufferSize - 1] = 'Z';
  EXPECT_EQ(console_print(con, "%s", long_text.c_str()), kPrintBufferSize - 1);
  EXPECT_EQ(text(1, 79, 79), "Y");

  std::string short_text(600, '.');
  short_text[kPrintAtBufferSize - 2] = 'y';
  short_text[kPrintAtBufferSize - 1] = 'z';
  EXPECT_EQ(console_print_at(con, 1, 2, "%s", short_text.c_str()), kPrintAtBufferSize - 1);
  EXPECT_EQ(text(2, 79, 79), "y");
  console_goto(con, 1, 3);
  EXPECT_EQ(console_fprint(con, stdout, "%s", short_text.c_str()), kPrintAtBufferSize - 1);
  EXPECT_EQ(text(3, 79, 79), "y");

  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(console_fprint(con, file, "%s", short_text.c_str()), 600);
  EXPECT_EQ(std::ftell(file), 600);
  std::fclose(file);
}

TEST_F(ConsoleTest, PixelButtonsDrawFramesAndLabelsInTheirStateColours) {
  Button buttons[2];
  button_init(buttons, 0, 1, 100, 100, " Exit ", 6, 1, 0);
  EXPECT_EQ(button_op(con, buttons, 1, 2), 0);
  EXPECT_EQ(get_pixel(con, 98, 100), 0x7F7F7Fu);   // outer top-left
  EXPECT_EQ(get_pixel(con, 150, 115), 0x000000u);  // outer bottom-right
  EXPECT_EQ(get_pixel(con, 99, 101), 0x7F7F7Fu);   // inner top-left
  EXPECT_EQ(get_pixel(con, 120, 114), 0x000000u);  // inner bottom
  button_op(con, buttons, 1, 1);
  EXPECT_EQ(get_pixel(con, 98, 100), 0x000000u);
  EXPECT_EQ(get_pixel(con, 150, 115), 0x808080u);

  EXPECT_EQ(button_op(con, buttons, 1, 4), 1);
  EXPECT_EQ(text(9, 14, 19), " Exit ");  // drawn at y 101: the nearest cells
  EXPECT_EQ(console_cell(con, 15, 9).fg, 0xFFFFFFu);
  EXPECT_EQ(console_cell(con, 15, 9).bg, 0x007F00u);
  EXPECT_EQ(con.fg, kFg);  // the console's colours are left alone
  EXPECT_EQ(button_op(con, buttons, 1, 3), 0);
  EXPECT_EQ(console_cell(con, 15, 9).fg, 0x000000u);
  EXPECT_EQ(button_op(con, buttons, 1, 3), 0);
  EXPECT_EQ(button_op(con, buttons, 1, 7), 2);
  button_op(con, buttons, 1, 5);
  EXPECT_EQ(console_cell(con, 15, 9).fg, 0x808080u);
  EXPECT_EQ(button_op(con, buttons, 1, 6), 0);

  button_op(con, buttons, 1, 0);
  EXPECT_EQ(get_pixel(con, 98, 100), 0x606060u);
  EXPECT_EQ(get_pixel(con, 151, 115), 0x606060u);
  EXPECT_EQ(get_pixel(con, 152, 115), kBg);
  EXPECT_EQ(text(9, 14, 19), "      ");
}

TEST_F(ConsoleTest, CellButtonsPrintTheLabelAndAShadow) {
  Button buttons[1];
  button_init(buttons, 1, 0, 3, 2, "OK", 2, 0, 0);
  button_op(con, buttons, 0, 2);
  EXPECT_EQ(text(2, 6, 6), "\xDC");
  EXPECT_EQ(text(3, 4, 6), "\xDF\xDF\xDF");
  EXPECT_EQ(console_cell(con, 6, 2).fg, kFg);
  button_op(con, buttons, 0, 4);
  EXPECT_EQ(text(2, 3, 4), "OK");
  button_op(con, buttons, 0, 1);
  EXPECT_EQ(text(2, 6, 6), " ");
  EXPECT_EQ(text(3, 4, 6), "   ");
}

// Keys and mouse -------------------------------------------------------------------

TEST_F(ConsoleTest, KeyEventsTranslateByTheKeyTable) {
  struct Case {
    const char* name;
    InputEvent event;
    int polled;  // what key_poll reports (0: no code)
    int waited;  // what key_wait answers
  };
  const Case cases[] = {
      {"Alt-T", key_event('T', 't', kModLeftAlt | kModShift), 628, 628},
      {"Alt-a", key_event('a', 'a', kModLeftAlt), 609, 609},
      {"Shift-a", key_event('a', 'a', kModShift), 'A', 'A'},
      {"Caps a", key_event('a', 'a', kModCaps), 'A', 'A'},
      {"Ctrl-C", key_event(3, 'c', kModCtrl), 3, 3},
      {"keypad 8", key_event(0, key::kKeypad0 + 8), 264, key::kUp},
      {"keypad 0", key_event(0, key::kKeypad0), 256, key::kInsert},
      {"keypad period", key_event(0, key::kKeypadPeriod), 266, key::kDelete},
      {"keypad 8 Num Lock", key_event('8', key::kKeypad0 + 8, kModNumLock), '8', '8'},
      {"Return", key_event(13, 13), 13, 10},
      {"keypad Enter", key_event(13, key::kKeypadEnter), 13, 10},
      {"ae", key_event(230, 0), 230, 145},
      {"capital O slash", key_event(216, 0), 216, 153},
      {"F1", key_event(0, key::kF1), 282, 282},
      {"Page Down", key_event(0, key::kPageDown), 281, 281},
      {"Escape", key_event(27, 27), 27, 27},
      {"left Shift", key_event(0, 304, kModShift), 0, 0},
      {"F15", key_event(0, key::kF15), 0, 0},
      {"euro sign", key_event(0x20AC, 0), 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(key_wait_code(key_event_code(c.event)), c.waited);
    frontend.push(c.event);
    EXPECT_EQ(key_poll(con), c.polled);
    if (c.polled == 0) continue;
    EXPECT_EQ(key_poll(con), 1);  // a pushed key is reported, not taken
    EXPECT_EQ(wait_key(), c.waited);
    frontend.push(c.event);
    EXPECT_EQ(wait_key(), c.waited);
  }
}

TEST_F(ConsoleTest, EventsWithoutACodeAreSkippedAndPushedKeysComeFirst) {
  InputEvent other;
  other.kind = InputEvent::Kind::Other;
  frontend.push(other);
  frontend.push(key_event(0, 304));
  frontend.push(key_event('k', 'k'));
  EXPECT_EQ(key_wait(con), 'k');
  key_push(con, 13);
  EXPECT_EQ(key_poll(con), 1);
  EXPECT_EQ(key_wait(con), 13);  // a key the program pushed comes back unchanged
  int64_t before = clock.monotonic_ms();
  EXPECT_EQ(key_poll(con), 0);
  EXPECT_EQ(clock.monotonic_ms() - before, kEventPauseMs);
}

TEST_F(ConsoleTest, ZonesAnswerTheirKeysForLeftAndRightClicks) {
  EXPECT_EQ(zone_set(con, 24, 0, 0, 10, 10, 'x', true), -1);
  EXPECT_EQ(zone_set(con, -1, 0, 0, 10, 10, 'x', true), -1);
  zone_set(con, 0, 10, 10, 20, 5, 105, true);
  zone_set(con, 1, 10, 10, 100, 100, 300, true);
  zone_set(con, 2, 200, 200, 10, 10, 'q', false);
  EXPECT_EQ(zone_find(con, 30, 15), 105);  // inclusive, lowest index first
  EXPECT_EQ(zone_find(con, 31, 15), 300);
  EXPECT_EQ(zone_find(con, 110, 110), 300);
  EXPECT_EQ(zone_find(con, 205, 205), 0);  // inactive
  EXPECT_EQ(zone_find(con, 9, 10), 0);

  frontend.push(click(12, 12, 3));
  EXPECT_EQ(key_poll(con), 0);  // right click on key 105: nothing
  frontend.push(click(12, 12, 1));
  EXPECT_EQ(wait_key(), 105);
  frontend.push(click(50, 50, 3));
  EXPECT_EQ(wait_key(), 400);
  frontend.push(click(50, 50, 1));
  EXPECT_EQ(wait_key(), 300);
  zones_clear(con);
  EXPECT_EQ(zone_find(con, 50, 50), 0);
}

// Clicks come in console pixels whatever the window's factor: the front end
// maps them back, so a doubled console looks zones up as they are.
TEST_F(ConsoleTest, ClicksAreInConsolePixelsAlsoWhenDoubled) {
  zone_set(con, 0, 50, 25, 0, 0, 'd', true);
  ASSERT_EQ(console_open(con, 2), 0);
  frontend.push(click(101, 51, 1));
  EXPECT_EQ(key_poll(con), 0);  // (101, 51) is no zone
  frontend.push(click(50, 25, 1));
  EXPECT_EQ(wait_key(), 'd');
}

// Presentation -----------------------------------------------------------------------

TEST_F(ConsoleTest, FramesArePresentedWhenDueAndChanged) {
  console_refresh(con);
  EXPECT_EQ(frontend.presents, 1);
  clock.advance_ms(100);
  console_refresh(con);
  EXPECT_EQ(frontend.presents, 1);  // nothing changed
  console_putc(con, 'a');
  console_refresh(con);
  EXPECT_EQ(frontend.presents, 2);
  clock.advance_ms(5);
  console_putc(con, 'b');
  console_refresh(con);
  EXPECT_EQ(frontend.presents, 2);  // not due yet
  EXPECT_EQ(pause_ms(con, 15), 15);
  EXPECT_EQ(frontend.presents, 3);
  EXPECT_EQ(pause_ms(con, -5), 0);
  EXPECT_EQ(clock.monotonic_ms(), 120);
  console_putc(con, 'c');
  EXPECT_EQ(pause_ms(con, 100), 100);  // presents once when due, then nothing new
  EXPECT_EQ(frontend.presents, 4);
  EXPECT_EQ(clock.monotonic_ms(), 220);
}

TEST_F(ConsoleTest, WaitingForAKeyKeepsPresenting) {
  con.refresh_interval = 20;
  console_refresh(con);
  zone_set(con, 0, 0, 0, 640, 480, 'm', true);
  // Events that give no code make key_wait pause and present in between.
  for (int i = 0; i < 30; ++i) frontend.push(click(5, 5, 3));
  frontend.push(key_event('z', 'z'));
  console_putc(con, 'x');
  EXPECT_EQ(key_wait(con), 'z');
  EXPECT_EQ(frontend.presents, 2);
  EXPECT_EQ(clock.monotonic_ms(), 30 * kEventPauseMs);
}

// Waiting for input ------------------------------------------------------------------

// A front end with a descriptor to wait on, as a window system's connection
// is: a pipe the test writes to stands for input from the window system.
class WaitableFrontend final : public Frontend {
 public:
  WaitableFrontend() { EXPECT_EQ(::pipe(pipe_), 0); }
  ~WaitableFrontend() override {
    ::close(pipe_[0]);
    ::close(pipe_[1]);
  }
  bool open(int, int, int, bool, std::string&, std::string&) override { return true; }
  void set_caption(const std::string&) override {}
  bool poll_event(InputEvent&) override { return false; }
  void present(const PixelView&) override { ++presents; }
  bool headless() const override { return true; }
  int wait_handle() const override { return pipe_[0]; }
  int event_due_ms(int ms) override { return std::min(ms, due_ms); }
  void input_ready() override { ++ready; }
  void type() { EXPECT_EQ(::write(pipe_[1], "k", 1), 1); }

  int due_ms = 1000000;  // events queued: 0; a key repeat: its time
  int presents = 0;
  int ready = 0;

 private:
  int pipe_[2] = {-1, -1};
};

// On the real clock, input on a given descriptor (the link's) or on the
// window ends a long wait at once; only the window's is handed to the front
// end to fetch. The bound is far from the wait and any wake-up delay.
TEST(ConsoleWait, InputEndsALongWaitOnTheRealClock) {
  constexpr int kWaitMs = 20000;
  constexpr auto kFarBelowTheWait = std::chrono::milliseconds(kWaitMs / 4);
  SystemClock clock;
  WaitableFrontend frontend;
  Console con;
  con.frontend = &frontend;
  con.clock = &clock;
  console_reset(con);
  console_refresh(con);  // nothing left to present
  int link[2];
  ASSERT_EQ(::pipe(link), 0);
  auto wait_for = [&](const std::function<void()>& input) {
    std::thread source([&input] {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      input();
    });
    const auto start = std::chrono::steady_clock::now();
    console_wait_input(con, &link[0], 1, kWaitMs);
    const auto spent = std::chrono::steady_clock::now() - start;
    source.join();
    return spent;
  };
  EXPECT_LT(wait_for([&] { EXPECT_EQ(::write(link[1], "b", 1), 1); }), kFarBelowTheWait);
  EXPECT_EQ(frontend.ready, 0);
  char byte = 0;
  ASSERT_EQ(::read(link[0], &byte, 1), 1);
  EXPECT_LT(wait_for([&] { frontend.type(); }), kFarBelowTheWait);
  EXPECT_EQ(frontend.ready, 1);
  ::close(link[0]);
  ::close(link[1]);
}

// On a virtual clock the wait advances to the first thing that falls due.
TEST(ConsoleWait, EndsWhenSomethingFallsDue) {
  constexpr int kWaitMs = 250;
  struct Case {
    const char* what;
    bool dirty;
    int frontend_due_ms;
    int script_wait_left_ms;  // 0: no script wait
    int advanced_ms;
    int presents;
  } cases[] = {
      {"nothing due", false, 1000000, 0, kWaitMs, 0},
      {"the changed frame's presentation", true, 1000000, 0, kRefreshIntervalMs, 1},
      {"a key repeat", false, 30, 0, 30, 0},
      {"queued events", true, 0, 0, 0, 0},
      {"a script's wait", false, 1000000, 40, 40, 0},
  };
  for (const Case& c : cases) {
    VirtualClock clock;
    WaitableFrontend frontend;
    Console con;
    con.frontend = &frontend;
    con.clock = &clock;
    console_reset(con);
    con.last_present_ms = 0;
    con.dirty = c.dirty;
    frontend.due_ms = c.frontend_due_ms;
    con.script_waiting = c.script_wait_left_ms > 0;
    con.script_wait_end_ms = c.script_wait_left_ms;
    console_wait_input(con, nullptr, 0, kWaitMs);
    EXPECT_EQ(clock.monotonic_ms(), c.advanced_ms) << c.what;
    EXPECT_EQ(frontend.presents, c.presents) << c.what;
  }
}

// A front end that cannot be waited on is polled: the wait is a short pause.
TEST_F(ConsoleTest, WithoutAWaitHandleTheWaitIsAnEventPause) {
  console_refresh(con);
  console_wait_input(con, nullptr, 0, 250);
  EXPECT_EQ(clock.monotonic_ms(), kEventPauseMs);
}

TEST(ConsoleSize, GridFollowsTheConsoleSize) {
  Console con;
  console_reset(con, 800, 600);
  EXPECT_EQ(con.cols, 100);
  EXPECT_EQ(con.rows, 50);
  EXPECT_EQ(con.pixels.size(), 800u * 600u);
  EXPECT_EQ(con.win_right, 99 * 8);
  EXPECT_EQ(console_row_text(con, 50).size(), 100u);
  EXPECT_EQ(console_row_text(con, 51), "");
  EXPECT_EQ(console_cell(con, 101, 1).code, ' ');
}

TEST_F(ConsoleTest, SavedAreasComeBackWithTheirText) {
  console_print(con, "hello");
  std::vector<uint32_t> saved;
  save_area(con, 0, 0, 48, 12, saved);
  console_clear(con);
  EXPECT_EQ(text(1, 1, 5), "     ");
  restore_area(con, 0, 0, 48, 12, saved);
  EXPECT_EQ(text(1, 1, 5), "hello");
  EXPECT_EQ(get_pixel(con, 40, 10), kBg);  // the cursor that stood there is not saved
  EXPECT_EQ(get_pixel(con, 0, 10), kFg);   // it stands at the clear's position
}

TEST_F(ConsoleTest, LinesIncludeBothEnds) {
  draw_line(con, 10, 10, 20, 14, 0xABCDEF);
  EXPECT_EQ(get_pixel(con, 10, 10), 0xABCDEFu);
  EXPECT_EQ(get_pixel(con, 20, 14), 0xABCDEFu);
  EXPECT_EQ(get_pixel(con, 15, 12), 0xABCDEFu);
  draw_line(con, 30, 40, 30, 30, 0x111111);
  for (int y = 30; y <= 40; ++y) EXPECT_EQ(get_pixel(con, 30, y), 0x111111u);
}

}  // namespace
}  // namespace vorn
