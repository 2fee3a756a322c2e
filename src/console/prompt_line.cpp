// The prompts: a line editor for texts (normal, and right-aligned for numbers
// typed calculator-style from the right), the integer, real, letter, yes/no,
// choice and file-name prompts built on it, "- hit a key" and the activity
// spinner.
//
// Kept true: the edit buffer never holds more than 255 characters and every
// index into it is checked against that; user text is printed as data (never
// as a format, never with colour codes); Escape ends every prompt and sets
// con.prompt.escape_flag, which each prompt clears when it starts; the
// upper-case flag, the replace counter and the one-shot real format are
// cleared when the prompt that uses them ends.
#include "console/prompts.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/file_helpers.h"
#include "console/keycodes.h"

namespace vorn {
namespace {

constexpr int kEditMax = kEditBufferSize - 1;  // room for the terminating zero
constexpr int kBell = 7;
// console_cursor_shape: 5 or less is the thick (overwrite) cursor, above 5 the thin one.
constexpr int kThickCursorShape = 1;
constexpr int kThinCursorShape = 12;
constexpr int kRestoreDefaultKey2 = 375;  // second key that restores the default
constexpr int kReplaceAfterRestore = 2;   // outlives the restoring key itself
constexpr int kAnswerAccepted = key::kReturn;
constexpr int kAnswerAbandoned = key::kEscape;
constexpr int kNumberTextSize = 64;            // "%9ld" and "range [...]" texts of any long
constexpr int kRangeMessageSize = 80;          // the longest range message, with room to spare
constexpr int kTypedMax = 80;                  // type-ahead letters of the choice prompt
constexpr char kSpinner[] = "-\\|/";
constexpr int kSpinnerSteps = 4;
constexpr size_t kRealFormatMax = 7;  // the one-shot real format

bool printable(int k) { return (k >= 32 && k <= 126) || (k >= 134 && k <= 157); }

void bell(Console& con) { console_putc(con, kBell); }

// Prints one character of a field; a control code shows as a blank so that
// every character of a field keeps exactly one cell.
void put_cell(Console& con, char c) {
  const auto code = static_cast<unsigned char>(c);
  console_putc(con, code < ' ' ? ' ' : code);
}

void put_text(Console& con, const char* text, int n) {
  for (int i = 0; i < n; ++i) put_cell(con, text[i]);
}

void put_blanks(Console& con, int n) {
  for (int i = 0; i < n; ++i) console_putc(con, ' ');
}

void put_prompt(Console& con, const char* prompt) {
  if (prompt != nullptr && *prompt != '\0') console_puts_coded(con, prompt);
}

// Formats program values and prints the result as data.
__attribute__((format(printf, 2, 3))) void print_plain(Console& con, const char* format, ...) {
  char text[kPrintAtBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  console_puts_plain(con, text);
}

// The line editor -----------------------------------------------------------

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

// Numeric prompts -----------------------------------------------------------

// Reads a decimal integer as "%ld" would; false when the text holds none.
bool parse_long(const std::string& text, long& value) {
  char* end = nullptr;
  value = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str();
}

// Reads a real as "%f" would; false when the text holds none.
bool parse_float(const std::string& text, float& value) {
  char* end = nullptr;
  value = std::strtof(text.c_str(), &end);
  return end != text.c_str();
}

// Shows a range message over the field, waits for a key (a printable one is
// handed back to become the first key of the next edit) and erases the
// message again, leaving the cursor at the field start.
void show_range(Console& con, const char* message) {
  console_restore_pos(con);
  colour_pair4(con, 1);
  console_puts_plain(con, message);
  bell(con);
  const int k = key_wait(con);
  if (printable(k)) key_push(con, k);
  console_restore_pos(con);
  put_blanks(con, static_cast<int>(std::strlen(message)));
  console_restore_pos(con);
}

// Prints the accepted number over the field in pair 3.
void show_number(Console& con, const std::string& field, const char* text) {
  console_restore_pos(con);
  put_blanks(con, std::max(kNumericFieldWidth, static_cast<int>(field.size())));
  console_restore_pos(con);
  colour_pair3(con, 1);
  console_puts_plain(con, text);
  colour_pair1(con, 1);
}

// Prints the prompt and keeps nine cells free for the field behind it.
void open_numeric_field(Console& con, const char* prompt) {
  colour_pair1(con, 1);
  put_prompt(con, prompt);
  put_blanks(con, kNumericFieldWidth);
  for (int i = 0; i < kNumericFieldWidth; ++i) console_putc(con, key::kBackspace);
}

// A one-shot real format is used only when it is one plain real conversion
// ("%9.6f" and the like), so no stored text can make the formatting unsafe.
bool real_format_ok(const std::string& format) {
  if (format.size() > kRealFormatMax || format.empty() || format[0] != '%') return false;
  size_t i = 1;
  while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr) ++i;
  while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
  if (i < format.size() && format[i] == '.') {
    ++i;
    while (i < format.size() && std::isdigit(static_cast<unsigned char>(format[i]))) ++i;
  }
  return i + 1 == format.size() && std::strchr("fFeEgG", format[i]) != nullptr;
}

std::string real_format(const PromptState& state, float def) {
  if (real_format_ok(state.one_shot_real_format)) return state.one_shot_real_format;
  const float size = std::fabs(def);
  if (def != 0.0f && (size >= 1000.0f || size < 0.001f)) return "%9.4g";
  return "%9.4f";
}

std::string format_real(const std::string& format, float value) {
  char text[kNumberTextSize];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(text, sizeof text, format.c_str(), static_cast<double>(value));
#pragma GCC diagnostic pop
  return text;
}

// Choice prompt ---------------------------------------------------------------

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

// The line editor -------------------------------------------------------------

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

// Numbers and letters -----------------------------------------------------------

long prompt_int(Console& con, const char* prompt, long min, long max, long def) {
  open_numeric_field(con, prompt);
  for (;;) {
    colour_pair3(con, 1);
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%9ld", def);
    con.prompt.replace_counter = 1;
    std::string answer;
    if (prompt_string(con, "", text, answer, -kNumericFieldWidth) == kAnswerAbandoned) {
      colour_pair1(con, 1);
      return def;
    }
    long value = 0;
    if (parse_long(answer, value) && value >= min && value <= max) {
      std::snprintf(text, sizeof text, "%9ld", value);
      show_number(con, answer, text);
      return value;
    }
    char message[kRangeMessageSize];
    std::snprintf(message, sizeof message, "range [%9ld,%9ld]", min, max);
    show_range(con, message);
  }
}

float prompt_float(Console& con, const char* prompt, float min, float max, float def) {
  const std::string format = real_format(con.prompt, def);
  con.prompt.one_shot_real_format.clear();
  open_numeric_field(con, prompt);
  for (;;) {
    colour_pair3(con, 1);
    con.prompt.replace_counter = 1;
    std::string answer;
    if (prompt_string(con, "", format_real(format, def), answer, -kNumericFieldWidth) ==
        kAnswerAbandoned) {
      colour_pair1(con, 1);
      return def;
    }
    float value = 0.0f;
    if (parse_float(answer, value) && value >= min && value <= max) {
      show_number(con, answer, format_real(format, value).c_str());
      return value;
    }
    char message[kRangeMessageSize];
    std::snprintf(message, sizeof message, "range [%9.4g,%9.4g]", static_cast<double>(min),
                  static_cast<double>(max));
    show_range(con, message);
  }
}

int prompt_char(Console& con, const char* prompt, int lowest, int highest, int def) {
  colour_pair1(con, 1);
  put_prompt(con, prompt);
  for (;;) {
    colour_pair3(con, 1);
    char text[kNumberTextSize];
    std::snprintf(text, sizeof text, "%9c", def);
    if (highest <= 'Z') con.prompt.upper_case = 1;
    con.prompt.replace_counter = 1;
    std::string answer;
    if (prompt_string(con, "", text, answer, -kNumericFieldWidth) == kAnswerAbandoned) {
      colour_pair1(con, 1);
      return def;
    }
    const size_t at = answer.find_first_not_of(' ');
    const int c = at == std::string::npos ? 0 : static_cast<unsigned char>(answer[at]);
    console_restore_pos(con);
    if (c >= lowest && c <= highest) {
      console_clear_line(con);
      colour_pair3(con, 1);
      print_plain(con, "%9c", c);
      colour_pair1(con, 1);
      return c;
    }
    // The message stays beside the field while the letter is asked again.
    colour_pair4(con, 1);
    print_plain(con, "               range [%c,%c] %d", lowest, highest, c);
    console_restore_pos(con);
    bell(con);
  }
}

// Yes/no ------------------------------------------------------------------------

namespace {
constexpr int kKeepAnswer = 2;
struct YesNoKey {
  int key;
  int answer;  // 1 yes, 0 no, -1 abandoned, kKeepAnswer
};
constexpr YesNoKey kYesNoKeys[] = {
    {key::kReturn, kKeepAnswer},
    {' ', kKeepAnswer},
    {'Y', 1},
    {'y', 1},
    {'J', 1},
    {'j', 1},
    {'N', 0},
    {'n', 0},
    {'.', -1},
    {key::kEscape, -1},
};
constexpr const char* kYesNoShown[] = {"---", "No ", "Yes"};  // indexed by answer + 1

const YesNoKey* find_yes_no_key(int k) {
  for (const YesNoKey& entry : kYesNoKeys) {
    if (entry.key == k) return &entry;
  }
  return nullptr;
}
}  // namespace

int prompt_yes_no(Console& con, const char* prompt, int def) {
  con.prompt.escape_flag = 0;
  colour_pair1(con, 1);
  put_prompt(con, prompt);
  colour_pair2(con, 1);
  console_puts_plain(con, def != 0 ? " Yes\b\b\b" : " No\b\b");
  int answer = def != 0 ? 1 : 0;
  const YesNoKey* entry = nullptr;
  while ((entry = find_yes_no_key(key_wait(con))) == nullptr) bell(con);
  if (entry->answer != kKeepAnswer) answer = entry->answer;
  if (answer < 0) con.prompt.escape_flag = 1;
  colour_pair3(con, 1);
  console_puts_plain(con, kYesNoShown[answer + 1]);
  colour_pair1(con, 1);
  return answer;
}

// Choice ------------------------------------------------------------------------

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

// Files ---------------------------------------------------------------------------

int prompt_file_name(Console& con, const char* prompt, std::string& path, const char* extension) {
  for (;;) {
    if (prompt_string(con, prompt, path, path, kFileNameMax) == kAnswerAbandoned) return 1;
    add_extension(path, extension);
    if (file_exists(path)) return 0;
    console_puts_plain(con, "\n - file '");
    console_puts_plain(con, path.c_str());
    console_puts_plain(con, "' not found");
  }
}

int hit_a_key(Console& con, int on_row39) {
  constexpr int kHitRow = 39;
  console_putc(con, key::kReturn);
  if (on_row39 != 0) {
    console_goto(con, 1, kHitRow);
    console_clear_line(con);
  }
  console_puts_plain(con, "- hit a key ");
  const int k = key_wait(con);
  console_puts_plain(con, "\r            ");
  return k;
}

// The spinner ---------------------------------------------------------------------

char spinner_char(Console& con) {
  const char c = kSpinner[con.prompt.spinner_counter % kSpinnerSteps];
  ++con.prompt.spinner_counter;
  return c;
}

}  // namespace vorn
