// Site path mapping (see paths.h).
#include "session/paths.h"

#include <algorithm>
#include <cstdlib>

namespace vorn {

namespace {
// Length of the drive prefix "P:" plus its separator, dropped before the rest of the path is
// joined to the share.
constexpr size_t kDrivePrefixLength = 3;

std::string with_slashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}
}  // namespace

std::string share_dir() {
  const char* env = std::getenv("VORN_SHARE");
  // An unset or empty VORN_SHARE gives the default; trailing '/' are dropped, but a bare "/"
  // stays.
  std::string dir = (env && *env) ? env : kDefaultShare;
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

std::string site_path(const std::string& path) {
  bool on_drive = path.size() >= kDrivePrefixLength && (path[0] == 'P' || path[0] == 'p') &&
                  path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  if (!on_drive) return with_slashes(path);
  return share_dir() + "/" + with_slashes(path.substr(kDrivePrefixLength));
}

bool in_share(const std::string& path) {
  std::string share = share_dir() + "/";
  std::string mapped = site_path(path);
  // The share is matched with its trailing '/', so a sibling such as /srv/vornx does not count as
  // inside.
  return mapped.compare(0, share.size(), share) == 0;
}

}  // namespace vorn
