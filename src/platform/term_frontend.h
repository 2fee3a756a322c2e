// The terminal front end: the console shown in the terminal the program was
// started from (over SSH, on a machine without a display). Cells of the text
// grid become characters (code page 437 as Unicode) in the console's colours;
// cells holding pixel drawings (graphs, pixel buttons) are pictured from the
// pixel buffer as Unicode block symbols, or as sixel or kitty images where
// the terminal shows them. Keys, the Escape prefix of Alt, and the mouse come
// through ncurses.
//
// Kept true here: only cells that changed are rewritten; a terminal smaller
// than the console shows a message with the size it needs and nothing else;
// the terminal is put back as it was on every way out of the program (the
// front end's end, exit, a fatal signal).
#pragma once

#include <cstdint>
#include <memory>

#include "console/frontend.h"

namespace vorn {

enum class FrontendKind { Window, Terminal };

// What decides the front end: the option word's value and VORN_FRONTEND
// ("window" or "terminal", the option first), else a terminal when there is
// no display (DISPLAY, WAYLAND_DISPLAY unset, no SDL video driver asked for)
// and both standard streams are one.
struct FrontendEnv {
  const char* option = nullptr;
  const char* variable = nullptr;
  const char* display = nullptr;
  const char* wayland_display = nullptr;
  const char* video_driver = nullptr;
  bool on_terminal = false;
};
FrontendKind choose_frontend(const FrontendEnv& env);
// The environment of this process.
FrontendEnv process_frontend_env(const char* option);
// True for "window" and "terminal", the values the choice takes.
bool frontend_name_valid(const char* name);

// The terminal's colours: one of its 16, one of 256, or true colour.
enum class ColourDepth { Sixteen, Palette256, Direct };
// The colour number of 0xRRGGBB at a depth (itself for Direct).
int terminal_colour(uint32_t rgb, ColourDepth depth);

std::unique_ptr<Frontend> make_term_frontend();

}  // namespace vorn
