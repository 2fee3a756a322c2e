// Placement of the console in its window (see viewport.h).
#include "platform/viewport.h"

#include <algorithm>
#include <cstdlib>

namespace vorn {

namespace {
// A new window covers less than this share of the screen's area: room is
// left for other windows, the window's frame and the window system's panels
// (a window exactly as tall as the screen would lose its frame).
constexpr long long kStartAreaNumerator = 3;
constexpr long long kStartAreaDenominator = 4;
}  // namespace

int fitting_scale(int console_w, int console_h, int area_w, int area_h) {
  if (console_w <= 0 || console_h <= 0) return 1;
  const int by_width = area_w / console_w;
  const int by_height = area_h / console_h;
  return std::clamp(std::min(by_width, by_height), 1, kMaxScale);
}

Viewport place_console(int console_w, int console_h, int window_w, int window_h, int scale) {
  Viewport view;
  view.scale = std::clamp(scale, 1, kMaxScale);
  view.width = console_w;
  view.height = console_h;
  view.window_width = window_w;
  view.window_height = window_h;
  view.left = std::max(0, (window_w - console_w * view.scale) / 2);
  view.top = std::max(0, (window_h - console_h * view.scale) / 2);
  return view;
}

Viewport fit_console(int console_w, int console_h, int window_w, int window_h) {
  return place_console(console_w, console_h, window_w, window_h,
                       fitting_scale(console_w, console_h, window_w, window_h));
}

int start_scale(int console_w, int console_h, int screen_w, int screen_h) {
  const long long limit =
      static_cast<long long>(screen_w) * screen_h * kStartAreaNumerator / kStartAreaDenominator;
  int scale = fitting_scale(console_w, console_h, screen_w, screen_h);
  while (scale > 1 && static_cast<long long>(console_w) * scale * console_h * scale >= limit)
    --scale;
  return scale;
}

bool window_to_console(const Viewport& view, int x, int y, int& console_x, int& console_y) {
  if (x < view.left || y < view.top) return false;
  const int cx = (x - view.left) / view.scale;
  const int cy = (y - view.top) / view.scale;
  if (cx >= view.width || cy >= view.height) return false;
  console_x = cx;
  console_y = cy;
  return true;
}

int parse_scale(const char* text) {
  if (!text || *text < '0' || *text > '9') return 0;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 1 || value > kMaxScale) return 0;
  return static_cast<int>(value);
}

}  // namespace vorn
