// Small questions about local file names that the prompts and the commands
// share: does a readable file stand at a path, and the default extension of
// a name typed without one. They sit with the console because the file-name
// prompt needs them and nothing below the console is meant for them.
#pragma once

#include <string>

namespace vorn {

// 1 when a file that can be read stands at path (a directory is none), else 0.
int file_exists(const std::string& path);
// Appends "." and the extension unless a '.' stands among the last four
// characters; -1 for an empty path, else 1.
int add_extension(std::string& path, const char* extension);

}  // namespace vorn
