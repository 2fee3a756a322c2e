// The console's place in its window: the whole factor that fits, the centred
// border, the start factor on common screens, and mouse positions mapped back
// to console pixels exactly at factors 1 to 3.
#include "platform/viewport.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Worked cases at a 640x480 console: 1279x959 is one pixel short of 1280x960 in each direction, so
// the factor drops to 1 and the border is (1279-640)/2 = 319 by (959-480)/2 = 239. 1300x1000 at
// factor 2 leaves 20 by 40 spare, so the border is 10 by 20. A 600x400 window still gets factor 1
// and a border of 0, not the negative (600-640)/2. A huge window stops at kMaxScale.
TEST(Viewport, LargestWholeFactorThatFitsCentredOnTheBorder) {
  struct Case {
    int window_w, window_h, scale, left, top;
  };
  const Case cases[] = {
      {640, 480, 1, 0, 0},
      {1279, 959, 1, 319, 239},
      {1280, 960, 2, 0, 0},
      {1300, 1000, 2, 10, 20},
      {2000, 1440, 3, 40, 0},
      {600, 400, 1, 0, 0},
      {100000, 100000, kMaxScale, (100000 - 640 * kMaxScale) / 2, (100000 - 480 * kMaxScale) / 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.window_w) + "x" + std::to_string(c.window_h));
    const Viewport v = fit_console(640, 480, c.window_w, c.window_h);
    EXPECT_EQ(v.scale, c.scale);
    EXPECT_EQ(v.left, c.left);
    EXPECT_EQ(v.top, c.top);
  }
}

// The smallest screens still give factor 1, never 0, and a screen height reduced by a taskbar
// (1032 instead of 1080) keeps factor 2.
TEST(Viewport, StartFactorCoversAtMostThreeQuartersOfTheScreen) {
  struct Case {
    int console_w, console_h, screen_w, screen_h, scale;
  };
  const Case cases[] = {
      {640, 480, 1920, 1080, 2}, {640, 480, 1920, 1032, 2}, {640, 480, 1366, 768, 1},
      {640, 480, 1024, 768, 1},  {640, 480, 1600, 1200, 2}, {800, 600, 1600, 1200, 1},
      {640, 480, 2560, 1440, 2}, {640, 480, 3840, 2160, 4}, {800, 600, 1920, 1080, 1},
      {640, 480, 320, 200, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(start_scale(c.console_w, c.console_h, c.screen_w, c.screen_h), c.scale)
        << c.console_w << " on " << c.screen_w << "x" << c.screen_h;
}

// Every window pixel of a console pixel's square maps to that pixel; the
// first pixel past the console and every border pixel map to none.
TEST(Viewport, MouseMappingIsExactAtFactorsOneToThreeWithABorder) {
  for (int scale = 1; scale <= 3; ++scale) {
    SCOPED_TRACE(scale);
    // The two borders are unequal, so a swapped x and y offset shows up as a wrong pixel.
    const int border_x = 37, border_y = 11;
    const Viewport v =
        place_console(640, 480, 640 * scale + 2 * border_x, 480 * scale + 2 * border_y, scale);
    // ASSERT rather than EXPECT: the window positions below are built from these offsets, so a
    // wrong border would flood the log with mismatches.
    ASSERT_EQ(v.left, border_x);
    ASSERT_EQ(v.top, border_y);
    for (int cx : {0, 1, 317, 639})
      for (int cy : {0, 1, 239, 479})
        for (int dx = 0; dx < scale; ++dx)
          for (int dy = 0; dy < scale; ++dy) {
            // Starting at -1 means a call that returns true without writing its outputs fails the
            // comparison.
            int x = -1, y = -1;
            ASSERT_TRUE(
                window_to_console(v, border_x + cx * scale + dx, border_y + cy * scale + dy, x, y));
            EXPECT_EQ(x, cx);
            EXPECT_EQ(y, cy);
          }
    // right and bottom are exclusive: the first window pixel past the console's last column and
    // row.
    const int right = border_x + 640 * scale, bottom = border_y + 480 * scale;
    const int outside[][2] = {{border_x - 1, border_y},
                              {border_x, border_y - 1},
                              {right, border_y},
                              {border_x, bottom},
                              {0, 0},
                              {right + 5, bottom + 5}};
    for (const auto& p : outside) {
      // Filling in -7 checks that a position outside the console leaves the outputs untouched.
      int x = -7, y = -7;
      EXPECT_FALSE(window_to_console(v, p[0], p[1], x, y)) << p[0] << "," << p[1];
      EXPECT_EQ(x, -7);
    }
  }
}

TEST(Viewport, ScaleTextIsAWholeFactorInRange) {
  // parse_scale returns 0 for any text it rejects. Only plain digits in 1 to 16 pass; a sign, a
  // leading space, a trailing letter and the empty string all fail.
  EXPECT_EQ(parse_scale("1"), 1);
  EXPECT_EQ(parse_scale("16"), 16);
  for (const char* bad : {"0", "17", "2x", "", "-2", " 2", "x"})
    EXPECT_EQ(parse_scale(bad), 0) << bad;
  EXPECT_EQ(parse_scale(nullptr), 0);
}

}  // namespace
}  // namespace vorn
