// The number and letter prompts: an integer, a real (with the one-shot real
// format) and a letter in a nine-character right-aligned field, asked again
// with the range shown until an answer in range or Escape.
//
// Kept true: numbers are formatted by the program's own formats only (a
// stored one-shot real format is used only when it is one plain real
// conversion) and cleared when the prompt that uses it ends.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

namespace {

constexpr int kNumberTextSize = 64;    // "%9ld" and "range [...]" texts of any long
constexpr int kRangeMessageSize = 80;  // the longest range message, with room to spare
constexpr size_t kRealFormatMax = 7;   // the one-shot real format

// Formats program values and prints the result as data.
__attribute__((format(printf, 2, 3))) void print_plain(Console& con, const char* format, ...) {
  char text[kPrintAtBufferSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  console_puts_plain(con, text);
}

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

}  // namespace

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

}  // namespace vorn
