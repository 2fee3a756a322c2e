// The prompts every question of the program goes through: the line editor
// (normal and right-aligned numeric mode), integer, real, letter, yes/no,
// choice and file-name prompts, "- hit a key", and the activity spinner.
// Escape at any prompt sets con.prompt.escape_flag, which callers test right
// after the prompt. The angle texts are in angle_text.h, the file helpers in
// file_helpers.h.
#pragma once

#include <string>

#include "console/console.h"

namespace vorn {

constexpr int kEditBufferSize = 256;  // the editor keeps at most 255 characters
constexpr int kFileNameMax = 80;      // file-name prompt field
constexpr int kNumericFieldWidth = 9;

// Answers 10 when accepted (result = edited text), 27 when abandoned
// (result = default, escape_flag = 1). max < 0: right-aligned field of -max.
int prompt_string(Console& con, const char* prompt, const std::string& def, std::string& result,
                  int max);
long prompt_int(Console& con, const char* prompt, long min, long max, long def);
float prompt_float(Console& con, const char* prompt, float min, float max, float def);
int prompt_char(Console& con, const char* prompt, int lowest, int highest, int def);
// 1 yes, 0 no, -1 abandoned.
int prompt_yes_no(Console& con, const char* prompt, int def);
int prompt_choice(Console& con, const char* prompt, const char* const* names, int first, int end,
                  int def);
// 0 when an existing file was named (path updated), 1 when abandoned.
int prompt_file_name(Console& con, const char* prompt, std::string& path, const char* extension);
int hit_a_key(Console& con, int on_row39);

char spinner_char(Console& con);

}  // namespace vorn
