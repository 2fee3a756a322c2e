// Where --unit finds its description: a path as given, else a sample unit of
// the installation by its bare name.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>

#include <string>

#include "platform/install_paths.h"
#include "sim/server.h"

namespace vorn::sim {
namespace {

namespace fs = std::filesystem;

TEST(UnitLookup, BareNamesFindTheInstalledSampleUnits) {
  const fs::path root = fs::temp_directory_path() / ("vorn-lookup-" + std::to_string(::getpid()));
  fs::create_directories(root / "share/vorn/units");
  std::ofstream(root / "share/vorn/units/current.unit") << "serial 1\n";
  std::ofstream(root / "here.unit") << "serial 2\n";
  const std::string data = installed_data_dir_of((root / "bin/vorn-sim").string());
  EXPECT_EQ(data, (root / "share/vorn").string());

  struct Case {
    std::string word, found;
  };
  const Case cases[] = {
      {"current", (root / "share/vorn/units/current.unit").string()},
      {"current.unit", (root / "share/vorn/units/current.unit").string()},
      {(root / "here.unit").string(), (root / "here.unit").string()},
      {"nowhere", "nowhere"},
      {"units/current", "units/current"},  // a path is never looked up elsewhere
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(find_unit_description(c.word, data), c.found) << c.word;
  fs::remove_all(root);
}

}  // namespace
}  // namespace vorn::sim
