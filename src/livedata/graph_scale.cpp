// The arithmetic of the graph view (see graph_scale.h).
#include "livedata/graph_scale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vorn {

// Gains in ascending order. graph_window divides the range by the gain, so a higher index gives a
// narrower value window. For example, range 10 at index 6 (gain 1) shows offset ±10, and at index
// 9 (gain 10) it shows offset ±1.
const double kGainTable[kGainCount] = {0.01, 0.02, 0.05, 0.1,  0.2,  0.5,   1,      2,
                                       5,    10,   20,   50,   100,  200,   500,    1000,
                                       5000, 10000, 50000, 100000, 500000, 1000000};
// Factors that graph_span multiplies into width × step. Index kTimelineStart (2) gives factor 1,
// and each step up or down moves along a 1-2-5 series.
const double kTimelineTable[kTimelineCount] = {0.2,  0.5,  1,     2,     5,     10,
                                               20,   50,   100,   200,   500,   1000,
                                               2000, 5000, 10000, 20000, 50000, 100000};

namespace {

// Panel sizes: the console less the rows above the graphs (buttons, status
// and the compact panel) and below them (the time labels).
constexpr int kTopAndBottom = 145;
constexpr int kBottomMargin = 35;     // below the lowest panel: its time labels
constexpr int kHeightMargin = 45;     // above each panel: its title
constexpr int kWidthMargin = 50;      // left of each panel: its value labels
constexpr int kLeftEdge = 40;         // x of the left column's panels
constexpr double kStepDivisor = 1000.1;  // ms per second, a hair more: never exactly 1 telegram
constexpr double kPolledStep = 0.25;     // the cycle of polling mode
// A window narrower than this is widened before it is labelled.
constexpr double kNarrowest = 1e-300;
// A narrow window near zero is widened by ±1e-100. One whose ends reach 1 or more in size is
// widened by 1e-4 of each end's size.
constexpr double kWidenTiny = 1e-100;
constexpr double kWidenRelative = 1e-4;  // 0.01 % of values of 1 or more
constexpr int kAutoGainFlat = 3;         // the gain when nothing moved

// ((v - margin) / 15 rounded down to an even number) x 15, at least one grid pair.
int even_grid(int v, int margin) {
  // Example: v 800 with margin 50 gives 750 / 15 = 50 cells, so 750 px. v 100 with margin 45 gives
  // 3 cells, cut to 2, so 30 px.
  int cells = (v - margin) / kGridPixels;
  // An odd count drops one cell. If v is below the margin, C++ truncation leaves the count at zero
  // or negative, and the max below lifts it to 2 cells, so the result is at least 30 px.
  cells -= cells % 2;
  return std::max(cells, 2) * kGridPixels;
}

void place(std::array<PanelBox, kGraphMax>& boxes, int i, int x, int bottom, int width, int height) {
  // Overwrites box i completely.
  boxes[i] = PanelBox{x, bottom, width, height};
}

}  // namespace

int graph_layout(int n, int width, int height, std::array<PanelBox, kGraphMax>& boxes) {
  // `a` is the height shared among the stacked rows. Each panel's bottom edge lies a multiple of a
  // / rows above `bottom`. Example: height 600 and n = 2 give a = 455 and bottom 565. Panel 0 has
  // its bottom at 338, panel 1 at 565, and each is 180 px high.
  const int a = height - kTopAndBottom;
  const int bottom = height - kBottomMargin;
  const int right_x = width / 2 + kLeftEdge;
  // Places left unfilled stay all zero.
  boxes.fill(PanelBox{});
  if (n <= 1) {
    place(boxes, 0, kLeftEdge, bottom, even_grid(width, kWidthMargin), even_grid(a, kHeightMargin));
    return 1;
  }
  if (n == 2) {
    const int h = even_grid(a / 2, kHeightMargin), w = even_grid(width, kWidthMargin);
    place(boxes, 0, kLeftEdge, bottom - a / 2, w, h);
    place(boxes, 1, kLeftEdge, bottom, w, h);
    return 2;
  }
  if (n == 3) {
    const int h = even_grid(a / 3, kHeightMargin), w = even_grid(width, kWidthMargin);
    // i = 0 is the top row (bottom − 2a/3) and i = 2 the lowest (bottom).
    for (int i = 0; i < 3; ++i) place(boxes, i, kLeftEdge, bottom - (2 - i) * a / 3, w, h);
    return 3;
  }
  // Four or more graphs use two columns of half the width. The right column starts at width / 2 +
  // 40.
  const int w = even_grid(width / 2, kWidthMargin);
  if (n == 4) {
    const int h = even_grid(a / 2, kHeightMargin);
    for (int i = 0; i < 4; ++i)
      place(boxes, i, i < 2 ? kLeftEdge : right_x, bottom - (1 - i % 2) * a / 2, w, h);
    return 4;
  }
  const int h = even_grid(a / 3, kHeightMargin);
  // Five or more graphs fill all six places. Places 0..2 fill the left column from top to bottom,
  // and 3..5 the right.
  for (int i = 0; i < kGraphMax; ++i)
    place(boxes, i, i < 3 ? kLeftEdge : right_x, bottom - (2 - i % 3) * a / 3, w, h);
  return kGraphMax;
}

double graph_time_step(int interval_ms, int tick_factor) {
  // The product is formed in long, not int.
  const long ms = static_cast<long>(interval_ms) * tick_factor;
  if (ms <= 0) return kPolledStep;
  // Example: an interval of 100 ms with factor 1 gives 100 / 1000.1 ≈ 0.09999 s.
  return static_cast<double>(ms) / kStepDivisor;
}

double graph_span(int width, double step, int timeline) {
  // The timeline index is clamped into the table. Example: width 750, step 0.1 and timeline 2
  // (factor 1) give 75 s.
  return width * step * kTimelineTable[std::clamp(timeline, 0, kTimelineMax)];
}

void graph_window(double range, int gain, double offset, double& y_min, double& y_max) {
  // Example: range 100, gain index 8 (factor 5) and offset 10 give half = 20, so the window is
  // −10..30.
  const double half = range / kGainTable[std::clamp(gain, 0, kGainMax)];
  y_min = offset - half;
  y_max = offset + half;
}

AxisSteps axis_steps(double low, double high, int size) {
  AxisSteps a;
  // Non-finite ends, or fewer than 30 px, return ok = false.
  if (!std::isfinite(low) || !std::isfinite(high) || size < kLabelPixels) return a;
  if (high < low) std::swap(low, high);
  // Example: low = high = 5 becomes 4.9995..5.0005.
  if (high - low < kNarrowest) {
    if (std::fabs(low) >= 1 || std::fabs(high) >= 1) {
      low -= std::fabs(low) * kWidenRelative;
      high += std::fabs(high) * kWidenRelative;
    } else {
      low -= kWidenTiny;
      high += kWidenTiny;
    }
  }
  const double width = high - low;
  // Ends of opposite sign near the double limit can make the width infinite; such a window is
  // refused here.
  if (!(width > 0) || !std::isfinite(width)) return a;
  // d is the label distance for one label per grid cell. The integer division counts whole 15 px
  // cells.
  const double d = width / (size / kGridPixels);
  // r and f split log10(d) into its decade and its fraction. q becomes the smallest of 1, 2, 5 or
  // 10 (times 10^r) that is not below d. Example: width 7 over 300 px gives d = 0.35 and f ≈
  // 0.544, so q = 5 and the step is 0.5.
  const double lg = std::log10(d);
  int r = static_cast<int>(std::floor(lg));
  const double f = lg - r;
  int q = 1;
  if (f > std::log10(5.0)) {
    ++r;
  } else if (f > std::log10(2.0)) {
    q = 5;
  } else if (f > 0) {
    q = 2;
  }
  // Widened until the labels stand at least kLabelPixels apart.
  for (int tries = 0; tries < 8 && q * std::pow(10.0, r) * size / width < kLabelPixels; ++tries) {
    if (q == 1) q = 2;
    else if (q == 2) q = 5;
    else q = 1, ++r;
  }
  a.unit = std::pow(10.0, r);
  a.step = q * a.unit;
  a.low = low;
  a.high = high;
  // pow can overflow or underflow for extreme windows. ok is then false.
  a.ok = std::isfinite(a.step) && a.step > 0 && a.unit > 0;
  return a;
}

int time_to_x(const PanelBox& box, double t, double t_min, double t_max) {
  const double span = t_max - t_min;
  // An empty or reversed window, a NaN window, or a non-finite t answers the left edge.
  if (!(span > 0) || !std::isfinite(t)) return box.x;
  // The +0.5 rounds to nearest within the box. Example: x 40, width 750, window 0..75 and t = 30
  // give 340.
  const double x = box.x + (t - t_min) * box.width / span + 0.5;
  // Clamping in double before the cast keeps far-off times from overflowing the conversion to int.
  return static_cast<int>(std::clamp(x, static_cast<double>(box.x), static_cast<double>(box.right())));
}

int value_to_y(const PanelBox& box, double v, double y_min, double y_max, bool& out_of_range) {
  out_of_range = true;
  // The negated comparisons also catch a NaN value and a NaN or empty window.
  if (!(v >= y_min) || !(y_max > y_min)) return box.bottom - 1;
  if (v > y_max) return box.top() + 1;
  out_of_range = false;
  // Example: bottom 565, height 180, window −10..30 and v = 10 give 20 × 180 / 40 = 90, so row
  // 475.
  const int y = box.bottom - static_cast<int>((v - y_min) * box.height / (y_max - y_min) + 0.5);
  return std::clamp(y, box.top(), box.bottom);
}

int auto_gain_index(double range, double min, double max, double offset) {
  if (!std::isfinite(min) || !std::isfinite(max) || !std::isfinite(offset) || !std::isfinite(range))
    return 0;
  // The larger of the two deviations of the data from the offset.
  const double distance = std::max(std::fabs(max - offset), std::fabs(min - offset));
  if (distance == 0) return kAutoGainFlat;
  // The returned index is the highest one whose window (offset ± range / gain) still exceeds that
  // deviation. Example: range 100, min −3, max 7 and offset 2 give distance 5 and limit 20. The
  // result is index 9 (gain 10), a window of −8..12.
  const double limit = std::fabs(range) / distance;
  for (int i = kAutoGainMax; i >= 0; --i)
    if (kGainTable[i] < limit) return i;
  // Reached when even gain 0.01 is not below the limit, for example when the range is 0.
  return 0;
}

namespace {

// A value outside 0..count−1, including any value when count ≤ 0, becomes 0.
int in_range(int v, int count) { return v >= 0 && v < count ? v : 0; }

}  // namespace

int parse_graph_list(const std::string& text, int count, std::array<int, kGraphMax>& out) {
  std::string s = text;
  // The 'o' that choose_graphs uses to ask for an overlay is blanked, so sscanf starts at the
  // first number.
  if (!s.empty() && s[0] == 'o') s[0] = ' ';
  int v[kGraphMax] = {};
  // sscanf stops at the first part that does not fit and answers the count matched, or EOF
  // (negative) for a blank text; std::max turns that into 0. Example: "o1,3" reads 2 numbers, and
  // out becomes {1,3,0,0,0,0}.
  const int n = std::sscanf(s.c_str(), "%d,%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  const int read = std::max(n, 0);
  out.fill(0);
  for (int i = 0; i < read; ++i) out[i] = in_range(v[i], count);
  return read;
}

void parse_overlay(const std::string& text, int count, std::array<int, 2>& out) {
  int v[2] = {};
  const int n = std::sscanf(text.c_str(), "%d,%d", &v[0], &v[1]);
  out = {0, 0};
  // Example: "2" gives {2,0}. An empty text gives {0,0}.
  for (int i = 0; i < std::max(n, 0); ++i) out[i] = in_range(v[i], count);
}

}  // namespace vorn
