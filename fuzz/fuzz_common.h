// What the fuzz targets share: the abort that reports a broken invariant,
// the largest input a target looks at, the cutting of an input into pieces,
// a unit on an in-memory link whose answers come from the input, and keys
// from the input typed at a console through a key script.
//
// A target's one-input function is called by its libFuzzer entry point
// (fuzz/entry.cpp) and by the corpus replay test of its layer, so it may
// neither keep state between inputs nor touch anything outside the process.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/key_script.h"
#include "link/memory_link.h"

namespace vorn::fuzz {

constexpr size_t kInputMax = 1 << 16;  // larger inputs find nothing a smaller one misses

inline void require(bool condition) {
  if (!condition) std::abort();
}

inline std::string text_of(const uint8_t* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// The input cut at each zero byte (a zero byte ends a piece; the last piece
// needs none).
inline std::vector<std::string> pieces_of(const uint8_t* data, size_t size) {
  std::vector<std::string> pieces(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0)
      pieces.emplace_back();
    else
      pieces.back() += static_cast<char>(data[i]);
  }
  return pieces;
}

// The input cut into lines at each line feed.
inline std::vector<std::string> pieces_of_lines(const uint8_t* data, size_t size) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n')
      lines.emplace_back();
    else
      lines.back() += static_cast<char>(data[i]);
  }
  return lines;
}

// Cuts the bytes into answer frames (kind, length n, then n payload bytes;
// the sum byte is added here, so the frames pass the receiver's check) and
// puts them into the unit end's outbox, where the tool's reads find them.
inline void queue_answers(MemoryEnd& unit, const uint8_t* data, size_t size) {
  for (size_t i = 0; i + 2 <= size;) {
    const uint8_t kind = data[i];
    const size_t n = data[i + 1];
    const size_t take = std::min(n, size - i - 2);
    uint8_t frame[2 + 255 + 1];
    frame[0] = kind;
    frame[1] = static_cast<uint8_t>(n);
    unsigned sum = 0;
    for (size_t k = 0; k < take; ++k) sum += frame[2 + k] = data[i + 2 + k];
    frame[2 + take] = static_cast<uint8_t>(sum);
    unit.write(frame, static_cast<int>(take + 3));
    i += 2 + take;
  }
}

// The key script line that types the key of one input byte: bytes below
// 0x20 are the editing and moving keys, 0x7F is Delete, any other byte the
// character of that code page 437 code.
inline std::string key_line(uint8_t byte) {
  static constexpr const char* kNamed[] = {
      "<Return>", "<Esc>",    "<Tab>",  "<Backspace>", "<Del>",    "<Ins>",    "<Home>",
      "<End>",    "<PgUp>",   "<PgDn>", "<Up>",        "<Down>",   "<Left>",   "<Right>",
      "<Ctrl-a>", "<Ctrl-q>", "<F1>",   "<Alt-x>",     "<Return>", "<Return>",
  };
  constexpr size_t kNamedCount = sizeof kNamed / sizeof kNamed[0];
  if (byte < 0x20) return kNamed[byte % kNamedCount];
  if (byte == 0x7F) return "<Del>";
  const uint32_t c = byte < 0x80 ? byte : cp437_to_unicode(byte);
  std::string line;
  if (c < 0x80) {
    line += static_cast<char>(c);
  } else if (c < 0x800) {
    line += static_cast<char>(0xC0 | (c >> 6));
    line += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    line += static_cast<char>(0xE0 | (c >> 12));
    line += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    line += static_cast<char>(0x80 | (c & 0x3F));
  }
  return line;
}

// Thrown when the typed keys have run out: it ends whatever question was
// waiting for a key.
struct KeysSpent {};

// Keys from the input, typed at a console as a key script; when they run
// out the question waiting for the next one ends by KeysSpent.
struct TypedKeys {
  TypedKeys(const uint8_t* data, size_t size) {
    for (size_t i = 0; i < size; ++i) text += key_line(data[i]) + "\n";
  }
  // Plays the keys from the first (again, when attached anew).
  void attach(Console& con) {
    script = KeyScript::parse(text);
    con.script = &script;
    con.script_ended = false;
    con.on_script_end = [] { throw KeysSpent{}; };
  }
  std::string text;
  KeyScript script;
};

// A console on a virtual clock without a window, as the tests use it, but
// of 32 x 12 cells: painting pixels is most of the work of a fuzz input,
// and the parsers behind the texts do not care how many cells show them
// (the console clips what falls outside).
constexpr int kQuietConsoleWidth = 32 * kCellWidth;
constexpr int kQuietConsoleHeight = 12 * kCellHeight;

inline void quiet_console(Console& con, Clock& clock, Frontend& frontend) {
  con.frontend = &frontend;
  con.clock = &clock;
  console_reset(con, kQuietConsoleWidth, kQuietConsoleHeight);
}

struct QuietConsole {
  QuietConsole() { quiet_console(con, clock, frontend); }
  VirtualClock clock;
  NullFrontend frontend;
  Console con;
};

}  // namespace vorn::fuzz
