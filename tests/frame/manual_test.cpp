// The manual page vorn(1) and the help of --help/--version against the
// option tables: every word the program takes is in the manual and the
// manual lists no word the program refuses.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "frame/settings.h"
#include "lib/manual_words.h"

namespace vorn {
namespace {

TEST(Manual, ListsExactlyTheOptionWordsTheProgramTakes) {
  const std::set<std::string> listed = manual_option_words(VORN_SOURCE_DIR "/doc/man/vorn.1");
  const std::vector<std::string> taken = accepted_option_words();
  ASSERT_GT(listed.size(), 30u) << "the manual's OPTIONS section was not read";
  for (const std::string& word : taken)
    EXPECT_TRUE(listed.count(word)) << word << " is not in vorn.1";
  const std::set<std::string> taken_set(taken.begin(), taken.end());
  for (const std::string& word : listed)
    EXPECT_TRUE(taken_set.count(word)) << word << " is in vorn.1 but the program refuses it";
}

// Every word the manual lists is taken by the option parser (none shows the
// bad-option usage screen).
TEST(Manual, NoListedWordIsABadOption) {
  for (const std::string& word : manual_option_words(VORN_SOURCE_DIR "/doc/man/vorn.1")) {
    Settings s;
    // The front end takes one of its names; every other word a number.
    const std::string value = word == "--frontend" ? "window" : "1";
    const std::string with_value = word + (word[1] == '-' ? "=" : "") + value;
    EXPECT_NE(apply_option(s, AccessCodes{}, with_value), OptionAction::BadOption) << word;
  }
}

TEST(LongWords, HelpAndVersionAreAnsweredFromTheCommandLine) {
  using Args = std::vector<std::string>;
  EXPECT_EQ(information_request(Args{"-c3", "--help"}), OptionAction::PrintHelp);
  EXPECT_EQ(information_request(Args{"--version", "--help"}), OptionAction::PrintVersion);
  EXPECT_EQ(information_request(Args{"-h", "--scale=2", "-U"}), OptionAction::None);
  EXPECT_EQ(information_request(Args{"--helpme", "-help"}), OptionAction::None);
}

TEST(LongWords, ScaleTakesAWholeFactorAndUnknownLongWordsAreBad) {
  struct Case {
    const char* word;
    OptionAction action;
    int scale;
  };
  const Case cases[] = {
      {"--scale=3", OptionAction::None, 3},     {"--scale=16", OptionAction::None, 16},
      {"--scale=0", OptionAction::None, 0},     {"--scale=17", OptionAction::None, 0},
      {"--scale=x", OptionAction::None, 0},     {"--scale", OptionAction::None, 0},
      {"--zoom=2", OptionAction::BadOption, 0},
  };
  for (const Case& c : cases) {
    Settings s;
    EXPECT_EQ(apply_option(s, AccessCodes{}, c.word), c.action) << c.word;
    EXPECT_EQ(s.scale, c.scale) << c.word;
  }
  EXPECT_NE(long_option_help().find("--scale=n"), std::string::npos);
}

}  // namespace
}  // namespace vorn
