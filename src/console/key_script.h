// Automation: a key script played as if typed (VORN_KEYS), and screen dumps
// of the text grid (VORN_SCREEN). Script format, one item per line: a plain
// line types its characters; <Return>, <Esc>, <Tab>, <Backspace>, <Del>,
// <Ins>, <Home>, <End>, <PgUp>, <PgDn>, <Up>, <Down>, <Left>, <Right>,
// <F1>..<F12>, <Ctrl-x>, <Alt-x> send one key; <wait N> waits N ms;
// <until TEXT> waits until the screen shows TEXT (at most kUntilLimitMs, then
// the script goes on); <click X Y> and <rclick X Y> click at console pixel
// X, Y; <screen> dumps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

struct Console;

// The longest an <until TEXT> item waits: long enough for a loaded machine
// running sanitizer builds side by side, short enough to end a stuck run.
constexpr int kUntilLimitMs = 60 * 1000;

struct ScriptItem {
  enum class Kind { Key, Wait, Until, Click, RightClick, Screen };
  Kind kind = Kind::Key;
  int value = 0;  // key code or milliseconds
  int x = 0, y = 0;
  std::string text;  // what an <until TEXT> item waits for (UTF-8, as in a dump)
};

class KeyScript {
public:
  // Parses a script text; unknown <...> items are typed as plain text.
  static KeyScript parse(const std::string& text);
  // Loads a script file; false when it cannot be read.
  static bool load(const std::string& path, KeyScript& script);

  bool done() const { return next_ >= items_.size(); }
  const ScriptItem& peek() const { return items_[next_]; }
  void advance() { ++next_; }
  const std::vector<ScriptItem>& items() const { return items_; }

  std::string screen_path;  // where dumps go (VORN_SCREEN); empty: no dumps

private:
  std::vector<ScriptItem> items_;
  size_t next_ = 0;
};

// Appends one dump of the first 40 rows of 80 cells to the file: each row as
// UTF-8 (code page 437 mapped to Unicode), then a line holding a form feed.
bool write_screen_dump(const Console& con, const std::string& path);
// The dump text of the console (same layout as the file).
std::string screen_dump_text(const Console& con);

// Code page 437 to Unicode.
uint32_t cp437_to_unicode(uint8_t code);
// Appends the UTF-8 bytes of a code point.
void utf8_append(std::string& out, uint32_t code_point);
// Unicode to code page 437; 0 when it has no code there.
uint8_t unicode_to_cp437(uint32_t code_point);

}  // namespace vorn
