// The arithmetic of the graph view, free of any screen: the gain and
// timeline tables, the panel layout per number of graphs, the time step and
// span of a channel, the nice-number steps of the axis labels, the mapping of
// values and times to pixels, the automatic gain, and the reading of the
// "Graphs to display" and "Graphs to overlay" answers.
//
// Kept true: nothing here divides by zero or answers a non-finite pixel;
// every index answered lies within its table; a panel always lies within
// the console area it was laid out for.
#pragma once

#include <array>
#include <string>

namespace vorn {

constexpr int kGainCount = 22;
constexpr int kGainMax = kGainCount - 1;
constexpr int kAutoGainMax = 20;  // the automatic gain stops one short of the table's end
extern const double kGainTable[kGainCount];
constexpr int kTimelineCount = 18;
constexpr int kTimelineMax = kTimelineCount - 1;
constexpr int kTimelineStart = 2;  // factor 1: one pixel per telegram
extern const double kTimelineTable[kTimelineCount];

constexpr int kGraphMax = 6;  // panels on the screen
constexpr int kGridPixels = 15;
constexpr int kLabelPixels = 2 * kGridPixels;  // labels stand at least this far apart

struct PanelBox {
  int x = 0;  // left edge of the plotting area
  int bottom = 0;
  int width = 0;
  int height = 0;
  int top() const { return bottom - height; }
  int right() const { return x + width; }
};

// The panels for n graphs in a console of width x height pixels (n 0 and
// 1 give one panel, 5 and 6 give six places, the sixth of n = 5 being the
// free place of the variable list). Answers the number of places filled.
int graph_layout(int n, int width, int height, std::array<PanelBox, kGraphMax>& boxes);

// Seconds per telegram: the interval in ms over 1000.1, 250 ms in polling
// mode (interval 0); an interval that is not positive after the tick factor
// counts as polling, so the step is never zero.
double graph_time_step(int interval_ms, int tick_factor);
// The time window of a panel: width x step x the timeline factor.
double graph_span(int width, double step, int timeline);

// The value window of a panel: offset -/+ range / gain.
void graph_window(double range, int gain, double offset, double& y_min, double& y_max);

// Label steps of an axis over [low, high] with size pixels: labels at
// multiples of step, written as integers in units of unit (a power of ten).
struct AxisSteps {
  bool ok = false;  // false: the window cannot be labelled
  double low = 0, high = 0;  // the window after widening a too narrow one
  double step = 0;
  double unit = 1;
};
AxisSteps axis_steps(double low, double high, int size);

// Pixel column of time t in a panel with window [t_min, t_max], held within it.
int time_to_x(const PanelBox& box, double t, double t_min, double t_max);
// Pixel row of value v; below the window one above the bottom, above it the
// top row. out_of_range tells which happened.
int value_to_y(const PanelBox& box, double v, double y_min, double y_max, bool& out_of_range);

// The automatic gain: the highest index 0..20 whose gain lies below range over
// the larger distance of max and min from the offset; 3 when both equal the
// offset; 0 when no gain is small enough.
int auto_gain_index(double range, double min, double max, double offset);

// "Graphs to display": up to six numbers separated by commas; a number
// outside 0..count-1 becomes 0. An "o" is read as a blank. Answers how many
// were read (0 when none).
int parse_graph_list(const std::string& text, int count, std::array<int, kGraphMax>& out);
// "Graphs to overlay": up to two numbers, 0 meaning none; a number outside
// 0..count-1 becomes 0.
void parse_overlay(const std::string& text, int count, std::array<int, 2>& out);

}  // namespace vorn
