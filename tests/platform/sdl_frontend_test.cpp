// The SDL2 front end: SDL events to key codes (through the console's own key
// translation), the key repeat timing, the window position variables, and the
// real window under SDL's dummy video driver (whole factors, the border of a
// resized window and clicks mapped back through it, captions, the event
// filter that keeps one key press one key).
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/keycodes.h"
#include "platform/sdl_frontend.h"

namespace vorn {
namespace {

using Kind = InputEvent::Kind;

// Builds a press event; the scancode is derived from the keycode so both fields agree, and a
// nonzero repeat marks SDL's own auto-repeat.
SDL_Event key_down(SDL_Keycode sym, uint16_t mod, uint8_t repeat = 0) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat;
  event.key.keysym.sym = sym;
  event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event key_up(SDL_Keycode sym) {
  // A release is a press event with no modifiers whose type and state are turned to the released
  // kind.
  SDL_Event event = key_down(sym, KMOD_NONE);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

SDL_Event text_input(const char* utf8) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  // Copies at most one byte less than the buffer, so the zero-initialised event keeps a
  // terminator; a lone lead byte such as "\xC3" is passed on as it is.
  std::strncpy(event.text.text, utf8, sizeof event.text.text - 1);
  return event;
}

SDL_Event mouse_down(int x, int y, uint8_t button) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = button;
  event.button.state = SDL_PRESSED;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// An event carrying only its type, every other field zero.
SDL_Event plain(uint32_t type) {
  SDL_Event event{};
  event.type = type;
  return event;
}

// The code key_wait returns for an event; 0 when it gives none.
int final_code(const InputEvent& event) {
  int code = key_event_code(event);
  // key_wait_code is applied only to a nonzero key code, so events without a code give 0 rather
  // than passing 0 through.
  return code != 0 ? key_wait_code(code) : 0;
}

struct Case {
  const char* name;
  SDL_Event event;
  // translate_sdl_event takes these separately because a text event does not carry the modifiers
  // of its key press.
  uint16_t text_mods;  // modifiers of the key press behind a text input event
  Kind kind;
  int character;
  int symbol;
  unsigned mods;
  int code;  // what key_wait answers, 0 for nothing
};

TEST(SdlKeys, EventsTranslateToTheConsoleKeyCodes) {
  const uint16_t kNone = KMOD_NONE;
  // Presses and their following text events come in pairs: with left Alt or Ctrl the press yields
  // the key and its text gives nothing, while a printable key without them gives nothing on press
  // and arrives as text. Keypad keys give navigation symbols without Num Lock and text with it.
  // Modifier keys and F15 give key events whose final code is 0, and malformed UTF-8 or a system
  // repeat gives no event at all.
  const Case cases[] = {
      {"Alt-T", key_down(SDLK_t, KMOD_LALT), kNone, Kind::KeyDown, 't', 't', kModLeftAlt, 628},
      {"text of Alt-T", text_input("t"), KMOD_LALT, Kind::None, 0, 0, 0, 0},
      {"Alt-Shift-T", key_down(SDLK_t, KMOD_LALT | KMOD_LSHIFT), kNone, Kind::KeyDown, 't', 't',
       kModLeftAlt | kModShift, 628},
      {"right Alt is no Alt", key_down(SDLK_t, KMOD_RALT), kNone, Kind::None, 0, 0, 0, 0},
      {"Shift-a press", key_down(SDLK_a, KMOD_LSHIFT), kNone, Kind::None, 0, 0, 0, 0},
      {"Shift-a text", text_input("A"), KMOD_LSHIFT, Kind::KeyDown, 'A', 0, kModShift, 'A'},
      {"Caps Lock a", text_input("a"), KMOD_CAPS, Kind::KeyDown, 'a', 0, kModCaps, 'A'},
      {"Ctrl-C", key_down(SDLK_c, KMOD_LCTRL), kNone, Kind::KeyDown, 3, 'c', kModCtrl, 3},
      {"text of Ctrl-C", text_input("c"), KMOD_RCTRL, Kind::None, 0, 0, 0, 0},
      {"keypad 8", key_down(SDLK_KP_8, kNone), kNone, Kind::KeyDown, 0, 264, 0, key::kUp},
      {"keypad 3", key_down(SDLK_KP_3, kNone), kNone, Kind::KeyDown, 0, 259, 0, key::kPageDown},
      {"keypad .", key_down(SDLK_KP_PERIOD, kNone), kNone, Kind::KeyDown, 0, 266, 0, key::kDelete},
      {"keypad 8, Num Lock", key_down(SDLK_KP_8, KMOD_NUM), kNone, Kind::None, 0, 0, 0, 0},
      {"its text", text_input("8"), KMOD_NUM, Kind::KeyDown, '8', 0, kModNumLock, '8'},
      {"keypad +", key_down(SDLK_KP_PLUS, kNone), kNone, Kind::None, 0, 0, 0, 0},
      {"Return", key_down(SDLK_RETURN, kNone), kNone, Kind::KeyDown, 13, 13, 0, key::kReturn},
      {"keypad Enter", key_down(SDLK_KP_ENTER, kNone), kNone, Kind::KeyDown, 13, 271, 0,
       key::kReturn},
      {"Escape", key_down(SDLK_ESCAPE, kNone), kNone, Kind::KeyDown, 27, 27, 0, key::kEscape},
      {"Backspace", key_down(SDLK_BACKSPACE, kNone), kNone, Kind::KeyDown, 8, 8, 0, 8},
      {"Tab", key_down(SDLK_TAB, kNone), kNone, Kind::KeyDown, 9, 9, 0, 9},
      {"Delete", key_down(SDLK_DELETE, kNone), kNone, Kind::KeyDown, 127, 127, 0, 127},
      {"Up", key_down(SDLK_UP, kNone), kNone, Kind::KeyDown, 0, 273, 0, key::kUp},
      {"Page Down", key_down(SDLK_PAGEDOWN, kNone), kNone, Kind::KeyDown, 0, 281, 0, 281},
      {"F1", key_down(SDLK_F1, kNone), kNone, Kind::KeyDown, 0, 282, 0, 282},
      {"F12", key_down(SDLK_F12, kNone), kNone, Kind::KeyDown, 0, 293, 0, 293},
      {"F15", key_down(SDLK_F15, kNone), kNone, Kind::KeyDown, 0, 296, 0, 0},
      {"left Shift", key_down(SDLK_LSHIFT, KMOD_LSHIFT), kNone, Kind::KeyDown, 0, 304, kModShift,
       0},
      {"Num Lock", key_down(SDLK_NUMLOCKCLEAR, KMOD_NUM), kNone, Kind::KeyDown, 0, 300, kModNumLock,
       0},
      {"Windows key", key_down(SDLK_LGUI, KMOD_LGUI), kNone, Kind::Other, 0, 0, 0, 0},
      {"ae", text_input("\xC3\xA6"), kNone, Kind::KeyDown, 0xE6, 0, 0, 145},
      {"O slash", text_input("\xC3\x98"), kNone, Kind::KeyDown, 0xD8, 0, 0, 153},
      {"euro sign", text_input("\xE2\x82\xAC"), kNone, Kind::KeyDown, 0x20AC, 0, 0, 0},
      {"broken UTF-8", text_input("\xC3"), kNone, Kind::None, 0, 0, 0, 0},
      {"overlong UTF-8", text_input("\xC0\xAF"), kNone, Kind::None, 0, 0, 0, 0},
      {"system repeat", key_down(SDLK_UP, kNone, 1), kNone, Kind::None, 0, 0, 0, 0},
      {"key release", key_up(SDLK_a), kNone, Kind::Other, 0, 0, 0, 0},
      {"close button", plain(SDL_QUIT), kNone, Kind::Other, 0, 0, 0, 0},
      {"mouse motion", plain(SDL_MOUSEMOTION), kNone, Kind::Other, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InputEvent event = translate_sdl_event(c.event, c.text_mods);
    EXPECT_EQ(event.kind, c.kind);
    // Only key presses have fields to compare; every other result is checked by its kind alone.
    if (c.kind != Kind::KeyDown) continue;
    EXPECT_EQ(event.character, c.character);
    EXPECT_EQ(event.symbol, c.symbol);
    EXPECT_EQ(event.mods, c.mods);
    EXPECT_EQ(final_code(event), c.code);
  }
}

TEST(SdlKeys, MouseButtonsKeepWindowPixels) {
  // Without an open window the coordinates are kept as given, and SDL's button numbers pass
  // through: right is 3, left is 1.
  InputEvent right = translate_sdl_event(mouse_down(101, 51, SDL_BUTTON_RIGHT), 0);
  EXPECT_EQ(right.kind, Kind::MouseDown);
  EXPECT_EQ(right.x, 101);
  EXPECT_EQ(right.y, 51);
  EXPECT_EQ(right.button, 3);
  EXPECT_EQ(translate_sdl_event(mouse_down(0, 0, SDL_BUTTON_LEFT), 0).button, 1);
}

// A press at 1000 makes the first repeat due at 1500, then each next one 30 ms after the last
// repeat delivered. A poll as late as 5000 yields a single repeat, and the next falls due at 5030,
// counted from that poll rather than caught up.
TEST(KeyRepeatTiming, FirstAfter500MsThenEvery30UntilRelease) {
  KeyRepeat repeat;
  InputEvent up;
  up.kind = Kind::KeyDown;
  up.symbol = key::kUp;
  repeat.press(7, up, 1000);
  InputEvent out;
  EXPECT_FALSE(repeat.due(1499, out));
  ASSERT_TRUE(repeat.due(1500, out));
  EXPECT_EQ(out.symbol, key::kUp);
  EXPECT_FALSE(repeat.due(1529, out));
  EXPECT_TRUE(repeat.due(1530, out));
  EXPECT_FALSE(repeat.due(1531, out));
  EXPECT_TRUE(repeat.due(5000, out));   // a late poll gets one repeat,
  EXPECT_FALSE(repeat.due(5001, out));  // not a burst
  repeat.release(8);                    // another key's release changes nothing
  EXPECT_TRUE(repeat.due(5030, out));
  // Only the release of the held key, id 7, ends the repeat.
  repeat.release(7);
  EXPECT_FALSE(repeat.due(9000, out));
}

// How long a wait may sleep before the held key's next repeat.
TEST(KeyRepeatTiming, DueInBoundsAWait) {
  // due_in(now, limit) gives the smaller of the limit and the time to the next repeat, with 0 when
  // overdue. A press at 1000 makes 1400 give 1500 - 1400 = 100, and after the repeat delivered at
  // 1600 the next one is 30 ms away.
  KeyRepeat repeat;
  EXPECT_EQ(repeat.due_in(0, 250), 250) << "no key held";
  InputEvent up;
  up.kind = Kind::KeyDown;
  up.symbol = key::kUp;
  repeat.press(7, up, 1000);
  EXPECT_EQ(repeat.due_in(1000, 250), 250);
  EXPECT_EQ(repeat.due_in(1400, 250), 100);
  EXPECT_EQ(repeat.due_in(1600, 250), 0) << "overdue";
  InputEvent out;
  ASSERT_TRUE(repeat.due(1600, out));
  EXPECT_EQ(repeat.due_in(1600, 250), 30);
  repeat.release(7);
  EXPECT_EQ(repeat.due_in(1700, 250), 250);
}

TEST(KeyRepeatTiming, TypedKeyRepeatsItsText) {
  KeyRepeat repeat;
  // A press whose event is empty has nothing to repeat until text() supplies the character; after
  // that the repeat due at 600 carries it.
  repeat.press(4, InputEvent{}, 0);  // the character follows as text
  InputEvent out;
  EXPECT_FALSE(repeat.due(600, out));
  InputEvent text;
  text.kind = Kind::KeyDown;
  text.character = 'x';
  repeat.text(text);
  ASSERT_TRUE(repeat.due(600, out));
  EXPECT_EQ(out.character, 'x');
}

TEST(WindowPlace, FollowsThePositionVariables) {
  struct PlaceCase {
    const char* pos;
    const char* centered;
    int x, y;
  };
  const int kAny = SDL_WINDOWPOS_UNDEFINED, kMid = SDL_WINDOWPOS_CENTERED;
  // A valid "x,y" wins over the centred flag, and "center" or the flag alone centres the window. A
  // single number, non-numbers or an out-of-range value leave the place undefined.
  const PlaceCase cases[] = {
      {"120,21", nullptr, 120, 21},   {"120,21", "1", 120, 21},
      {nullptr, "1", kMid, kMid},     {"center", nullptr, kMid, kMid},
      {nullptr, nullptr, kAny, kAny}, {"12", nullptr, kAny, kAny},
      {"x,y", nullptr, kAny, kAny},   {"99999999,5", nullptr, kAny, kAny},
  };
  for (const PlaceCase& c : cases) {
    WindowPlace place = window_place(c.pos, c.centered);
    EXPECT_EQ(place.x, c.x) << (c.pos ? c.pos : "-");
    EXPECT_EQ(place.y, c.y) << (c.pos ? c.pos : "-");
  }
}

// The real front end on SDL's dummy driver (the test environment selects it).
class SdlWindow : public ::testing::Test {
 protected:
  // The driver must be chosen before the window opens; the 1 overwrites any value already set.
  void SetUp() override { setenv("SDL_VIDEODRIVER", "dummy", 1); }
  bool open(int w, int h, int scale) {
    std::string error, which;
    bool opened = front.open(w, h, scale, false, error, which);
    // which and error name the step that failed and why, so a failed open explains itself in the
    // test output.
    EXPECT_TRUE(opened) << which << ": " << error;
    return opened;
  }
  // The colour the window surface shows at x, y.
  uint32_t shown(int x, int y) {
    SDL_Surface* surface = SDL_GetWindowSurface(front.window());
    const auto* row = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch;
    uint32_t raw = 0;
    // Copies one pixel's bytes into raw and lets SDL_GetRGB decode them by the surface format,
    // then packs 0xRRGGBB to compare with the console's pixels.
    std::memcpy(&raw, row + x * surface->format->BytesPerPixel, surface->format->BytesPerPixel);
    uint8_t r = 0, g = 0, b = 0;
    SDL_GetRGB(raw, surface->format, &r, &g, &b);
    return uint32_t(r) << 16 | uint32_t(g) << 8 | b;
  }
  bool poll(InputEvent& event) { return front.poll_event(event); }
  SdlFrontend front;
};

TEST_F(SdlWindow, ReopensDoubledAndShowsEveryPixelAsTwoByTwo) {
  ASSERT_TRUE(open(640, 480, 1));
  // Under the dummy driver the front end reports itself headless.
  EXPECT_TRUE(front.headless());
  int w = 0, h = 0;
  SDL_GetWindowSize(front.window(), &w, &h);
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);

  // A second open on the same front end with scale 2 gives a window of twice the pixel size, 128 x
  // 96.
  ASSERT_TRUE(open(64, 48, 2));
  SDL_GetWindowSize(front.window(), &w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 96);
  std::vector<uint32_t> pixels(64 * 48);
  // The pattern gives neighbouring pixels different colours, masked to 24 bits to match the
  // 0xRRGGBB form shown() returns.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 0x010203) & 0xFFFFFF;
  front.present(PixelView{pixels.data(), 64, 48});
  for (int y : {0, 7, 47})
    for (int x : {0, 13, 63}) {
      uint32_t want = pixels[size_t(y * 64 + x)];
      // Both opposite corners of each pixel's 2 x 2 block must show its colour.
      EXPECT_EQ(shown(2 * x, 2 * y), want);
      EXPECT_EQ(shown(2 * x + 1, 2 * y + 1), want);
    }
}

SDL_Event mouse_at(int x, int y) {
  SDL_Event event{};
  event.type = SDL_MOUSEBUTTONDOWN;
  event.button.button = SDL_BUTTON_LEFT;
  event.button.x = x;
  event.button.y = y;
  return event;
}

// A window made larger than the console shows it at the largest whole factor
// that fits, centred on a dark border; clicks come back in console pixels,
// clicks on the border not at all.
TEST_F(SdlWindow, ResizedWindowCentresTheConsoleAndMapsClicksBack) {
  ASSERT_TRUE(open(64, 48, 1));
  SDL_SetWindowSize(front.window(), 200, 120);  // factor 2: 128 x 96 at 36, 12
  std::vector<uint32_t> pixels(64 * 48, 0xFFFFFF);
  pixels[5 * 64 + 10] = 0xFF0000;
  front.present(PixelView{pixels.data(), 64, 48});
  // The width allows 200 / 64 = 3 and the height 120 / 48 = 2, so the factor is 2 and the 128 x 96
  // image is centred at (200 - 128) / 2 = 36 and (120 - 96) / 2 = 12.
  EXPECT_EQ(front.viewport().scale, 2);
  EXPECT_EQ(front.viewport().left, 36);
  EXPECT_EQ(front.viewport().top, 12);
  // 0x181818 is the border colour; x = 35 is the last border column left of the image.
  EXPECT_EQ(shown(0, 0), 0x181818u);
  EXPECT_EQ(shown(35, 60), 0x181818u);
  EXPECT_EQ(shown(36, 12), 0xFFFFFFu);
  // Console pixel (10, 5) at factor 2 covers window pixels 36 + 20..21 and 12 + 10..11.
  EXPECT_EQ(shown(36 + 21, 12 + 11), 0xFF0000u);
  // The image ends at 36 + 128 = 164 and 12 + 96 = 108, so the corner is border.
  EXPECT_EQ(shown(199, 119), 0x181818u);

  InputEvent event;
  // Drains the events the open and resize queued, so only the clicks pushed below are counted.
  while (poll(event)) {
  }
  // The border click at (10, 10) must yield nothing; the last click maps to (127 / 2, 95 / 2) =
  // (63, 47), the console's last pixel.
  SDL_Event clicks[] = {mouse_at(36 + 21, 12 + 11), mouse_at(10, 10), mouse_at(36 + 127, 12 + 95)};
  for (SDL_Event& c : clicks) SDL_PushEvent(&c);
  std::vector<std::pair<int, int>> positions;
  // The loop is capped at 10 polls.
  for (int i = 0; i < 10 && poll(event); ++i)
    if (event.kind == Kind::MouseDown) positions.emplace_back(event.x, event.y);
  EXPECT_EQ(positions, (std::vector<std::pair<int, int>>{{10, 5}, {63, 47}}));
}

// The dummy driver has no connection to wait on: the console polls it.
TEST_F(SdlWindow, DummyDriverGivesNoWaitHandle) {
  // Without an open window there is no handle either.
  EXPECT_EQ(front.wait_handle(), -1) << "no window";
  ASSERT_TRUE(open(640, 480, 1));
  EXPECT_EQ(front.wait_handle(), -1);
  SDL_Event typed = key_down(SDLK_a, KMOD_NONE);
  SDL_PushEvent(&typed);
  // A queued event makes the wait 0 instead of the 250 ms limit.
  EXPECT_EQ(front.event_due_ms(250), 0) << "an event is queued";
}

TEST_F(SdlWindow, CaptionIsShownAsUtf8) {
  ASSERT_TRUE(open(640, 480, 1));
  // Bytes above 0x7F are not copied: each is converted through the console's character set into a
  // two-byte UTF-8 sequence, as the expected title shows.
  front.set_caption("VORN on SDL \x86\xF8");
  EXPECT_STREQ(SDL_GetWindowTitle(front.window()), "VORN on SDL \xC3\xA5\xC2\xB0");
}

TEST_F(SdlWindow, OneKeyPressIsOneKey) {
  ASSERT_TRUE(open(640, 480, 1));
  InputEvent event;
  while (poll(event)) {
  }
  // A plain press with its text, a system repeat with its text, and an Alt press with its text;
  // the filter must turn this into one key per real press.
  SDL_Event typed[] = {key_down(SDLK_a, KMOD_NONE),
                       text_input("a"),
                       key_down(SDLK_a, KMOD_NONE, 1),
                       text_input("a"),  // system repeat
                       key_up(SDLK_a),
                       key_down(SDLK_t, KMOD_LALT),
                       text_input("t"),
                       key_up(SDLK_t)};
  for (SDL_Event& e : typed) SDL_PushEvent(&e);
  std::vector<int> codes;
  for (int i = 0; i < 10 && poll(event); ++i)
    if (event.kind == Kind::KeyDown) codes.push_back(final_code(event));
  // The repeat press and its text are both dropped, and only one event survives for each of the
  // plain press and the Alt press.
  EXPECT_EQ(codes, (std::vector<int>{'a', key::alt('t')}));
}

}  // namespace
}  // namespace vorn
