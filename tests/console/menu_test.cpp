// The menu loop on a real console, driven by a key script: which item every
// key form of the program's menus runs (plain, lower case, Alt, Ctrl, F-keys,
// Return and Escape), clicks on item zones, the access check, keys without a
// command, and the idle hook.
#include "console/menu.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/frontend.h"
#include "console/key_script.h"
#include "console/keycodes.h"
#include "platform/clock.h"

namespace vorn {
namespace {

struct ScriptSpent {};

class MenuLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    console_reset(con_);
    con_.frontend = &frontend_;
    con_.clock = &clock_;
    con_.on_script_end = [] { throw ScriptSpent{}; };
    // 'Q' ends every run, as "." ends the test menu.
    add_command('Q', nullptr, [this] { menu_.quit = true; });
  }

  void keys(const std::string& text) {
    script_ = KeyScript::parse(text);
    con_.script = &script_;
  }

  // An item whose handler notes its key.
  void add(int key, const char* text, int right = 0) {
    add_command(
        key, text, [this, key] { ran_.push_back(key); }, right);
  }
  // Shown items go after the shown ones, unlisted ones at the end.
  void add_command(int key, const char* text, std::function<void()> run, int right = 0) {
    MenuItem item{key, text, right, std::move(run)};
    if (text == nullptr) {
      menu_.items.push_back(std::move(item));
      return;
    }
    menu_.items.insert(menu_.items.begin() + menu_last_item(menu_) + 1, std::move(item));
  }

  // Shows the items as the main menu does: one zone per item, a cell high,
  // the items one under the other from the top.
  void show_with_zones() {
    menu_.show = [this] {
      for (int i = 0; i <= menu_last_item(menu_); ++i)
        zone_set(con_, i, 0, i * kCellHeight, kZoneWidth, kCellHeight - 1, key::kZoneKeyFirst + i,
                 true);
      menu_.shown = true;
    };
  }
  static constexpr int kZoneWidth = 100;
  // A pixel inside the zone of shown item i.
  static std::string click(const char* kind, int i) {
    return std::string("<") + kind + " 10 " + std::to_string(i * kCellHeight + 5) + ">\n";
  }

  Console con_;
  VirtualClock clock_;
  NullFrontend frontend_;
  KeyScript script_;
  Menu menu_;
  std::vector<int> ran_;
};

// Every key form the main, test and hardware menus use reaches the item that
// holds that key, and no other.
TEST_F(MenuLoop, EachKeyRunsItsOwnItem) {
  struct Case {
    const char* typed;
    int key;
  };
  const Case cases[] = {
      {"I", 'I'},
      {"a", 'A'},  // lower case is taken as upper case
      {"5", '5'},
      {".", '.'},
      {"?", '?'},
      {"<Alt-a>", key::alt('a')},
      {"<Alt-b>", key::alt('b')},
      {"<Alt-e>", key::alt('e')},
      {"<Alt-f>", key::alt('f')},
      {"<Alt-g>", key::alt('g')},
      {"<Alt-h>", key::alt('h')},
      {"<Alt-i>", key::alt('i')},
      {"<Alt-l>", key::alt('l')},
      {"<Alt-m>", key::alt('m')},
      {"<Alt-o>", key::alt('o')},
      {"<Alt-q>", key::alt('q')},
      {"<Alt-r>", key::alt('r')},
      {"<Alt-s>", key::alt('s')},
      {"<Alt-t>", key::alt('t')},
      {"<Alt-v>", key::alt('v')},
      {"<Alt-w>", key::alt('w')},
      {"<Alt-y>", key::alt('y')},
      {"<Alt-z>", key::alt('z')},
      {"<Ctrl-a>", key::ctrl('a')},
      {"<Ctrl-g>", key::ctrl('g')},
      {"<Ctrl-l>", key::ctrl('l')},
      {"<Ctrl-p>", key::ctrl('p')},
      {"<Ctrl-r>", key::ctrl('r')},
      {"<Ctrl-u>", key::ctrl('u')},
      {"<Ctrl-v>", key::ctrl('v')},
      {"<Ctrl-y>", key::ctrl('y')},
      {"<F1>", key::fkey(1)},
      {"<F2>", key::fkey(2)},
      {"<F3>", key::fkey(3)},
      {"<F4>", key::fkey(4)},
      {"<F5>", key::fkey(5)},
      {"<F6>", key::fkey(6)},
      {"<F7>", key::fkey(7)},
      {"<F8>", key::fkey(8)},
      {"<F9>", key::fkey(9)},
      {"<F10>", key::fkey(10)},
      {"<F11>", key::fkey(11)},
      {"<F12>", key::fkey(12)},
      {"<Return>", key::kReturn},  // menus that are not navigated leave on these
      {"<Esc>", key::kEscape},
  };
  std::string script;
  std::vector<int> want;
  for (const Case& c : cases) {
    add(c.key, nullptr);
    script += std::string(c.typed) + "\n";
    want.push_back(c.key);
  }
  keys(script + "Q\n");
  menu_loop(con_, menu_);
  EXPECT_EQ(ran_, want);
}

TEST_F(MenuLoop, ClicksSelectAndReturnRunsTheSelectedItem) {
  add('A', " A  first");
  add(0, "");  // a gap
  add(key::alt('h'), "aH alt item");
  add(key::fkey(10), " F10 ten");
  show_with_zones();
  keys(click("click", 2) + "<Return>\n" +  // a click selects, Return runs
       click("rclick", 3) +                // a right click selects and runs
       click("click", 1) + "<Return>\n" +  // the gap is never selected
       "<Up>\n<Up>\n<Return>\nQ\n");       // Up skips the gap
  menu_loop(con_, menu_);
  EXPECT_EQ(ran_, (std::vector<int>{key::alt('h'), key::fkey(10), key::fkey(10), 'A'}));
}

TEST_F(MenuLoop, SelectionFollowsTheKeyAndMovesAreReported) {
  add('A', " A  first");
  add(key::ctrl('a'), " cA ctrl item");
  int moves = 0;
  menu_.moved = [&moves] { ++moves; };
  show_with_zones();
  keys("<Ctrl-a>\n<Up>\nQ\n");
  menu_loop(con_, menu_);
  EXPECT_EQ(ran_, (std::vector<int>{key::ctrl('a')}));
  EXPECT_EQ(moves, 1);  // only Up moved it; the command key selected without a move
  EXPECT_EQ(menu_.selected, 0);
}

TEST_F(MenuLoop, AccessUnknownKeysAndItemsWithoutCommand) {
  add_command('L', " L  not built yet", nullptr);  // an item without a command
  add('5', nullptr, 2);
  add('6', nullptr, 4);
  std::vector<int> asked, unknown;
  menu_.allowed = [&asked](int right) {
    asked.push_back(right);
    return right == 4;
  };
  menu_.unknown = [&unknown](int key) { unknown.push_back(key); };
  keys("5\n6\nL\nZ\nQ\n");
  menu_loop(con_, menu_);
  EXPECT_EQ(ran_, (std::vector<int>{'6'}));
  EXPECT_EQ(asked, (std::vector<int>{2, 4}));
  EXPECT_EQ(unknown, (std::vector<int>{'L', 'Z'}));
}

TEST_F(MenuLoop, IdleRunsWhileNoKeyWaitsAndHideFollowsEveryKey) {
  add('A', nullptr);
  int idles = 0, hides = 0;
  menu_.idle = [&idles] { ++idles; };
  menu_.hide = [&hides] { ++hides; };
  keys("<wait 20>\nA\nQ\n");
  menu_loop(con_, menu_);
  EXPECT_GT(idles, 0);
  EXPECT_EQ(hides, 2);
  EXPECT_EQ(ran_, (std::vector<int>{'A'}));
}

}  // namespace
}  // namespace vorn
