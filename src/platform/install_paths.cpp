// The installation's data directory (see install_paths.h). The build gives
// two paths: VORN_BIN_TO_DATA, the data directory relative to the programs'
// directory (as the install rules lay them out), and VORN_DATA_DIR, the data
// directory under the configured prefix.
#include "platform/install_paths.h"

#include <filesystem>
#include <system_error>

#ifndef VORN_BIN_TO_DATA
#define VORN_BIN_TO_DATA "../share/vorn"
#endif
#ifndef VORN_DATA_DIR
#define VORN_DATA_DIR "/usr/local/share/vorn"
#endif

namespace vorn {

namespace {
constexpr const char* kSelfLink = "/proc/self/exe";
}  // namespace

std::string installed_data_dir_of(const std::string& program_path) {
  if (program_path.empty()) return VORN_DATA_DIR;
  const std::filesystem::path dir = std::filesystem::path(program_path).parent_path();
  return (dir / VORN_BIN_TO_DATA).lexically_normal().string();
}

std::string installed_data_dir() {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink(kSelfLink, ec);
  return installed_data_dir_of(ec ? std::string() : self.string());
}

}  // namespace vorn
