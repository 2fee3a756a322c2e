// The line editor every text prompt goes through: normal mode, and the
// right-aligned mode for numbers typed calculator-style from the right;
// Home, the two restore-default keys, Insert, Backspace and Delete.
//
// Kept true: the edit buffer never holds more than 255 characters and every
// index into it is checked against that; user text is printed as data (never
// as a format, never with colour codes); Escape ends the prompt and sets
// con.prompt.escape_flag, which the prompt clears when it starts; the
// upper-case flag and the replace counter are cleared when it ends.
#include <algorithm>
#include <cstring>

#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

namespace {

constexpr int kEditMax = kEditBufferSize - 1;  // room for the terminating zero
constexpr int kRestoreDefaultKey2 = 375;       // second key that restores the default
constexpr int kReplaceAfterRestore = 2;        // outlives the restoring key itself

struct Editor {
  explicit Editor(Console& c) : con(c) {}
  Console& con;
  char def[kEditBufferSize] = {};
  int def_len = 0;
  char buf[kEditBufferSize] = {};
  int len = 0;
  int pos = 0;
  int max = 0;  // normal mode: capacity; right-aligned mode: field width
  bool right = false;
  bool insert = false;
};

enum class Step { Going, Accept, Abandon };

// Cursor to character p of the field (redrawing what lies before it).
void ed_cursor_to(Editor& ed, int p) {
  console_restore_pos(ed.con);
  put_text(ed.con, ed.buf, p);
}

// Blanks the field on screen and leaves the cursor at its start.
void ed_blank(Editor& ed) {
  console_restore_pos(ed.con);
  put_blanks(ed.con, ed.len);
  console_restore_pos(ed.con);
}

void ed_load_default(Editor& ed) {
  if (!ed.right) {
    std::memcpy(ed.buf, ed.def, ed.def_len + 1);
    ed.len = ed.pos = ed.def_len;
    return;
  }
  const int pad = ed.max - ed.def_len;  // a short default is right-aligned
  std::memset(ed.buf, ' ', pad);
  std::memcpy(ed.buf + pad, ed.def, ed.def_len + 1);
  ed.len = ed.pos = ed.max;
}

// Empties the field: normal mode no text, right-aligned mode all blanks.
void ed_empty(Editor& ed) {
  ed_blank(ed);
  if (!ed.right) {
    ed.len = ed.pos = 0;
    ed.buf[0] = '\0';
    return;
  }
  std::memset(ed.buf, ' ', ed.len);
  ed.pos = ed.len;
  ed_cursor_to(ed, ed.pos);
}

void ed_home(Editor& ed) {
  int p = 0;
  if (ed.right) {
    while (p < ed.len && ed.buf[p] == ' ') ++p;
  }
  ed.pos = p;
  ed_cursor_to(ed, p);
}

void ed_restore_default(Editor& ed) {
  ed_blank(ed);
  ed_load_default(ed);
  put_text(ed.con, ed.buf, ed.len);
  ed.con.prompt.replace_counter = kReplaceAfterRestore;
}

void ed_backspace(Editor& ed) {
  if (ed.right) {
    if (ed.pos <= 1) return;
    std::memmove(ed.buf + 1, ed.buf, ed.pos - 1);
    ed.buf[0] = ' ';
    ed_cursor_to(ed, ed.pos);
    return;
  }
  if (ed.pos == 0) return;
  --ed.pos;
  std::memmove(ed.buf + ed.pos, ed.buf + ed.pos + 1, ed.len - ed.pos);
  --ed.len;
  ed_cursor_to(ed, ed.pos);
  put_text(ed.con, ed.buf + ed.pos, ed.len - ed.pos);
  put_blanks(ed.con, 1);
  ed_cursor_to(ed, ed.pos);
}

void ed_delete(Editor& ed) {
  if (ed.pos >= ed.len) return;  // nothing stands at the cursor
  if (ed.right) {
    std::memmove(ed.buf + 1, ed.buf, ed.pos);
    ed.buf[0] = ' ';
    ed_cursor_to(ed, ed.pos + 1);
    ed_cursor_to(ed, ed.pos);
    return;
  }
  std::memmove(ed.buf + ed.pos, ed.buf + ed.pos + 1, ed.len - ed.pos);
  --ed.len;
  put_text(ed.con, ed.buf + ed.pos, ed.len - ed.pos);
  put_blanks(ed.con, 1);
  ed_cursor_to(ed, ed.pos);
}

void ed_type_normal(Editor& ed, char c) {
  bool gap = false;
  if (ed.insert) {
    if (ed.len < ed.max) {
      std::memmove(ed.buf + ed.pos + 1, ed.buf + ed.pos, ed.len - ed.pos + 1);
      ++ed.len;
      gap = true;
    } else {
      bell(ed.con);
    }
  }
  if (ed.pos >= ed.max) {
    bell(ed.con);
    return;
  }
  ed.buf[ed.pos++] = c;
  if (ed.pos > ed.len) {
    ed.len = ed.pos;
    ed.buf[ed.len] = '\0';
  }
  put_cell(ed.con, c);
  if (!gap) return;
  put_text(ed.con, ed.buf + ed.pos, ed.len - ed.pos);
  ed_cursor_to(ed, ed.pos);
}

// Calculator-style entry: at the end (or inserting) the text before the
// cursor moves one place left and the character enters just before it.
void ed_type_right(Editor& ed, char c) {
  if (ed.pos == ed.len || ed.insert) {
    if (ed.pos == 0) {  // nothing can move left of the field
      bell(ed.con);
      return;
    }
    std::memmove(ed.buf, ed.buf + 1, ed.pos - 1);
    ed.buf[ed.pos - 1] = c;
  } else {
    ed.buf[ed.pos++] = c;
  }
  ed_cursor_to(ed, ed.pos);
}

void ed_type(Editor& ed, int k) {
  if (ed.con.prompt.replace_counter != 0) {
    ed_empty(ed);
    ed.con.prompt.replace_counter = 0;
  }
  const auto c = static_cast<char>(k);
  if (ed.right) {
    ed_type_right(ed, c);
  } else {
    ed_type_normal(ed, c);
  }
}

Step ed_key(Editor& ed, int k) {
  switch (k) {
    case key::kLeft:
      if (ed.pos > 0) ed_cursor_to(ed, --ed.pos);
      return Step::Going;
    case key::kRight:
      if (ed.pos < ed.len) put_cell(ed.con, ed.buf[ed.pos++]);
      return Step::Going;
    case key::kInsert:
      ed.insert = !ed.insert;
      console_cursor_shape(ed.con, ed.insert ? kThinCursorShape : kThickCursorShape);
      return Step::Going;
    case key::kHome:
      ed_home(ed);
      return Step::Going;
    case key::kEnd:
      put_text(ed.con, ed.buf + ed.pos, ed.len - ed.pos);
      ed.pos = ed.len;
      return Step::Going;
    case key::kPageUp:
    case kRestoreDefaultKey2:
      ed_restore_default(ed);
      return Step::Going;
    case key::kPageDown:
    case key::ctrl('a'):
      ed_empty(ed);
      return Step::Going;
    case key::kBackspace:
      ed_backspace(ed);
      return Step::Going;
    case key::kDelete:
      ed_delete(ed);
      return Step::Going;
    case key::kEscape:
    case key::kTab:
      return Step::Abandon;
    case key::kReturn:
      return Step::Accept;
    default:
      if (printable(k)) ed_type(ed, k);
      return Step::Going;
  }
}

// Prints the final text of a field at its start in pair 3 and resets the
// editor's flags.
void ed_finish(Editor& ed, const char* text, int n) {
  console_restore_pos(ed.con);
  colour_pair3(ed.con, 1);
  put_text(ed.con, text, n);
  colour_pair1(ed.con, 1);
  console_cursor_shape(ed.con, kThinCursorShape);
  ed.con.prompt.upper_case = 0;
  ed.con.prompt.replace_counter = 0;
}

}  // namespace

int prompt_string(Console& con, const char* prompt, const std::string& def, std::string& result,
                  int max) {
  PromptState& state = con.prompt;
  state.escape_flag = 0;
  if (state.replace_counter != 0) state.replace_counter = 1;
  colour_pair1(con, 1);
  put_prompt(con, prompt);

  Editor ed(con);
  ed.def_len = std::min(static_cast<int>(def.size()), kEditMax);
  std::memcpy(ed.def, def.data(), ed.def_len);
  ed.right = max < 0;
  // A right-aligned field is never narrower than its default, so a wide
  // number is kept whole.
  ed.max = ed.right ? std::clamp(-max, ed.def_len, kEditMax) : std::min(max, kEditMax);
  ed_load_default(ed);

  console_save_pos(con);  // the field start
  colour_pair2(con, 1);
  put_text(con, ed.buf, ed.len);
  console_cursor_shape(con, kThickCursorShape);

  for (;;) {
    int k = key_wait(con);
    if (state.upper_case != 0 && k >= 'a' && k <= 'z') k = k - 'a' + 'A';
    const Step step = ed_key(ed, k);
    if (step == Step::Accept) {
      result.assign(ed.buf, ed.len);
      ed_finish(ed, ed.buf, ed.len);
      return kAnswerAccepted;
    }
    if (step == Step::Abandon) {
      ed_blank(ed);
      result.assign(ed.def, ed.def_len);
      ed_finish(ed, ed.def, ed.def_len);
      state.escape_flag = 1;
      return kAnswerAbandoned;
    }
    if (state.replace_counter > 0) --state.replace_counter;
  }
}

}  // namespace vorn
