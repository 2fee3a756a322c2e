// Where an installed program finds the files installed beside it (the
// simulator's sample unit descriptions and their files): the data directory
// of the installation, found from the place of the running program, so an
// installation anywhere (a package, a prefix, a scratch DESTDIR) finds its
// own files and never the source tree. The site share (VORN_SHARE) is
// another thing: the files of a site, not of the installation.
#pragma once

#include <string>

namespace vorn {

// <directory of the running program>/<the build's relative path from the
// installed programs to the data directory>, when the program's place is
// known; else the data directory of the configured install prefix.
std::string installed_data_dir();

// The same from a given program path (tests).
std::string installed_data_dir_of(const std::string& program_path);

}  // namespace vorn
