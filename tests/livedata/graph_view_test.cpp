// The graph view on a virtual clock, read through the console's pixels and
// text grid: a sine's peaks on the pixel rows its scale gives, the simulator
// streaming into six panels and the list of the other variables, the
// questions of the selective mode, the automatic gain, the scale editor's
// limits, the presets, the backlog that is counted but not drawn, and a
// history that cannot be had.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "livedata/graph_history.h"
#include "livedata/graph_view.h"
#include "livedata/view_fixture.h"

namespace vorn::testing {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kFg = 0x80FFFF, kBg = 0x202020;

class GraphViewTest : public ViewBench {
 protected:
  void SetUp() override {
    ViewBench::SetUp();
    history.set_capacity(kHistoryVariables, 20000);
  }
  int graphs(int mode) {
    run = GraphRun{mode, kFg, kBg, 0};
    return show_graphs(session(), live, history, run);
  }
  // Rows of the plot colour in a column range of the console.
  void plot_rows(int x1, int x2, int y1, int y2, int& top, int& bottom) const {
    top = INT_MAX;
    bottom = INT_MIN;
    for (int x = x1; x <= x2; ++x)
      for (int y = y1; y <= y2; ++y)
        if (get_pixel(stack.session.con, x, y) == kFg) {
          top = std::min(top, y);
          bottom = std::max(bottom, y);
        }
  }
  // The status texts: the 8 x 16 grid's row 8 lands on console row 10.
  std::string status(int col, int n) const {
    return console_row_text(stack.session.con, 10).substr(col - 1, n);
  }

  GraphHistory history;
  GraphRun run;
};

bool has_colour(const Console& con, const PanelBox& b, uint32_t colour) {
  for (int x = b.x + 1; x < b.right(); ++x)
    for (int y = b.top() + 1; y < b.bottom; ++y)
      if (get_pixel(con, x, y) == colour) return true;
  return false;
}

TelegramSample sine_sample(int n) {
  TelegramSample s;
  s.value[0] = 0.5 * std::sin(2 * kPi * n / 40);
  s.value[1] = 0.25;
  return s;
}

// One plain variable (range 1, gain 1: the band -1..1 over 270 pixels) with
// a sine of amplitude 0.5: its peaks at row 445 - 203 = 242, its troughs at
// 445 - 68 = 377, every pixel of it within the panel.
TEST_F(GraphViewTest, SinePeaksLandOnTheirRows) {
  ASSERT_EQ(live.catalogue.at(300).graph_range, 1.0f);
  ASSERT_EQ(live.catalogue.at(300).graph_gain, kGraphGainOne);
  feed(2, 5, 10, {{300, 3}}, [](int n) {
    TelegramSample s;
    s.value[0] = 0.5 * std::sin(2 * kPi * n / 40);
    return s;
  });
  keys("<wait 2000>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  int top = 0, bottom = 0;
  plot_rows(41, 609, 176, 444, top, bottom);
  EXPECT_EQ(top, 242);
  EXPECT_EQ(bottom, 377);
  EXPECT_EQ(std::atoi(status(26, 6).c_str()), history.count());
  EXPECT_EQ(status(32, 21), " Cycle time:    10 ms");
  EXPECT_EQ(status(10, 14), "Channel COM 3 ");
  EXPECT_EQ(live.graph.saved.graphs, 1);
  EXPECT_EQ(live.graph.saved.gains[0], kGraphGainOne);
}

// A silent streaming channel is told in the cycle text's place, in the
// error colour, until telegrams come again and the cycle text is back.
TEST_F(GraphViewTest, SilentChannelIsToldOnTheStatusRow) {
  feed(2, 5, 10, {{300, 3}}, sine_sample);
  std::string quiet;
  uint32_t quiet_fg = 0;
  clock.after_sleep = [&, run = clock.after_sleep] {
    const int64_t now = clock.monotonic_ms();
    if (now < 1000 || now > 4500) run();
    if (now >= 4000 && quiet.empty()) {
      quiet = status(32, 22);
      quiet_fg = console_cell(stack.session.con, 34, 10).fg;
    }
  };
  keys("<wait 5500>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(quiet, " - no data for 3 s    ");
  EXPECT_EQ(quiet_fg, stack.session.con.style[6]);
  EXPECT_EQ(status(32, 21), " Cycle time:    10 ms");
}

// Scrolling mode: once more than a span has come, the window is full from
// edge to edge (a sweep would have started again from the middle).
TEST_F(GraphViewTest, ScrollingFillsTheWholeWindow) {
  feed(2, 5, 10, {{300, 3}}, sine_sample);
  keys("<PgDn>\n0\n<Return>\n<wait 9000>\nq\n");
  ASSERT_EQ(graphs(kGraphScrolling), 1);
  ASSERT_GT(history.count() * 0.01, 5.7);
  int top = 0, bottom = 0;
  plot_rows(41, 45, 176, 444, top, bottom);
  EXPECT_LE(top, bottom) << "nothing at the left edge";
  plot_rows(600, 609, 176, 444, top, bottom);
  EXPECT_LE(top, bottom) << "nothing at the right edge";
}

// "o" asks for overlays: variable 1 is drawn in graph 0 in its own colour.
TEST_F(GraphViewTest, OverlayInTheFirstGraph) {
  feed(2, 5, 10, {{300, 3}, {301, 3}}, sine_sample);
  keys("<PgDn>\no0\n<Return>\n<PgDn>\n1\n<Return>\n<wait 1000>\nq\n");
  ASSERT_EQ(graphs(kGraphSelective), 1);
  const PanelBox box{40, 445, 570, 270};
  EXPECT_TRUE(has_colour(con(), box, 0xFF80FF));
  EXPECT_TRUE(has_colour(con(), box, kFg));
  EXPECT_EQ(live.graph.overlay_answer, "1");
}

// Fullfill: the sweep runs to its end and the view stops drawing there.
TEST_F(GraphViewTest, FullfillStopsAtTheSweepEnd) {
  feed(2, 5, 10, {{300, 3}}, sine_sample);
  keys("f\n<wait 14000>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_GT(peer.sent, 700);
  EXPECT_NEAR(history.count(), 570, 2);  // 5.7 s of 10 ms telegrams
}

// The simulator's channel of 16 variables: five graphs and, in the sixth
// place, variables 5..15 listed 10 pixels apart with their values.
TEST_F(GraphViewTest, SimulatorIntoFivePanelsAndTheList) {
  sim::UnitDescription d = sim::test::sample("current.unit");
  for (sim::Channel& ch : d.channels) {
    if (ch.slot != 9) continue;
    ch.interval_ms = 10;
    ch.vars.clear();
    for (int i = 0; i < 16; ++i) ch.vars.push_back({i == 4 ? 173 : 60 + i, i == 4 ? 2 : 3});
  }
  simulate(d);
  session().data_channel = kUdpDataChannel;
  keys("<wait 1500>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_GE(history.count(), 140);
  EXPECT_TRUE(screen_has("  5: "));
  EXPECT_TRUE(screen_has(" 15: "));
  // Lines 11 pixels apart from 73 above the free place's corner (360, 445),
  // moved up 14 pixels so that the last of the 12-pixel lines fits.
  EXPECT_NE(console_row_text(con(), (358 + 6) / 12 + 1).find("  5: "), std::string::npos);
  EXPECT_NE(console_row_text(con(), (468 + 6) / 12 + 1).find(" 15: "), std::string::npos);
  int top = 0, bottom = 0;
  plot_rows(41, 309, 163, 221, top, bottom);  // the first panel has its trace
  EXPECT_LE(top, bottom);
  EXPECT_EQ(session().info.unit_status_word, 0x00100001u);
}

// A wide channel: the list stays in its place under the time labels of the
// panel above (which redraws with every telegram); what does not fit above
// the console's bottom is left out.
TEST_F(GraphViewTest, WideChannelListKeepsToItsPlace) {
  const std::initializer_list<ChannelVar> vars = {
      {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3},
      {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3},
      {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}, {300, 3}};
  feed(2, 5, 10, vars, sine_sample);
  keys("<wait 500>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  // Panel 4 ends at 334 and its time labels at 349: the list's first line there.
  EXPECT_NE(console_row_text(con(), (349 + 6) / 12 + 1).find("  5: "), std::string::npos);
  EXPECT_TRUE(screen_has(" 15: "));
  EXPECT_FALSE(screen_has(" 16: "));
}

// Polling: the format label keeps a blank after the longer cycle text.
TEST_F(GraphViewTest, FormatLabelStandsClearOfThePolledText) {
  simulate(sim::test::quiet(sim::test::sample("current.unit")));
  session().data_channel = 1;  // COM2, an NMEAP channel: polled here
  keys("<wait 600>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(status(33, 22), "Data polled,ca 4.0 Hz ");
  EXPECT_EQ(status(55, 7), "Format:");
}

// Selective mode: "3,9,1" on five variables gives graphs of 3, 0 and 1;
// the answer is the next default.
TEST_F(GraphViewTest, SelectiveAnswerOutsideTheChannelBecomesZero) {
  feed(2, 5, 10, {{300, 3}, {301, 3}, {302, 3}, {303, 3}, {304, 3}}, [](int n) {
    TelegramSample s;
    for (int i = 0; i < 5; ++i) s.value[i] = 0.1 * i + 0.001 * n;
    return s;
  });
  keys("<PgDn>\n3,9,1\n<Return>\n<wait 300>\nq\n");
  ASSERT_EQ(graphs(kGraphSelective), 1);
  EXPECT_EQ(live.graph.display_answer, "3,9,1");
  EXPECT_EQ(live.graph.saved.graphs, 3);
  EXPECT_EQ(live.graph.saved.vars[0], 3);
  EXPECT_EQ(live.graph.saved.vars[1], 0);
  EXPECT_EQ(live.graph.saved.vars[2], 1);
}

// Ctrl-b then Ctrl-n: offset to the middle of -0.3..0.5 and the highest gain
// below range / 0.4 (index 7); the band follows.
TEST_F(GraphViewTest, AutomaticGainAndOffset) {
  feed(2, 5, 10, {{300, 3}}, [](int n) {
    TelegramSample s;
    s.value[0] = n % 2 ? -0.3 : 0.5;
    return s;
  });
  keys("<wait 1000>\n<Ctrl-b>\n<Ctrl-n>\n<wait 200>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(live.graph.saved.gains[0], 7);
  EXPECT_NEAR(live.graph.saved.offsets[0], 0.1, 1e-6);
}

// The editor: Up on GAIN at 21 rings and changes nothing; Escape puts back
// what was changed; the presets set every gain.
TEST_F(GraphViewTest, EditorLimitsEscapeAndPresets) {
  feed(2, 5, 10, {{300, 3}, {301, 3}}, [](int) { return TelegramSample{}; });
  live.graph.presets.gains[5] = {21, 20, 0, 0, 0, 0};
  keys("<wait 200>\n6\ng\n<Up>\n<Tab>\n<Up>\n<Return>\n<wait 100>\ng\n<Down>\n<Esc>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(live.graph.saved.gains[0], 21);  // the bell, not 22
  EXPECT_NEAR(live.graph.saved.offsets[0], 1.0 / 1e6 / 10, 1e-12);
  EXPECT_EQ(live.graph.saved.gains[1], 20);
}

// The editor's numbers stand under the panel (console row 39, below the time
// labels at 448..460), none inside its plotting area (rows 15..38), and
// are gone once the editor is done.
TEST_F(GraphViewTest, EditorNumbersStayOffTheTraces) {
  feed(2, 5, 10, {{300, 3}}, sine_sample);
  int inside = 0, under = 0;
  clock.after_sleep = [&, run = clock.after_sleep] {
    run();
    if (under > 0) return;
    for (int r = 15; r <= 38; ++r)
      if (console_row_text(con(), r).find("gain:") != std::string::npos) inside = r;
    if (console_row_text(con(), 39).find("gain:1 offs:0 ymin:-1 ymax:1") != std::string::npos)
      under = 39;
  };
  keys("<wait 300>\ng\n<wait 200>\n<Return>\n<wait 100>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(under, 39);
  EXPECT_EQ(inside, 0);
  EXPECT_EQ(console_row_text(con(), 39).find("gain:"), std::string::npos);
}

// A burst of 400 telegrams: "-overrun" while more than 3997 bytes wait,
// every telegram counted, only the drawn ones in the history.
TEST_F(GraphViewTest, BacklogIsCountedNotDrawn) {
  feed(2, 5, 20, {{300, 3}, {301, 3}, {302, 3}}, [](int n) {
    TelegramSample s;
    s.value[0] = n;
    return s;
  });
  peer.before_telegram = [&](int n) {
    if (n == 3) peer.burst(400);
  };
  keys("<wait 1500>\nq\n");
  ASSERT_EQ(graphs(kGraphPlain), 1);
  EXPECT_EQ(status(70, 8), "-overrun");
  EXPECT_LT(history.count(), peer.sent - 100);
  EXPECT_GE(std::atoi(status(26, 6).c_str()), peer.sent - 5);
}

// A history that cannot be had: said, and the view not opened.
TEST_F(GraphViewTest, FailedHistoryAllocationIsReported) {
  feed(2, 5, 10, {{300, 3}}, [](int) { return TelegramSample{}; });
  history.set_capacity(kHistoryVariables, INT_MAX);
  keys("q\n");
  ASSERT_EQ(graphs(kGraphPlain), 0);
  EXPECT_TRUE(screen_has("No memory for the graph history"));
  EXPECT_FALSE(history.allocated());
}

}  // namespace
}  // namespace vorn::testing
