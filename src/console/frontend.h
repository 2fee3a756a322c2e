// What the console needs of a window system: open a window, show the pixel
// buffer, and hand over input events in the neutral form below. The SDL
// front end lives in src/platform/; tests use a scripted front end.
// Key symbols use the console's own numbering (the key-code table of
// keycodes.h), so nothing above this interface knows the window system.
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

// Modifier bits of an input event.
enum KeyMod : unsigned {
  kModShift = 1u << 0,
  kModCaps = 1u << 1,
  kModCtrl = 1u << 2,
  kModLeftAlt = 1u << 3,
  kModNumLock = 1u << 4,
};

struct InputEvent {
  enum class Kind { None, KeyDown, MouseDown, Other };
  Kind kind = Kind::None;
  int character = 0;  // the character the key produced (Unicode), 0 for none
  int symbol = 0;     // key symbol (keycodes.h), 0 for none
  unsigned mods = 0;  // KeyMod bits
  int x = 0, y = 0;   // mouse position in console pixels
  int button = 0;     // 1 left, 3 right
};

// One character cell of the console's text grid: the code page 437 code
// last drawn there and its colours (0xRRGGBB).
struct Cell {
  uint8_t code = ' ';
  uint32_t fg = 0;
  uint32_t bg = 0;
};

// A read-only view of the console handed to the front end: its pixels, and
// the text grid beside them for front ends that show characters. A cell whose
// pixels are not its glyph's holds a pixel drawing.
struct PixelView {
  const uint32_t* pixels = nullptr;  // 0xRRGGBB per pixel, row after row
  int width = 0;
  int height = 0;
  const Cell* cells = nullptr;  // cols x rows, row after row; may be null
  int cols = 0;
  int rows = 0;
  // The cell where the console's cursor bar is drawn (0-based), -1 when none
  // is; a thick bar reaches into the cell below.
  int cursor_col = -1;
  int cursor_row = -1;
};

class Frontend {
public:
  virtual ~Frontend() = default;
  // Opens (or reopens) the window for a console of width x height pixels,
  // each shown as scale x scale (0: the front end chooses the factor); false
  // with a message in `error` on failure. `which` is "init" or "video" for
  // the two failure texts of the console.
  virtual bool open(int width, int height, int scale, bool full_screen, std::string& error,
                    std::string& which) = 0;
  virtual void set_caption(const std::string& text) = 0;
  // Takes the next queued event without waiting; false when the queue is empty.
  virtual bool poll_event(InputEvent& event) = 0;
  // Shows the pixels (magnified to the window's factor).
  virtual void present(const PixelView& view) = 0;
  // True when nobody watches (dummy video driver): a spent key script ends the run.
  virtual bool headless() const = 0;

  // Waiting without polling (console_wait_input). The descriptor that turns
  // readable when the window system has input for the program; -1 when the
  // front end cannot be waited on (the console then polls in short pauses).
  virtual int wait_handle() const { return -1; }
  // Milliseconds, at most ms, until poll_event may give an event without new
  // input on wait_handle: 0 when events are queued already, the time to a
  // key repeat, or ms when nothing falls due.
  virtual int event_due_ms(int ms) { return ms; }
  // wait_handle turned readable: the next poll_event fetches the events.
  virtual void input_ready() {}
};

// A front end that has no window: events come from a queue the test fills.
class NullFrontend final : public Frontend {
public:
  bool open(int, int, int, bool, std::string&, std::string&) override { return true; }
  void set_caption(const std::string& text) override { caption = text; }
  bool poll_event(InputEvent& event) override;
  void present(const PixelView&) override { ++presents; }
  bool headless() const override { return true; }
  void push(const InputEvent& event);

  std::string caption;
  int presents = 0;

private:
  static constexpr int kQueueSize = 64;
  InputEvent queue_[kQueueSize];
  int head_ = 0;
  int count_ = 0;
};

}  // namespace vorn
