// Site paths: the share that the site reaches as "P:\" is the directory named
// by VORN_SHARE (default /srv/vorn). Built paths use '/' and keep their case.
#pragma once

#include <string>

namespace vorn {

constexpr const char* kDefaultShare = "/srv/vorn";

// The share directory (VORN_SHARE or the default), without a trailing '/'.
std::string share_dir();
// Maps a site path: "P:\info\tavilog.txt" becomes <share>/info/tavilog.txt;
// any other path only has its backslashes turned into '/'.
std::string site_path(const std::string& path);
// True when the path lies inside the share.
bool in_share(const std::string& path);

}  // namespace vorn
