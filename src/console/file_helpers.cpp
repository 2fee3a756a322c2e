// The file helpers: plain standard-library questions, no console involved.
#include "console/file_helpers.h"

#include <cstdio>
#include <filesystem>

namespace vorn {

// A directory opens for reading on this system but is no file to read.
int file_exists(const std::string& path) {
  std::error_code error;
  if (path.empty() || std::filesystem::is_directory(path, error)) return 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

int add_extension(std::string& path, const char* extension) {
  constexpr size_t kExtensionWindow = 4;  // a '.' this close to the end is an extension
  if (path.empty()) return -1;
  const size_t from = path.size() > kExtensionWindow ? path.size() - kExtensionWindow : 0;
  if (path.find('.', from) != std::string::npos) return 1;
  path += '.';
  if (extension != nullptr) path += extension;
  return 1;
}

}  // namespace vorn
