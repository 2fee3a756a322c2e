// The choice prompt: one name of a list at a time, stepped with the arrow,
// page and end keys or found by typing its first letters; Return takes it,
// Escape gives back the default.
//
// Kept true: the answer is always within first .. end - 1; the typed
// letters never grow beyond kTypedMax.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

namespace {

constexpr int kTypedMax = 80;  // type-ahead letters of the choice prompt

struct Choice {
  Choice(Console& c, const char* const* n) : con(c), names(n) {}
  Console& con;
  const char* const* names;
  int first = 0, end = 0, def = 0;
  int answer = 0;
  int shown = 0;  // length of the name on screen
  char typed[kTypedMax + 1] = {};
  int ntyped = 0;
};

const char* choice_name(const Choice& ch, int i) {
  const char* name = ch.names[i];
  return name != nullptr ? name : "";
}

void choice_show_name(Choice& ch) {
  console_restore_pos(ch.con);
  put_blanks(ch.con, ch.shown);
  console_restore_pos(ch.con);
  const char* name = choice_name(ch, ch.answer);
  ch.shown = static_cast<int>(std::strlen(name));
  put_text(ch.con, name, ch.shown);
}

void choice_show(Choice& ch) {
  choice_show_name(ch);
  console_restore_pos(ch.con);
  colour_pair3(ch.con, 0);
  put_text(ch.con, ch.typed, ch.ntyped);
  colour_choice(ch.con);
}

// Moves to target, cut to first .. end - 1 with the bell when cut.
void choice_go(Choice& ch, int target) {
  const int cut = std::clamp(target, ch.first, ch.end - 1);
  if (cut != target) bell(ch.con);
  ch.answer = cut;
}

// Moves to target with the bell when already there.
void choice_jump(Choice& ch, int target) {
  if (ch.answer == target) bell(ch.con);
  ch.answer = target;
}

bool starts_with_nocase(const char* name, const char* prefix, int n) {
  for (int i = 0; i < n; ++i) {
    if (name[i] == '\0') return false;
    if (std::tolower(static_cast<unsigned char>(name[i])) !=
        std::tolower(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

// Type-ahead: extends (or, with Backspace, shortens) the typed letters and
// selects the first name that begins with them.
void choice_type(Choice& ch, int k) {
  if (k == key::kBackspace) {
    if (ch.ntyped > 0) --ch.ntyped;
  } else if (k <= 0 || k > 255) {  // no name holds such a key
    bell(ch.con);
    return;
  } else if (ch.ntyped < ch.shown && ch.ntyped < kTypedMax) {
    ch.typed[ch.ntyped++] = static_cast<char>(k);
  }
  for (int i = ch.first; i < ch.end; ++i) {
    if (starts_with_nocase(choice_name(ch, i), ch.typed, ch.ntyped)) {
      ch.answer = i;
      return;
    }
  }
  bell(ch.con);
  if (ch.ntyped > 0) --ch.ntyped;
}

// Handles one key; false when the prompt is finished.
bool choice_key(Choice& ch, int k) {
  const int step = ch.end / 10;
  switch (k) {
    case '+':
    case key::kUp:
    case key::kRight:
      choice_go(ch, ch.answer + 1);
      break;
    case '-':
    case key::kDown:
    case key::kLeft:
      choice_go(ch, ch.answer - 1);
      break;
    case key::kHome:
      choice_jump(ch, ch.first);
      break;
    case key::kEnd:
      choice_jump(ch, ch.end - 1);
      break;
    case key::kPageUp:
      choice_go(ch, ch.answer + step);
      break;
    case key::kPageDown:
      choice_go(ch, ch.answer - step);
      break;
    case key::kEscape:
      ch.con.prompt.escape_flag = 1;
      ch.answer = ch.def;
      return false;
    case key::kTab:
    case key::ctrl('q'):
      ch.answer = ch.def;
      return false;
    case key::kReturn:
      return false;
    default:
      choice_type(ch, k);
      return true;
  }
  ch.ntyped = 0;  // a moving key forgets the typed letters
  return true;
}

}  // namespace

int prompt_choice(Console& con, const char* prompt, const char* const* names, int first, int end,
                  int def) {
  con.prompt.escape_flag = 0;
  if (names == nullptr || end <= first) return def;  // nothing to choose from
  colour_pair1(con, 1);
  put_prompt(con, prompt);
  colour_choice(con);
  Choice ch(con, names);
  ch.first = first;
  ch.end = end;
  ch.def = std::clamp(def, first, end - 1);
  ch.answer = ch.def;
  console_cursor_shape(con, kThinCursorShape);
  console_save_pos(con);
  do {
    choice_show(ch);
  } while (choice_key(ch, key_wait(con)));
  colour_pair3(con, 1);
  choice_show_name(ch);
  colour_pair1(con, 1);
  console_cursor_shape(con, kThinCursorShape);
  return ch.answer;
}

}  // namespace vorn
