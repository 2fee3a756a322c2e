// What the prompts share (prompt_line.cpp, prompt_number.cpp, prompt_choice.cpp,
// prompt_yes_no.cpp, prompt_file.cpp, prompt_wait.cpp): the answer codes, the
// cursor shape, the bell, and the printing of a field's characters, where a
// control code shows as a blank so that every character keeps one cell.
// Internal to console/; callers use prompts.h.
#pragma once

#include "console/console.h"
#include "console/keycodes.h"
#include "console/prompts.h"

namespace vorn {
namespace prompt_parts {

constexpr int kBell = 7;
// console_cursor_shape: 5 or less is the thick (overwrite) cursor, above 5 the thin one.
constexpr int kThickCursorShape = 1;
constexpr int kThinCursorShape = 12;
constexpr int kAnswerAccepted = key::kReturn;
constexpr int kAnswerAbandoned = key::kEscape;

inline bool printable(int k) { return (k >= 32 && k <= 126) || (k >= 134 && k <= 157); }

inline void bell(Console& con) { console_putc(con, kBell); }

// Prints one character of a field; a control code shows as a blank so that
// every character of a field keeps exactly one cell.
inline void put_cell(Console& con, char c) {
  const auto code = static_cast<unsigned char>(c);
  console_putc(con, code < ' ' ? ' ' : code);
}

inline void put_text(Console& con, const char* text, int n) {
  for (int i = 0; i < n; ++i) put_cell(con, text[i]);
}

inline void put_blanks(Console& con, int n) {
  for (int i = 0; i < n; ++i) console_putc(con, ' ');
}

inline void put_prompt(Console& con, const char* prompt) {
  if (prompt != nullptr && *prompt != '\0') console_puts_coded(con, prompt);
}

}  // namespace prompt_parts
}  // namespace vorn
