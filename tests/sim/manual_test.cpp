// The manual page vorn-sim(1) against the simulator's command line: every
// word of its usage text is in the manual, and every word the manual lists
// is one the parser knows.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "lib/manual_words.h"
#include "sim/server.h"

namespace vorn::sim {
namespace {

std::set<std::string> listed() {
  return manual_option_words(VORN_SOURCE_DIR "/doc/man/vorn-sim.1");
}

TEST(SimManual, ListsEveryWordOfTheUsage) {
  const std::set<std::string> manual = listed();
  ASSERT_GT(manual.size(), 40u) << "the manual's OPTIONS section was not read";
  const std::string usage = usage_text();
  const std::regex word(R"(--[a-z][a-z0-9-]*[a-z0-9])");
  int seen = 0;
  for (auto it = std::sregex_iterator(usage.begin(), usage.end(), word);
       it != std::sregex_iterator(); ++it, ++seen)
    EXPECT_TRUE(manual.count(it->str())) << it->str() << " is not in vorn-sim.1";
  EXPECT_GT(seen, 40);
}

// A word the parser does not know is an "unknown option" after a --unit.
TEST(SimManual, EveryListedWordIsKnownToTheParser) {
  for (const std::string& w : listed()) {
    Options o;
    const std::vector<std::string> args = {"--unit", "x.unit", "--udp", "127.0.0.1:0", w, "1"};
    const auto error = parse_options(args, o);
    EXPECT_FALSE(error && error->find("unknown option") != std::string::npos) << *error;
  }
  Options o;
  const auto error = parse_options({"--unit", "x.unit", "--udp", "127.0.0.1:0", "--zoom", "1"}, o);
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("unknown option"), std::string::npos);
}

TEST(SimOptions, VersionNeedsNoUnit) {
  Options o;
  EXPECT_FALSE(parse_options({"--version"}, o));
  EXPECT_TRUE(o.version);
  EXPECT_NE(version_text().find("vorn-sim"), std::string::npos);
}

}  // namespace
}  // namespace vorn::sim
