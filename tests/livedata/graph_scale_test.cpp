// The graph view's arithmetic as tables: panel geometry per layout, the
// time step and span, axis label steps, value and time to pixel, the
// automatic gain, and the answers of the graph questions.
#include <gtest/gtest.h>

#include <cmath>

#include "livedata/graph_scale.h"

namespace vorn {
namespace {

struct LayoutCase {
  int n;
  int places;
  PanelBox first, last;  // of the places filled
};

TEST(GraphScale, PanelGeometryPerLayout) {
  // 640 x 480: A = 335, bottoms from 445; widths 570 (whole) or 270 (half).
  const LayoutCase cases[] = {
      {0, 1, {40, 445, 570, 270}, {40, 445, 570, 270}},
      {1, 1, {40, 445, 570, 270}, {40, 445, 570, 270}},
      {2, 2, {40, 278, 570, 120}, {40, 445, 570, 120}},
      {3, 3, {40, 222, 570, 60}, {40, 445, 570, 60}},
      {4, 4, {40, 278, 270, 120}, {360, 445, 270, 120}},
      {5, 6, {40, 222, 270, 60}, {360, 445, 270, 60}},
      {6, 6, {40, 222, 270, 60}, {360, 445, 270, 60}},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.n);
    std::array<PanelBox, kGraphMax> b;
    ASSERT_EQ(graph_layout(c.n, 640, 480, b), c.places);
    const PanelBox& last = b[c.places - 1];
    EXPECT_EQ(b[0].x, c.first.x);
    EXPECT_EQ(b[0].bottom, c.first.bottom);
    EXPECT_EQ(b[0].width, c.first.width);
    EXPECT_EQ(b[0].height, c.first.height);
    EXPECT_EQ(last.x, c.last.x);
    EXPECT_EQ(last.bottom, c.last.bottom);
    for (int i = 0; i < c.places; ++i) {  // within the console, on the grid
      EXPECT_EQ(b[i].width % 30, 0);
      EXPECT_EQ(b[i].height % 30, 0);
      EXPECT_GE(b[i].top(), 145 - 35);
      EXPECT_LE(b[i].right(), 640);
    }
  }
  // Six places: left column from the top, then the right column.
  std::array<PanelBox, kGraphMax> b;
  graph_layout(6, 640, 480, b);
  EXPECT_EQ(b[1].bottom, 334);
  EXPECT_EQ(b[3].x, 360);
  EXPECT_EQ(b[3].bottom, 222);
  // A larger console keeps the rules: 1024 x 768, one panel.
  graph_layout(1, 1024, 768, b);
  EXPECT_EQ(b[0].width, 960);
  EXPECT_EQ(b[0].height, 570);
}

TEST(GraphScale, TimeStepAndSpan) {
  // 10 ms, a 570-pixel panel, timeline 2: about 5.7 s; one step up doubles it.
  const double dt = graph_time_step(10, 1);
  EXPECT_NEAR(dt, 0.01 / 1.0001, 1e-12);
  EXPECT_NEAR(graph_span(570, dt, 2), 5.6994, 1e-3);
  EXPECT_NEAR(graph_span(570, dt, 3), 11.3989, 1e-3);
  // Polling, and an interval that is zero after the tick factor: 250 ms, never 0.
  EXPECT_EQ(graph_time_step(0, 1), 0.25);
  EXPECT_EQ(graph_time_step(10, 0), 0.25);
  EXPECT_EQ(graph_time_step(-5, 1), 0.25);
  EXPECT_EQ(graph_span(100, 1.0, 99), 100 * 100000.0);  // index held within the table
}

struct AxisCase {
  double low, high;
  int size;
  double step, unit;
};

TEST(GraphScale, AxisStepsAreNiceAndAtLeastThirtyPixelsApart) {
  const AxisCase cases[] = {
      {-1, 1, 60, 1, 1},          // four grid cells: d = 0.5 -> 0.5, widened to 1 (30 px)
      {-1, 1, 270, 0.5, 0.1},     // 18 cells: d 0.11 -> 0.2, widened to 0.5 (67 px)
      {0, 5.6994, 570, 0.5, 0.1}, // the 10 ms time axis
      {0, 100, 270, 20, 10},
      {-0.05, 0.05, 120, 0.05, 0.01},
      {999, 1001, 60, 1, 1},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high << " " << c.size);
    const AxisSteps a = axis_steps(c.low, c.high, c.size);
    ASSERT_TRUE(a.ok);
    EXPECT_DOUBLE_EQ(a.step, c.step);
    EXPECT_DOUBLE_EQ(a.unit, c.unit);
    EXPECT_GE(a.step * c.size / (c.high - c.low), 30 - 1e-9);
  }
  // A window of no width is widened; one that is not finite is refused.
  AxisSteps a = axis_steps(5, 5, 60);
  EXPECT_TRUE(a.ok);
  EXPECT_LT(a.low, 5);
  EXPECT_GT(a.high, 5);
  EXPECT_TRUE(axis_steps(0, 0, 60).ok);
  EXPECT_FALSE(axis_steps(0, NAN, 60).ok);
  EXPECT_FALSE(axis_steps(-INFINITY, 1, 60).ok);
}

TEST(GraphScale, ValueAndTimeToPixel) {
  const PanelBox b{40, 445, 570, 270};
  bool out = false;
  struct {
    double v;
    int y;
    bool out;
  } rows[] = {
      {-1, 445, false}, {1, 175, false}, {0, 310, false}, {0.5, 242, false},
      {-2, 444, true},  {2, 176, true},  {NAN, 444, true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.v);
    EXPECT_EQ(value_to_y(b, r.v, -1, 1, out), r.y);
    EXPECT_EQ(out, r.out);
  }
  EXPECT_EQ(time_to_x(b, 0, 0, 5.7), 40);
  EXPECT_EQ(time_to_x(b, 5.7, 0, 5.7), 610);
  EXPECT_EQ(time_to_x(b, 2.85, 0, 5.7), 325);
  EXPECT_EQ(time_to_x(b, 99, 0, 5.7), 610);  // held within the panel
  EXPECT_EQ(time_to_x(b, 1, 0, 0), 40);      // an empty window divides nothing
}

TEST(GraphScale, AutomaticGain) {
  // -0.3..0.5 around offset 0.1, range 1: below 1 / 0.4 = 2.5 is 2, index 7.
  EXPECT_EQ(auto_gain_index(1.0, -0.3, 0.5, 0.1), 7);
  // The larger distance counts: here the minimum's (0.9), not the maximum's.
  EXPECT_EQ(auto_gain_index(1.0, -0.8, 0.2, 0.1), 6);
  EXPECT_EQ(auto_gain_index(1.0, 0.1, 0.1, 0.1), 3);  // nothing moved
  EXPECT_EQ(auto_gain_index(1.0, -1e6, 1e6, 0), 0);   // no gain small enough
  EXPECT_EQ(auto_gain_index(1e9, -1e-9, 1e-9, 0), 20);  // never 21
  EXPECT_EQ(auto_gain_index(1.0, NAN, 1, 0), 0);
}

TEST(GraphScale, GraphAnswers) {
  std::array<int, kGraphMax> list;
  struct {
    const char* text;
    int n;
    std::array<int, kGraphMax> want;
  } rows[] = {
      {"3,9,1", 3, {3, 0, 1, 0, 0, 0}},
      {"0,1,2,3,4,5,", 6, {0, 1, 2, 3, 4, 0}},  // 5 is one past the end
      {"o2,4", 2, {2, 4, 0, 0, 0, 0}},
      {"-1,4", 2, {0, 4, 0, 0, 0, 0}},
      {"", 0, {0, 0, 0, 0, 0, 0}},
      {"x", 0, {0, 0, 0, 0, 0, 0}},
      {"1,2,3,4,0,1,2,3", 6, {1, 2, 3, 4, 0, 1}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(parse_graph_list(r.text, 5, list), r.n);
    EXPECT_EQ(list, r.want);
  }
  std::array<int, 2> overlay;
  parse_overlay("2,5", 5, overlay);
  EXPECT_EQ(overlay, (std::array<int, 2>{2, 0}));
  parse_overlay("4", 5, overlay);
  EXPECT_EQ(overlay, (std::array<int, 2>{4, 0}));
}

}  // namespace
}  // namespace vorn
