// Where the console sits in a window of any size: magnified by a whole
// factor (every console pixel a square of factor x factor window pixels),
// the largest that fits, centred, the rest of the window a dark border.
// Also the factor a new window starts at, and the way back from a window
// position to the console pixel under it.
//
// Kept true here: plain arithmetic, no window system; the factor is never
// below 1 (a window smaller than the console shows its top left part);
// mapping back is exact: every window pixel of a console pixel's square
// maps to that console pixel, border pixels map to none.
#pragma once

namespace vorn {

// The largest factor any window is drawn at: far above every screen.
constexpr int kMaxScale = 16;

struct Viewport {
  int scale = 1;
  int left = 0, top = 0;      // the console's top left corner in the window
  int width = 0, height = 0;  // the console's size in console pixels
  int window_width = 0, window_height = 0;
};

// The largest whole factor (1..kMaxScale) at which a console of
// console_w x console_h fits into area_w x area_h; 1 when none does.
int fitting_scale(int console_w, int console_h, int area_w, int area_h);

// The console in a window of window_w x window_h at the given factor,
// centred (a negative margin is held at 0).
Viewport place_console(int console_w, int console_h, int window_w, int window_h, int scale);

// The same at the largest factor that fits the window.
Viewport fit_console(int console_w, int console_h, int window_w, int window_h);

// The factor a new window starts at on a screen whose usable area is
// screen_w x screen_h: the largest at which the window fits the screen and
// covers less than three quarters of it; 1 on a screen too small.
int start_scale(int console_w, int console_h, int screen_w, int screen_h);

// The console pixel under window position x, y; false on the border.
bool window_to_console(const Viewport& view, int x, int y, int& console_x, int& console_y);

// A factor from text ("1".."16"); 0 for anything else.
int parse_scale(const char* text);

}  // namespace vorn
