// The file-name prompt: asked again until it names a file that exists (the
// extension added when missing) or is abandoned.
#include "console/file_helpers.h"
#include "console/prompt_parts.h"
#include "console/prompts.h"

namespace vorn {

using namespace prompt_parts;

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

}  // namespace vorn
