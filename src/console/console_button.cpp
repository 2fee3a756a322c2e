// Buttons of the console: a label with a two-line frame in pixels, or a label
// in character cells with a shadow, and a state (normal, active, disabled)
// that decides the label's colour.
//
// Kept true here: a label holds at most 16 characters and its length is
// kept within that; drawing a button leaves the console's colours as they were.
#include <algorithm>
#include <cstring>

#include "console/console.h"

namespace vorn {

namespace {

constexpr int kLabelMax = 16;
constexpr uint32_t kEraseColour = 0x606060;
constexpr uint32_t kLabelBackground = 0x007F00;
constexpr uint32_t kStateColours[] = {0x000000, 0xFFFFFF, 0x808080};  // normal, active, disabled
constexpr int kStateCount = sizeof(kStateColours) / sizeof(kStateColours[0]);
constexpr int kShadowRight = 220, kShadowBelow = 223;  // half blocks of code page 437
// Frame geometry below a pixel button's top y: the label stands one pixel down,
// the inner frame ends on row 14, the outer on row 15; an erase covers 16 rows
// and reaches 4 pixels past the label (2 past the outer frame).
constexpr int kInnerBottom = 14, kOuterBottom = 15, kEraseHeight = 16, kEraseRightMargin = 4;

// Frame colours per frame style: top and left edges, bottom and right edges.
struct FrameColours {
  uint32_t top_left, bottom_right;
};
constexpr FrameColours kFrameColours[] = {{0x000000, 0x808080}, {0x7F7F7F, 0x000000}};

// Restores the console's colours when a drawing of a button ends.
class ColourKeeper {
 public:
  explicit ColourKeeper(Console& con) : con_(con), fg_(con.fg), bg_(con.bg) {}
  ~ColourKeeper() { console_colours(con_, fg_, bg_); }

 private:
  Console& con_;
  uint32_t fg_, bg_;
};

// Top-left pixel of a button (a cell button stands at a window column and row).
void origin(const Console& con, const Button& b, int& x, int& y) {
  x = b.mode ? con.win_left + (b.x - 1) * kCellWidth : b.x;
  y = b.mode ? con.win_top + (b.y - 1) * kCellHeight : b.y;
}

void rectangle(Console& con, int x1, int y1, int x2, int y2, const FrameColours& colours) {
  draw_line(con, x1, y1, x2, y1, colours.top_left);
  draw_line(con, x1, y1, x1, y2, colours.top_left);
  draw_line(con, x1, y2, x2, y2, colours.bottom_right);
  draw_line(con, x2, y1, x2, y2, colours.bottom_right);
}

void draw_shadow(Console& con, const Button& b) {
  ColourKeeper keep(con);
  colour_pair1(con, 1);
  bool shown = b.frame_style != 0;
  console_goto(con, b.x + b.length + 1, b.y);
  console_putc(con, shown ? kShadowRight : ' ');
  console_goto(con, b.x + 1, b.y + 1);
  for (int i = 0; i <= b.length; ++i) console_putc(con, shown ? kShadowBelow : ' ');
}

void draw_frame(Console& con, Button& b, uint8_t style) {
  b.frame_style = style;
  if (b.mode) {
    draw_shadow(con, b);
    return;
  }
  const FrameColours& colours = kFrameColours[style];
  int right = b.x + kCellWidth * b.length;
  rectangle(con, b.x - 1, b.y + 1, right + 1, b.y + kInnerBottom, colours);
  rectangle(con, b.x - 2, b.y, right + 2, b.y + kOuterBottom, colours);
}

uint32_t state_colour(uint8_t state) {
  return kStateColours[std::min<int>(state, kStateCount - 1)];
}

void draw_label(Console& con, const Button& b, uint32_t colour) {
  ColourKeeper keep(con);
  console_colours(con, colour, kLabelBackground);
  if (b.mode) {
    console_goto(con, b.x, b.y);
    console_puts_plain(con, b.label);
  } else {
    draw_text_px(con, b.x, b.y + 1, b.label);
  }
}

// The erase covers no text cell whole, so the cells the label went to (the
// nearest ones, as for every glyph off the cell boundaries) are blanked too.
void erase(Console& con, const Button& b) {
  int x, y;
  origin(con, b, x, y);
  fill_rect(con, x - 2, y, x + kCellWidth * b.length + kEraseRightMargin, y + kEraseHeight,
            kEraseColour);
  if (b.mode) return;
  int centre_y = y + 1 + kCellHeight / 2, row = centre_y / kCellHeight;
  if (centre_y < 0 || row >= con.rows) return;
  for (int i = 0; i < b.length; ++i) {
    int centre_x = x + kCellWidth * i + kCellWidth / 2, col = centre_x / kCellWidth;
    if (centre_x >= 0 && col < con.cols)
      con.grid[static_cast<size_t>(row) * con.cols + col] = Cell{' ', con.fg, kEraseColour};
  }
}

}  // namespace

void button_init(Button* list, int mode, int number, int x, int y, const char* label, int length,
                 int frame_style, int state) {
  if (!list || number < 0) return;
  Button& b = list[number];
  b = Button{};
  b.mode = mode;
  b.x = x;
  b.y = y;
  if (label) std::strncpy(b.label, label, kLabelMax);
  b.length = std::clamp(length, 0, kLabelMax);
  b.frame_style = frame_style ? 1 : 0;
  b.state = static_cast<uint8_t>(std::clamp(state, 0, kStateCount - 1));
}

int button_op(Console& con, Button* list, int number, int op) {
  if (!list || number < 0) return -1;
  Button& b = list[number];
  CursorHold hold(con);
  switch (op) {
    case kButtonErase:
      erase(con, b);
      break;
    case kButtonFrame0:
    case kButtonFrame1:
      draw_frame(con, b, op == kButtonFrame1 ? 1 : 0);
      break;
    case kButtonRelease:
      if (b.state != kButtonActive) break;
      b.state = kButtonNormal;
      draw_label(con, b, state_colour(kButtonNormal));
      break;
    case kButtonPress:
      b.state = kButtonActive;
      draw_label(con, b, state_colour(kButtonActive));
      break;
    case kButtonLabel:
      draw_label(con, b, state_colour(b.state));
      break;
    case kButtonSetNormal:
      b.state = kButtonNormal;
      break;
    case kButtonSetDisabled:
      b.state = kButtonDisabled;
      break;
    default:
      break;
  }
  return b.state;
}

}  // namespace vorn
