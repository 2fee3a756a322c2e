// The SDL2 front end: one resizable window whose surface shows the console's
// pixels, each as a square of the window's whole factor, centred on a dark
// border; and SDL events turned into the console's input events through the
// key table below.
//
// Kept true here: the front end keeps a copy of the last frame, so an
// exposed or resized window is repainted without the console; mouse
// positions are mapped back through the viewport the window last showed; key
// presses that type a character are taken from their text input event and
// from nothing else; the operating system's key repeats are dropped and the
// held key repeats at KeyRepeat's timing; every loop is bounded.
#include "platform/sdl_frontend.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "console/key_script.h"
#include "console/keycodes.h"

namespace vorn {
namespace {

constexpr int kLatin1Last = 0xFF;
constexpr int kMaxEventsPerPoll = 64;  // then the console pauses and polls again
// Between its waits the console polls every 2 ms; asking the window system
// for new events at every poll costs more than it brings; input 20 ms late
// is not noticed (the screen itself changes at most every 20 ms). Input that
// wakes a wait on the connection is fetched at once (input_ready).
constexpr uint64_t kPumpIntervalMs = 20;
// After input on the connection, waits end at the pump interval for this
// long: an input method may hand over a key's text a little later, through
// a connection of its own that no wait watches.
constexpr uint64_t kInputSettleMs = 200;
constexpr int kMaxConsoleSide = 4096;         // far above the largest console (1600 x 1200)
constexpr long kMaxWindowCoordinate = 32767;  // window positions beyond any screen
constexpr size_t kMaxCaptionBytes = 256;      // captions are one line of at most ~120 characters
constexpr Uint32 kFramePixelFormat = SDL_PIXELFORMAT_XRGB8888;  // 0xRRGGBB, as the console
constexpr int kFrameBytesPerPixel = 4;
// The border around the console: dark, so the eye stays on the console.
constexpr Uint8 kBorderGrey = 0x18;
// The environment variable that sets the factor a new window starts at.
constexpr const char* kScaleVariable = "VORN_SCALE";

// ---------------------------------------------------------------------------
// Keys

// One key of the table. `character` is what the key gives by itself (the
// control keys); `text` is the character it types through text input, when
// it types one (`text_needs_num_lock`: only while Num Lock is on).
struct KeyEntry {
  SDL_Keycode key;
  int symbol;
  int character;
  int text;
  bool text_needs_num_lock;
};

constexpr KeyEntry kKeys[] = {
    {SDLK_BACKSPACE, key::kBackspace, key::kBackspace, 0, false},
    {SDLK_TAB, key::kTab, key::kTab, 0, false},
    {SDLK_RETURN, key::kCarriageReturn, key::kCarriageReturn, 0, false},
    {SDLK_ESCAPE, key::kEscape, key::kEscape, 0, false},
    {SDLK_DELETE, key::kDelete, key::kDelete, 0, false},
    {SDLK_KP_0, key::kKeypad0 + 0, 0, '0', true},
    {SDLK_KP_1, key::kKeypad0 + 1, 0, '1', true},
    {SDLK_KP_2, key::kKeypad0 + 2, 0, '2', true},
    {SDLK_KP_3, key::kKeypad0 + 3, 0, '3', true},
    {SDLK_KP_4, key::kKeypad0 + 4, 0, '4', true},
    {SDLK_KP_5, key::kKeypad0 + 5, 0, '5', true},
    {SDLK_KP_6, key::kKeypad0 + 6, 0, '6', true},
    {SDLK_KP_7, key::kKeypad0 + 7, 0, '7', true},
    {SDLK_KP_8, key::kKeypad0 + 8, 0, '8', true},
    {SDLK_KP_9, key::kKeypad0 + 9, 0, '9', true},
    {SDLK_KP_PERIOD, key::kKeypadPeriod, 0, '.', true},
    // The keypad's operators follow its period (267..270, 272); they always type.
    {SDLK_KP_DIVIDE, 267, 0, '/', false},
    {SDLK_KP_MULTIPLY, 268, 0, '*', false},
    {SDLK_KP_MINUS, 269, 0, '-', false},
    {SDLK_KP_PLUS, 270, 0, '+', false},
    {SDLK_KP_ENTER, key::kKeypadEnter, key::kCarriageReturn, 0, false},
    {SDLK_KP_EQUALS, 272, 0, '=', false},
    {SDLK_UP, key::kUp, 0, 0, false},
    {SDLK_DOWN, key::kDown, 0, 0, false},
    {SDLK_RIGHT, key::kRight, 0, 0, false},
    {SDLK_LEFT, key::kLeft, 0, 0, false},
    {SDLK_INSERT, key::kInsert, 0, 0, false},
    {SDLK_HOME, key::kHome, 0, 0, false},
    {SDLK_END, key::kEnd, 0, 0, false},
    {SDLK_PAGEUP, key::kPageUp, 0, 0, false},
    {SDLK_PAGEDOWN, key::kPageDown, 0, 0, false},
    {SDLK_F1, key::fkey(1), 0, 0, false},
    {SDLK_F2, key::fkey(2), 0, 0, false},
    {SDLK_F3, key::fkey(3), 0, 0, false},
    {SDLK_F4, key::fkey(4), 0, 0, false},
    {SDLK_F5, key::fkey(5), 0, 0, false},
    {SDLK_F6, key::fkey(6), 0, 0, false},
    {SDLK_F7, key::fkey(7), 0, 0, false},
    {SDLK_F8, key::fkey(8), 0, 0, false},
    {SDLK_F9, key::fkey(9), 0, 0, false},
    {SDLK_F10, key::fkey(10), 0, 0, false},
    {SDLK_F11, key::fkey(11), 0, 0, false},
    {SDLK_F12, key::fkey(12), 0, 0, false},
    {SDLK_F13, key::fkey(13), 0, 0, false},
    {SDLK_F14, key::fkey(14), 0, 0, false},
    {SDLK_F15, key::kF15, 0, 0, false},
    // Lock and modifier keys, numbered 300..309 as the key-code table has them.
    {SDLK_NUMLOCKCLEAR, 300, 0, 0, false},
    {SDLK_CAPSLOCK, 301, 0, 0, false},
    {SDLK_SCROLLLOCK, 302, 0, 0, false},
    {SDLK_RSHIFT, 303, 0, 0, false},
    {SDLK_LSHIFT, 304, 0, 0, false},
    {SDLK_RCTRL, 305, 0, 0, false},
    {SDLK_LCTRL, 306, 0, 0, false},
    {SDLK_RALT, 307, 0, 0, false},
    {SDLK_LALT, 308, 0, 0, false},
    {SDLK_RGUI, 309, 0, 0, false},
};

struct ModMap {
  uint16_t sdl;
  unsigned console;
};
constexpr ModMap kMods[] = {
    {KMOD_SHIFT, kModShift},  {KMOD_CAPS, kModCaps},   {KMOD_CTRL, kModCtrl},
    {KMOD_LALT, kModLeftAlt}, {KMOD_NUM, kModNumLock},
};

const KeyEntry* find_key(SDL_Keycode key) {
  for (const KeyEntry& entry : kKeys)
    if (entry.key == key) return &entry;
  return nullptr;
}

// Keys not in the table type their key code (SDL keys of characters are the
// character's code point; other keys carry the scancode mask).
bool types_itself(SDL_Keycode key) { return key >= ' ' && !(key & SDLK_SCANCODE_MASK); }

bool is_modifier(int symbol) {
  return symbol >= key::kModifierFirst && symbol <= key::kModifierLast;
}

InputEvent other_event() {
  InputEvent event;
  event.kind = InputEvent::Kind::Other;
  return event;
}

InputEvent translate_key(const SDL_KeyboardEvent& key) {
  if (key.repeat) return {};
  InputEvent event;
  event.kind = InputEvent::Kind::KeyDown;
  event.mods = translate_mods(key.keysym.mod);
  const SDL_Keycode sym = key.keysym.sym;
  int text = 0;
  if (const KeyEntry* entry = find_key(sym)) {
    event.symbol = entry->symbol;
    event.character = entry->character;
    bool types = !entry->text_needs_num_lock || (event.mods & kModNumLock);
    text = types ? entry->text : 0;
  } else if (types_itself(sym)) {
    event.symbol = sym <= kLatin1Last ? sym : 0;
    text = sym;
  } else {
    return other_event();
  }
  if (text == 0) return event;
  if (event.mods & kModCtrl) {
    event.character = text >= 'a' && text <= 'z' ? key::ctrl(char(text)) : 0;
    return event;
  }
  if (event.mods & kModLeftAlt) {
    event.character = text >= 'A' && text <= 'Z' ? text - 'A' + 'a' : text;
    if (event.character > kLatin1Last) event.character = 0;
    return event;
  }
  return {};  // its text input event carries the character
}

// The first code point of a UTF-8 text; false when the text does not start
// with a well-formed one.
bool decode_utf8(const char* text, size_t capacity, uint32_t& code_point) {
  struct Lead {
    uint8_t mask, value;
    int length;
    uint32_t minimum;  // smaller values are overlong encodings
  };
  constexpr Lead kLeads[] = {
      {0x80, 0x00, 1, 0}, {0xE0, 0xC0, 2, 0x80}, {0xF0, 0xE0, 3, 0x800}, {0xF8, 0xF0, 4, 0x10000}};
  constexpr uint32_t kLastCodePoint = 0x10FFFF;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  if (capacity == 0 || bytes[0] == 0) return false;
  for (const Lead& lead : kLeads) {
    if ((bytes[0] & lead.mask) != lead.value) continue;
    if (size_t(lead.length) > capacity) return false;
    uint32_t value = bytes[0] & uint8_t(~lead.mask);
    for (int i = 1; i < lead.length; ++i) {
      if ((bytes[i] & 0xC0) != 0x80) return false;
      value = value << 6 | (bytes[i] & 0x3F);
    }
    if (value < lead.minimum || value > kLastCodePoint) return false;
    code_point = value;
    return true;
  }
  return false;
}

InputEvent translate_text(const SDL_TextInputEvent& text, uint16_t text_mods) {
  InputEvent event;
  event.mods = translate_mods(text_mods);
  if (event.mods & (kModCtrl | kModLeftAlt)) return {};  // the key press gave the code
  uint32_t code_point = 0;
  if (!decode_utf8(text.text, sizeof text.text, code_point)) return {};
  event.kind = InputEvent::Kind::KeyDown;
  event.character = int(code_point);
  return event;
}

InputEvent translate_button(const SDL_MouseButtonEvent& button) {
  InputEvent event;
  event.kind = InputEvent::Kind::MouseDown;
  event.x = button.x;
  event.y = button.y;
  event.button = button.button;  // SDL numbers them 1 left, 2 middle, 3 right
  return event;
}

// ---------------------------------------------------------------------------
// Window

bool parse_coordinate(const char*& text, int& value) {
  char* end = nullptr;
  errno = 0;
  long parsed = std::strtol(text, &end, 10);
  if (end == text || errno != 0 || parsed < -kMaxWindowCoordinate || parsed > kMaxWindowCoordinate)
    return false;
  value = int(parsed);
  text = end;
  return true;
}

void append_utf8(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += char(code_point);
  } else if (code_point < 0x800) {
    out += char(0xC0 | code_point >> 6);
    out += char(0x80 | (code_point & 0x3F));
  } else {
    out += char(0xE0 | code_point >> 12);
    out += char(0x80 | (code_point >> 6 & 0x3F));
    out += char(0x80 | (code_point & 0x3F));
  }
}

// The console's texts are code page 437; window titles are UTF-8.
std::string caption_utf8(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < kMaxCaptionBytes; ++i) {
    auto code = uint8_t(text[i]);
    append_utf8(out, code < 0x80 ? code : cp437_to_unicode(code));
  }
  return out;
}

// The factor a new window starts at: VORN_SCALE when it holds one, else the
// largest that suits the usable area of the first display; 1 in full screen
// (the screen mode is the console's size) and where the display is unknown.
int choose_scale(int width, int height, bool full_screen) {
  if (const int asked = parse_scale(std::getenv(kScaleVariable))) return asked;
  if (full_screen) return 1;
  SDL_Rect area;
  if (SDL_GetDisplayUsableBounds(0, &area) != 0) return 1;
  return start_scale(width, height, area.w, area.h);
}

bool start_video(std::string& error) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // SIGINT and SIGTERM end the program as usual
  // The console draws in software: show its pixels through the window
  // system's own image transfer, not through an OpenGL texture.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // an idle menu may let it start
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  std::atexit(SDL_Quit);  // restores the screen mode however the program ends
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Translation

unsigned translate_mods(uint16_t sdl_mods) {
  unsigned mods = 0;
  for (const ModMap& map : kMods)
    if (sdl_mods & map.sdl) mods |= map.console;
  return mods;
}

InputEvent translate_sdl_event(const SDL_Event& event, uint16_t text_mods) {
  switch (event.type) {
    case SDL_KEYDOWN:
      return translate_key(event.key);
    case SDL_TEXTINPUT:
      return translate_text(event.text, text_mods);
    case SDL_MOUSEBUTTONDOWN:
      return translate_button(event.button);
    default:
      return other_event();
  }
}

WindowPlace window_place(const char* window_pos, const char* centered) {
  WindowPlace place;
  if (window_pos) {
    const char* text = window_pos;
    int x = 0, y = 0;
    if (parse_coordinate(text, x) && *text++ == ',' && parse_coordinate(text, y)) {
      place.x = x;
      place.y = y;
      return place;
    }
    if (std::strcmp(window_pos, "center") == 0) centered = window_pos;
  }
  if (centered) place.x = place.y = SDL_WINDOWPOS_CENTERED;
  return place;
}

// ---------------------------------------------------------------------------
// Key repeat

void KeyRepeat::press(int scancode, const InputEvent& event, uint64_t now_ms) {
  scancode_ = scancode;
  event_ = event;
  next_ms_ = now_ms + kDelayMs;
}

void KeyRepeat::text(const InputEvent& event) {
  if (scancode_ != kNone && event_.kind == InputEvent::Kind::None) event_ = event;
}

void KeyRepeat::release(int scancode) {
  if (scancode == scancode_) clear();
}

bool KeyRepeat::due(uint64_t now_ms, InputEvent& event) {
  if (scancode_ == kNone || event_.kind != InputEvent::Kind::KeyDown || now_ms < next_ms_)
    return false;
  event = event_;
  next_ms_ = now_ms + kIntervalMs;
  return true;
}

int KeyRepeat::due_in(uint64_t now_ms, int limit) const {
  if (scancode_ == kNone || event_.kind != InputEvent::Kind::KeyDown) return limit;
  if (now_ms >= next_ms_) return 0;
  return int(std::min<uint64_t>(next_ms_ - now_ms, uint64_t(std::max(limit, 0))));
}

// ---------------------------------------------------------------------------
// The front end

std::unique_ptr<Frontend> make_sdl_frontend() { return std::make_unique<SdlFrontend>(); }

SdlFrontend::~SdlFrontend() {
  close_window();
  if (started_video_) SDL_Quit();
}

bool SdlFrontend::open(int width, int height, int scale, bool full_screen, std::string& error,
                       std::string& which) {
  if (!started_video_ && !start_video(error)) {
    which = "init";
    return false;
  }
  started_video_ = true;
  close_window();
  which = "video";
  if (width <= 0 || height <= 0 || width > kMaxConsoleSide || height > kMaxConsoleSide) {
    error = "window size out of range";
    return false;
  }
  if (scale <= 0) scale = choose_scale(width, height, full_screen);
  scale = std::min(scale, kMaxScale);
  const WindowPlace place =
      window_place(std::getenv("SDL_VIDEO_WINDOW_POS"), std::getenv("SDL_VIDEO_CENTERED"));
  window_ = SDL_CreateWindow(caption_.c_str(), place.x, place.y, width * scale, height * scale,
                             full_screen ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_RESIZABLE);
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    error = SDL_GetError();
    close_window();
    return false;
  }
  SDL_SetWindowMinimumSize(window_, width, height);
  frame_width_ = width;
  frame_height_ = height;
  frame_.assign(size_t(frame_width_) * size_t(frame_height_), 0);
  view_ = place_console(width, height, width * scale, height * scale, scale);
  SDL_StartTextInput();
  wait_handle_ = sdl_window_wait_handle(window_);
  pump_due_ = true;
  return true;
}

void SdlFrontend::close_window() {
  repeat_.clear();
  wait_handle_ = -1;
  if (!window_) return;
  SDL_StopTextInput();
  SDL_DestroyWindow(window_);
  window_ = nullptr;
  frame_.clear();
  frame_width_ = frame_height_ = 0;
}

void SdlFrontend::set_caption(const std::string& text) {
  caption_ = caption_utf8(text);
  if (window_) SDL_SetWindowTitle(window_, caption_.c_str());
}

bool SdlFrontend::headless() const {
  const char* driver = SDL_GetCurrentVideoDriver();
  return !driver || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0;
}

void SdlFrontend::present(const PixelView& view) {
  if (!window_ || !view.pixels || view.width <= 0) return;
  const int cols = std::min(view.width, frame_width_);
  const int rows = std::min(view.height, frame_height_);
  for (int y = 0; y < rows; ++y)
    std::copy_n(view.pixels + size_t(y) * size_t(view.width), cols,
                frame_.data() + size_t(y) * size_t(frame_width_));
  show_frame();
}

// Shows the frame at the largest factor that fits the window surface as it
// is now (a resized window, or a full-screen mode larger than asked).
void SdlFrontend::show_frame() {
  if (!window_) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);  // new after a size change
  if (!surface) return;
  view_ = fit_console(frame_width_, frame_height_, surface->w, surface->h);
  fill_border(surface);
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  draw_console(surface);
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(window_);
  pump_due_ = true;  // the update waits for a reply; events may have come with it
}

// The four bands around the console.
void SdlFrontend::fill_border(SDL_Surface* surface) {
  const int right = view_.left + frame_width_ * view_.scale;
  const int bottom = view_.top + frame_height_ * view_.scale;
  const SDL_Rect bands[] = {
      {0, 0, surface->w, view_.top},
      {0, bottom, surface->w, surface->h - bottom},
      {0, view_.top, view_.left, bottom - view_.top},
      {right, view_.top, surface->w - right, bottom - view_.top},
  };
  const Uint32 colour = SDL_MapRGB(surface->format, kBorderGrey, kBorderGrey, kBorderGrey);
  for (const SDL_Rect& band : bands)
    if (band.w > 0 && band.h > 0) SDL_FillRect(surface, &band, colour);
}

// The frame into the locked surface at the viewport, each pixel a square of
// the factor, clipped to the surface.
void SdlFrontend::draw_console(SDL_Surface* surface) {
  const int scale = view_.scale;
  const int cols = std::min(frame_width_ * scale, surface->w - view_.left);
  const int rows = std::min(frame_height_ * scale, surface->h - view_.top);
  if (cols <= 0 || rows <= 0) return;
  const int bytes = surface->format->BytesPerPixel;
  auto* origin = static_cast<uint8_t*>(surface->pixels) +
                 size_t(view_.top) * size_t(surface->pitch) + size_t(view_.left) * size_t(bytes);
  if (scale == 1) {  // the usual case: the frame is converted whole
    SDL_ConvertPixels(cols, rows, kFramePixelFormat, frame_.data(),
                      frame_width_ * kFrameBytesPerPixel, surface->format->format, origin,
                      surface->pitch);
    return;
  }
  row_.resize(size_t(cols));
  for (int y = 0; y < rows; ++y) {
    if (y % scale == 0) {
      const uint32_t* source = frame_.data() + size_t(y / scale) * size_t(frame_width_);
      for (int x = 0; x < cols; ++x) row_[size_t(x)] = source[x / scale];
    }
    SDL_ConvertPixels(cols, 1, kFramePixelFormat, row_.data(), cols * kFrameBytesPerPixel,
                      surface->format->format, origin + size_t(y) * size_t(surface->pitch),
                      surface->pitch);
  }
}

void SdlFrontend::pump(uint64_t now_ms) {
  SDL_PumpEvents();
  last_pump_ms_ = now_ms;
  pump_due_ = false;
}

// Events fetched from the connection but not yet taken, or a repeat due,
// answer 0: a wait on the connection would not see them.
int SdlFrontend::event_due_ms(int ms) {
  if (!window_) return ms;
  const uint64_t now = SDL_GetTicks64();
  if (pump_due_) pump(now);
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return 0;
  if (now - last_input_ms_ < kInputSettleMs) ms = std::min(ms, int(kPumpIntervalMs));
  return repeat_.due_in(now, ms);
}

void SdlFrontend::input_ready() {
  pump_due_ = true;
  last_input_ms_ = SDL_GetTicks64();
}

bool SdlFrontend::poll_event(InputEvent& event) {
  if (!window_) return false;
  const uint64_t now = SDL_GetTicks64();
  if (pump_due_ || now - last_pump_ms_ >= kPumpIntervalMs) pump(now);
  SDL_Event sdl_event;
  for (int n = 0; n < kMaxEventsPerPoll &&
                  SDL_PeepEvents(&sdl_event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
       ++n) {
    InputEvent taken = take(sdl_event);
    if (taken.kind != InputEvent::Kind::None) {
      event = taken;
      return true;
    }
  }
  return repeat_.due(now, event);
}

// One SDL event through the front end's state: the modifiers of the latest
// key event (for the text input that follows it), the key repeat, repaints.
InputEvent SdlFrontend::take(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      key_mods_ = event.key.keysym.mod;
      text_is_repeat_ = event.key.repeat != 0;
      InputEvent translated = translate_sdl_event(event, key_mods_);
      bool repeats =
          translated.kind == InputEvent::Kind::None ||
          (translated.kind == InputEvent::Kind::KeyDown && !is_modifier(translated.symbol));
      if (!text_is_repeat_ && repeats)
        repeat_.press(event.key.keysym.scancode, translated, SDL_GetTicks64());
      return translated;
    }
    case SDL_KEYUP:
      key_mods_ = event.key.keysym.mod;
      repeat_.release(event.key.keysym.scancode);
      break;
    case SDL_TEXTINPUT: {
      if (text_is_repeat_) {
        text_is_repeat_ = false;
        return {};
      }
      InputEvent translated = translate_sdl_event(event, key_mods_);
      if (translated.kind == InputEvent::Kind::KeyDown) repeat_.text(translated);
      return translated;
    }
    case SDL_MOUSEBUTTONDOWN:
      return take_click(event);
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
          event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
        show_frame();
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) repeat_.clear();
      break;
    default:
      break;
  }
  return translate_sdl_event(event, key_mods_);
}

// A click in console pixels; a click on the border is no click.
InputEvent SdlFrontend::take_click(const SDL_Event& event) {
  InputEvent click = translate_sdl_event(event, key_mods_);
  if (window_to_console(view_, click.x, click.y, click.x, click.y)) return click;
  InputEvent other;
  other.kind = InputEvent::Kind::Other;
  return other;
}

}  // namespace vorn
