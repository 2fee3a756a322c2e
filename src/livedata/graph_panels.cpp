// The graph view's drawing (see graph_view_parts.h): panel layout and
// scales, frames with grid, nice-number labels and titles, the plotting of
// the newest value, of a stretch of history, the scrolled window, the list
// of the other variables, and the automatic scaling.
//
// Kept true: everything is drawn into the console's pixel buffer inside the
// panel's own area or its label margins; a plotted stretch costs at most one
// line per pixel column, however many history entries fall into it.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/angle_text.h"
#include "console/font.h"
#include "livedata/graph_history.h"
#include "livedata/graph_view_parts.h"
#include "livedata/live_data.h"
#include "session/unit_session.h"

namespace vorn {
namespace gview {
namespace {

constexpr uint32_t kFrameColour = 0x808080;
constexpr int kGridDot = 3;          // a grid line is a dot every third pixel
constexpr int kValueLabelRoom = 40;  // pixels left of a panel for its value labels
constexpr int kLabelGap = 3;
constexpr int kTitleAbove = 13;
constexpr int kTimeLabelRoom = 15;
constexpr int kMaxLabels = 64;
constexpr int kTitleChars = 21;
constexpr int kOverlayChars = 17;
constexpr double kDegreesPerRadian = 57.29578;
constexpr double kMilsPerRadian = 1018.5916;
constexpr int kAngleRad = 0, kAngleMils = 3;
// The list of the free place: from its lower left corner, lines 11 pixels
// apart, values 208 right. A glyph's top row is blank, so lines 11 apart
// lose nothing when they are drawn from the lowest up (each line's
// descenders painted after the blank top row of the line below); closer
// lines would cut the tops of the letters. The list keeps below the time
// labels of the panel above the place; lines past the console's bottom are
// left out.
constexpr int kListLeft = 24, kListAbove = 73;
constexpr int kListStep = kGlyphRows - 1;
constexpr int kListTypeRight = 200, kListValueRight = 208;
constexpr char kTypeMarkers[] = "CSLFBW?D6";
constexpr int kTypeMarkerCount = sizeof kTypeMarkers - 1;
constexpr double kFixedMin = 0.0002, kFixedMax = 1000.0;
constexpr int kFormatCounterStart = 20;

Console& con_of(GraphView& v) { return v.session.con; }

// Draws text with the given colours; the console's colours are kept.
void text_px(Console& con, int x, int y, const std::string& text, uint32_t fg, uint32_t bg) {
  const uint32_t old_fg = con.fg, old_bg = con.bg;
  con.fg = fg;
  con.bg = bg;
  draw_text_px(con, x, y, text.c_str());
  con.fg = old_fg;
  con.bg = old_bg;
}

uint32_t blend(uint32_t a, uint32_t b, int weight_a, int total) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    const int ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    out |= static_cast<uint32_t>((ca * weight_a + cb * (total - weight_a)) / total) << shift;
  }
  return out;
}

// A display name as a title: its runs of blanks folded to one, so the unit
// tag stays within the width, then cut to it.
std::string title_text(const char* name, int width) {
  std::string s;
  for (const char* c = name; *c; ++c)
    if (*c != ' ' || (!s.empty() && s.back() != ' ')) s += *c;
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s.substr(0, static_cast<size_t>(width));
}

int var_number(const GraphView& v, int var) { return v.desc.vars[var].number; }

double angle_factor(int unit) {
  if (unit == kAngleRad) return 1.0;
  if (unit == kAngleMils) return kMilsPerRadian;
  return kDegreesPerRadian;
}

double shown_factor(const GraphView& v, int var) {
  const uint8_t scale = v.live.catalogue.at(var_number(v, var)).scale;
  return scale & (kScaleAngle | kScaleRate) ? angle_factor(v.session.options->angle_unit) : 1.0;
}

void draw_grid(GraphView& v, const PanelBox& b) {
  Console& con = con_of(v);
  const uint32_t grid = blend(v.run.fg, v.run.bg, 1, 4);
  for (int x = b.x + kGridPixels; x < b.right(); x += kGridPixels)
    for (int y = b.top() + kGridDot; y < b.bottom; y += kGridDot) put_pixel(con, x, y, grid);
  for (int y = b.bottom - kGridPixels; y > b.top(); y -= kGridPixels)
    for (int x = b.x + kGridDot; x < b.right(); x += kGridDot) put_pixel(con, x, y, grid);
  draw_line(con, b.x, b.top(), b.right(), b.top(), kFrameColour);
  draw_line(con, b.x, b.bottom, b.right(), b.bottom, kFrameColour);
  draw_line(con, b.x, b.top(), b.x, b.bottom, kFrameColour);
  draw_line(con, b.right(), b.top(), b.right(), b.bottom, kFrameColour);
}

void draw_value_labels(GraphView& v, const Panel& p, std::string& factor) {
  Console& con = con_of(v);
  const PanelBox& b = p.box;
  const AxisSteps a = axis_steps(p.y_min, p.y_max, b.height);
  if (!a.ok) {
    console_print(con, "\nBad scalepara");
    return;
  }
  const double first = std::ceil(p.y_min / a.step - 1e-9);
  for (int k = 0; k < kMaxLabels; ++k) {
    const double value = (first + k) * a.step;
    if (value > p.y_max + a.step * 1e-9) break;
    bool out = false;
    const int y = value_to_y(b, value, p.y_min, p.y_max, out);
    char text[24];
    std::snprintf(text, sizeof text, "% 3d", static_cast<int>(std::lround(value / a.unit)));
    const int x = b.x - kLabelGap - kCellWidth * static_cast<int>(std::strlen(text));
    text_px(con, x, y - kCellHeight / 2, text, con.fg, con.bg);
  }
  char f[24];
  std::snprintf(f, sizeof f, "*%g ", a.unit);
  factor = f;
}

// The time labels under the panel, and its unit at their right end (labels
// that would meet it are left out).
void draw_time_labels(GraphView& v, const Panel& p) {
  Console& con = con_of(v);
  const PanelBox& b = p.box;
  const AxisSteps a = axis_steps(0, p.span, b.width);
  if (!a.ok) return;
  char unit[32];
  std::snprintf(unit, sizeof unit, "*%g sec", a.unit);
  const int unit_x = b.right() - kCellWidth * static_cast<int>(std::strlen(unit));
  text_px(con, unit_x, b.bottom + kLabelGap, unit, con.fg, con.bg);
  for (int k = 0; k < kMaxLabels; ++k) {
    const double t = k * a.step;
    if (t > p.span + a.step * 1e-9) break;
    char text[24];
    std::snprintf(text, sizeof text, "%d", static_cast<int>(std::lround(t / a.unit)));
    const int len = static_cast<int>(std::strlen(text));
    const int x = time_to_x(b, t, 0, p.span) - len * kCellWidth / 2;
    if (x + len * kCellWidth + kCellWidth > unit_x) break;
    text_px(con, x, b.bottom + kLabelGap, text, con.fg, con.bg);
  }
}

// The title right-aligned at the panel's right edge, the overlays' names
// to its left in their colours.
void draw_title(GraphView& v, int i, const std::string& factor) {
  Console& con = con_of(v);
  const Panel& p = v.panel[i];
  const int y = p.box.top() - kTitleAbove;
  int right = p.box.right();
  auto put = [&](const std::string& text, uint32_t colour) {
    if (text.empty()) return;
    right -= kCellWidth * static_cast<int>(text.size());
    text_px(con, std::max(right, p.box.x), y, text, colour, con.bg);
    right -= kCellWidth;
  };
  put(title_text(v.live.catalogue.display_name(var_number(v, p.var)), kTitleChars), kTitleColour);
  for (int k = 0; i == 0 && k < 2; ++k)
    if (v.overlay[k] > 0)
      put(title_text(v.live.catalogue.display_name(var_number(v, v.overlay[k])), kOverlayChars),
          kOverlayColours[k]);
  // The value axis's unit power at the left end of the title row.
  if (right >= p.box.x + kCellWidth * static_cast<int>(factor.size()))
    text_px(con, p.box.x, y, factor, con.fg, con.bg);
}

// Column-wise plotting: the points of one pixel column become one vertical
// stroke, joined to the previous column's last point.
class Tracer {
 public:
  Tracer(Console& con, uint32_t colour) : con_(con), colour_(colour) {}
  void add(int x, int y) {
    if (open_ && x == x_) {
      lo_ = std::min(lo_, y);
      hi_ = std::max(hi_, y);
      last_ = y;
      return;
    }
    flush();
    open_ = true;
    x_ = x;
    first_ = last_ = lo_ = hi_ = y;
  }
  void flush() {
    if (!open_) return;
    if (has_prev_)
      draw_line(con_, prev_x_, prev_y_, x_, first_, colour_);
    else
      put_pixel(con_, x_, first_, colour_);
    if (lo_ != hi_) draw_line(con_, x_, lo_, x_, hi_, colour_);
    prev_x_ = x_;
    prev_y_ = last_;
    has_prev_ = true;
    open_ = false;
  }
  bool has_prev() const { return has_prev_; }
  int x() const { return prev_x_; }
  int y() const { return prev_y_; }

 private:
  Console& con_;
  uint32_t colour_;
  bool open_ = false, has_prev_ = false;
  int x_ = 0, first_ = 0, last_ = 0, lo_ = 0, hi_ = 0;
  int prev_x_ = 0, prev_y_ = 0;
};

// Plots the newest entries of a variable covering length seconds, the
// newest at time end; answers the last point through the tracer.
void plot_stretch(GraphView& v, Panel& p, int var, double end, double length, Tracer& tracer) {
  const int entries =
      std::min(v.history.count(), static_cast<int>(std::floor(length / v.dt + 0.5)) + 1);
  for (int age = entries - 1; age >= 0; --age) {
    const double t = end - age * v.dt;
    if (t < 0) continue;
    bool out = false;
    const int y = value_to_y(p.box, v.history.value(var, age), p.y_min, p.y_max, out);
    p.out_of_range = p.out_of_range || out;
    tracer.add(time_to_x(p.box, t, 0, p.span), y);
  }
  tracer.flush();
}

void plot_panel_history(GraphView& v, int i, double end, double length) {
  Panel& p = v.panel[i];
  Tracer own(con_of(v), v.run.fg);
  plot_stretch(v, p, p.var, end, length, own);
  p.has_last = own.has_prev();
  p.last_x = own.x();
  p.last_y = own.y();
  for (int k = 0; i == 0 && k < 2; ++k) {
    if (v.overlay[k] <= 0) continue;
    Tracer t(con_of(v), kOverlayColours[k]);
    plot_stretch(v, p, v.overlay[k], end, length, t);
    v.overlay_has[k] = t.has_prev();
    v.overlay_y[k] = t.y();
  }
}

// The list's number and name texts, and each value's column.
int list_x(const GraphView& v) { return v.list_x - kListLeft; }
// The list starts 73 pixels above the corner, or higher when its last line
// would pass the bottom of the console, but never above the free place.
int list_y(const GraphView& v, int line) {
  const int lines = std::max(v.count - v.list_first, 1);
  const int lowest_start = v.session.con.height - kGlyphRows - (lines - 1) * v.list_step;
  return std::max(std::min(v.list_y - kListAbove, lowest_start), v.list_top) + line * v.list_step;
}
bool list_line_fits(const GraphView& v, int line) {
  return list_y(v, line) + kGlyphRows <= v.session.con.height;
}

std::string list_value_text(GraphView& v, int var) {
  const VarEntry& entry = v.live.catalogue.at(var_number(v, var));
  const double value = v.values[var];
  char text[48];
  if (entry.native_type != kNativeReal) {
    std::snprintf(text, sizeof text, " %9ld ", static_cast<long>(value));
    return text;
  }
  if (entry.scale & (kScaleAngle | kScaleRate)) {
    const double radians = value / shown_factor(v, var);
    return angle_field(radians, v.session.options->angle_unit, kAngleFieldNarrow) + " ";
  }
  int& counter = v.format_counters[var];
  const double magnitude = std::fabs(value);
  if (value == 0 || (magnitude >= kFixedMin && magnitude <= kFixedMax))
    counter = kFormatCounterStart;
  else if (counter > 0)
    --counter;
  std::snprintf(text, sizeof text, counter > 0 ? "%10.4f " : "%11.3e", value);
  return text;
}

}  // namespace

void status_at(GraphView& v, int col, int row, const char* text, bool error) {
  Console& con = con_of(v);
  constexpr int kErrorPair = 3;  // style entries 6 and 7: the error colours
  const int pair = error ? kErrorPair : 0;
  text_px(con, kStatusCellWidth * (col - 1), kStatusCellHeight * (row - 1), text,
          con.style[2 * pair], con.style[2 * pair + 1]);
}

void panel_note(GraphView& v, int i, const std::string& text) {
  Console& con = con_of(v);
  const Panel& p = v.panel[i];
  const int left = p.box.x - kValueLabelRoom;
  const int room = (p.box.right() + kCellWidth * 2 - left) / kCellWidth;
  std::string shown = text.substr(0, static_cast<size_t>(room));
  shown.resize(static_cast<size_t>(room), ' ');
  text_px(con, left, p.box.bottom + kTimeLabelRoom, shown, con.fg, con.style[1]);
}

void panel_window(GraphView& v, Panel& p) {
  graph_window(p.range, p.gain, p.offset, p.y_min, p.y_max);
  p.span = graph_span(p.box.width, v.dt, v.timeline);
}

void layout_panels(GraphView& v) {
  std::array<PanelBox, kGraphMax> boxes;
  const int places = graph_layout(v.n, v.session.con.width, v.session.con.height, boxes);
  v.panels = v.n == 0 ? 0 : std::min(places, v.n == 5 ? 5 : places);
  v.list_place = v.n == 5;
  v.list_x = boxes[kGraphMax - 1].x;
  v.list_y = boxes[kGraphMax - 1].bottom;
  v.list_top = boxes[kGraphMax - 2].bottom + kTimeLabelRoom;  // under the panel above
  v.list_first = v.n;
  v.list_step = kListStep;
  SavedScale& saved = v.live.graph.saved;
  for (int i = 0; i < v.panels; ++i) {
    Panel& p = v.panel[i];
    p = Panel{};
    p.box = boxes[i];
    p.var = v.live.graph.list[i];
    const VarEntry& entry = v.live.catalogue.at(var_number(v, p.var));
    const double factor = shown_factor(v, p.var);
    p.range = entry.graph_range * factor;
    if (saved.vars[i] == p.var) {
      p.gain = std::clamp(saved.gains[i], 0, kGainMax);
      p.offset = saved.offsets[i];
    } else {
      p.gain = std::clamp(static_cast<int>(entry.graph_gain), 0, kGainMax);
      p.offset = entry.graph_offset * factor;
      saved.vars[i] = p.var;
      saved.gains[i] = p.gain;
      saved.offsets[i] = p.offset;
    }
    panel_window(v, p);
    draw_frame(v, i);
  }
}

void draw_frame(GraphView& v, int i) {
  Console& con = con_of(v);
  CursorHold hold(con);
  Panel& p = v.panel[i];
  const PanelBox& b = p.box;
  fill_rect(con, b.x - kValueLabelRoom, b.top() - kTitleAbove, b.right() + kCellWidth * 2,
            b.bottom + kTimeLabelRoom, con.style[1]);
  fill_rect(con, b.x, b.top(), b.right() + 1, b.bottom + 1, v.run.bg);
  draw_grid(v, b);
  std::string factor;
  draw_value_labels(v, p, factor);
  draw_time_labels(v, p);
  draw_title(v, i, factor);
  p.has_last = false;
  if (i == 0) v.overlay_has = {false, false};
}

void plot_newest(GraphView& v) {
  Console& con = con_of(v);
  CursorHold hold(con);
  for (int i = 0; i < v.panels; ++i) {
    Panel& p = v.panel[i];
    const int x = time_to_x(p.box, v.tpos, 0, p.span);
    bool out = false;
    const int y = value_to_y(p.box, v.history.value(p.var, 0), p.y_min, p.y_max, out);
    p.out_of_range = p.out_of_range || out;
    const int prev_x = p.has_last ? p.last_x : x;
    if (p.has_last)
      draw_line(con, p.last_x, p.last_y, x, y, v.run.fg);
    else
      put_pixel(con, x, y, v.run.fg);
    p.last_x = x;
    p.last_y = y;
    p.has_last = true;
    for (int k = 0; i == 0 && k < 2; ++k) {
      if (v.overlay[k] <= 0) continue;
      const int oy = value_to_y(p.box, v.history.value(v.overlay[k], 0), p.y_min, p.y_max, out);
      if (v.overlay_has[k])
        draw_line(con, prev_x, v.overlay_y[k], x, oy, kOverlayColours[k]);
      else
        put_pixel(con, x, oy, kOverlayColours[k]);
      v.overlay_y[k] = oy;
      v.overlay_has[k] = true;
    }
  }
}

void redraw_panel_history(GraphView& v, int i, double length) {
  CursorHold hold(con_of(v));
  draw_frame(v, i);
  plot_panel_history(v, i, length, length);
}

void redraw_history(GraphView& v, double length) {
  for (int i = 0; i < v.panels; ++i) redraw_panel_history(v, i, length);
  v.tpos = length;
}

void draw_scrolled(GraphView& v) {
  Console& con = con_of(v);
  CursorHold hold(con);
  for (int i = 0; i < v.panels; ++i) {
    Panel& p = v.panel[i];
    fill_rect(con, p.box.x, p.box.top(), p.box.right() + 1, p.box.bottom + 1, v.run.bg);
    draw_grid(v, p.box);
    plot_panel_history(v, i, p.span, p.span);
  }
}

namespace {

// Lines of the list that fit above the console's bottom.
int list_lines(const GraphView& v) {
  int lines = 0;
  while (v.list_first + lines < v.count && list_line_fits(v, lines)) ++lines;
  return lines;
}

}  // namespace

void draw_list_names(GraphView& v) {
  if (!v.list_place) return;
  Console& con = con_of(v);
  for (int line = list_lines(v) - 1; line >= 0; --line) {
    const int var = v.list_first + line;
    char text[40];
    std::snprintf(text, sizeof text, "%3d: %.21s", var,
                  v.live.catalogue.at(var_number(v, var)).name);
    text_px(con, list_x(v), list_y(v, line), text, con.style[0], con.style[1]);
    const ChannelVar cv = v.desc.vars[var];
    if (cv.type == v.live.catalogue.at(cv.number).native_type) continue;
    const char marker[2] = {cv.type >= 0 && cv.type < kTypeMarkerCount ? kTypeMarkers[cv.type] : '?', 0};
    text_px(con, list_x(v) + kListTypeRight, list_y(v, line), marker, con.style[4], con.style[1]);
  }
}

void draw_list_values(GraphView& v) {
  if (!v.list_place) return;
  Console& con = con_of(v);
  for (int line = list_lines(v) - 1; line >= 0; --line)
    text_px(con, list_x(v) + kListValueRight, list_y(v, line),
            list_value_text(v, v.list_first + line), con.style[0], con.style[1]);
}

void auto_scale(GraphView& v, bool gain, bool offset) {
  if (v.history.count() == 0 || (!gain && !offset)) return;
  for (int i = 0; i < v.panels; ++i) {
    Panel& p = v.panel[i];
    const double position = v.run.mode == kGraphScrolling ? p.span : v.tpos;
    const int entries = std::clamp(static_cast<int>(position / v.dt / 2), 1, v.history.count());
    double lo = v.history.value(p.var, 0), hi = lo;
    for (int age = 1; age < entries; ++age) {
      const double x = v.history.value(p.var, age);
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    p.min = lo;
    p.max = hi;
    if (offset && std::isfinite(lo + hi)) p.offset = (hi + lo) / 2;
    if (gain) p.gain = auto_gain_index(p.range, lo, hi, p.offset);
    panel_window(v, p);
    draw_frame(v, i);
  }
}

}  // namespace gview
}  // namespace vorn
