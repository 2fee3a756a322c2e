// The yes/no prompt: Y/J and N answer, Return and the blank keep the shown
// default, '.' and Escape abandon (and set con.prompt.escape_flag); any
// other key rings the bell.
#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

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

}  // namespace vorn
