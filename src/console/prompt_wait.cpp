// The prompts that only wait: "- hit a key" and the activity spinner's
// next character.
#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

namespace {

constexpr char kSpinner[] = "-\\|/";
constexpr int kSpinnerSteps = 4;

}  // namespace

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

char spinner_char(Console& con) {
  const char c = kSpinner[con.prompt.spinner_counter % kSpinnerSteps];
  ++con.prompt.spinner_counter;
  return c;
}

}  // namespace vorn
