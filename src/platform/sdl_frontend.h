// The SDL2 front end: the window that shows the console's pixel buffer, and
// the translation of SDL events into the console's input events.
//
// Kept true here: everything runs on the program's one thread; the window
// always shows the last presented frame, magnified by the largest whole
// factor that fits the window and centred on a dark border (exposure and
// resizing repaint it from the front end's own copy); mouse positions leave
// this file in console pixels, clicks on the border not at all; key symbols leave this file in the
// console's numbering (keycodes.h); printable characters come from text input, one event per key
// press, and repeat at the console's own 500 ms / 30 ms timing, never at the
// operating system's; before the program sleeps on the window system's
// connection (wait_handle), the events it has already delivered are fetched,
// so none waits unseen behind a sleep.
#pragma once

#include <SDL_events.h>
#include <SDL_video.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/frontend.h"
#include "platform/viewport.h"

namespace vorn {

std::unique_ptr<Frontend> make_sdl_frontend();

// The descriptor of the window system's connection behind an SDL window (the
// X11 connection); -1 for a window system that gives none (dummy, Wayland).
int sdl_window_wait_handle(SDL_Window* window);

// Translates one SDL event. `text_mods` are the SDL modifiers of the key press
// that a text input event belongs to (text input events carry none).
// Kind::None means the event is not for the console: a key press whose
// character follows as text input, a repeat of the operating system, text
// typed while Ctrl or left Alt is held.
InputEvent translate_sdl_event(const SDL_Event& event, uint16_t text_mods);

// The console's modifier bits (KeyMod) for an SDL modifier state.
unsigned translate_mods(uint16_t sdl_mods);

// Where a new window goes, from the window position variables of the
// environment: "SDL_VIDEO_WINDOW_POS" as "x,y" (or "center"), else
// "SDL_VIDEO_CENTERED" set; otherwise wherever the window system likes.
struct WindowPlace {
  int x = SDL_WINDOWPOS_UNDEFINED;
  int y = SDL_WINDOWPOS_UNDEFINED;
};
WindowPlace window_place(const char* window_pos, const char* centered);

// Key repeat: the held key comes again 500 ms after its press, then every
// 30 ms, until it is released. A key whose character arrives as text input
// is pressed first and gets its event from the text.
class KeyRepeat {
 public:
  static constexpr uint64_t kDelayMs = 500;
  static constexpr uint64_t kIntervalMs = 30;

  void press(int scancode, const InputEvent& event, uint64_t now_ms);
  void text(const InputEvent& event);
  void release(int scancode);
  void clear() { scancode_ = kNone; }
  // The repeat that is due at now_ms, if any.
  bool due(uint64_t now_ms, InputEvent& event);
  // Milliseconds, at most limit, until the next repeat falls due; limit when
  // no key repeats.
  int due_in(uint64_t now_ms, int limit) const;

 private:
  static constexpr int kNone = -1;
  int scancode_ = kNone;
  InputEvent event_;
  uint64_t next_ms_ = 0;
};

class SdlFrontend final : public Frontend {
 public:
  SdlFrontend() = default;
  SdlFrontend(const SdlFrontend&) = delete;
  SdlFrontend& operator=(const SdlFrontend&) = delete;
  ~SdlFrontend() override;

  bool open(int width, int height, int scale, bool full_screen, std::string& error,
            std::string& which) override;
  void set_caption(const std::string& text) override;
  bool poll_event(InputEvent& event) override;
  void present(const PixelView& view) override;
  bool headless() const override;
  int wait_handle() const override { return window_ ? wait_handle_ : -1; }
  int event_due_ms(int ms) override;
  void input_ready() override;

  SDL_Window* window() const { return window_; }
  // Where the console sat in the window when it was last shown.
  const Viewport& viewport() const { return view_; }

 private:
  InputEvent take(const SDL_Event& event);
  InputEvent take_click(const SDL_Event& event);
  void close_window();
  void show_frame();
  void fill_border(SDL_Surface* surface);
  void draw_console(SDL_Surface* surface);
  void pump(uint64_t now_ms);

  bool started_video_ = false;  // this front end started SDL's video and ends it
  SDL_Window* window_ = nullptr;
  std::string caption_;
  int frame_width_ = 0, frame_height_ = 0;  // the console's size
  std::vector<uint32_t> frame_;             // the last frame presented, console-sized
  std::vector<uint32_t> row_;               // one row of it magnified
  Viewport view_;
  uint64_t last_pump_ms_ = 0;  // when the window system's events were last fetched
  // The connection may hold events SDL has not fetched: it had input, or a
  // request's reply was read (events that came first were queued with it).
  bool pump_due_ = true;
  uint64_t last_input_ms_ = 0;  // when wait_handle last had input
  int wait_handle_ = -1;
  uint16_t key_mods_ = 0;        // SDL modifiers of the latest key event
  bool text_is_repeat_ = false;  // the latest key press was a repeat of the system
  KeyRepeat repeat_;
};

}  // namespace vorn
