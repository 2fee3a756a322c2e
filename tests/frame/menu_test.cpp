// The main menu: item keys, navigation, mouse zones and buttons, and the
// dispatch of the commands that need no unit.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "console/keycodes.h"
#include "frame/commands.h"
#include "frame/main_menu.h"

namespace vorn {
namespace {

using testing::AppFixture;

// Binds the main menu's items into state_ once the App and its console are set up.
class MainMenu : public AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    bind_main_menu(app(), state_);
  }
  // The main menu on the screen with the selection at an item.
  Menu& shown_menu(int selected) {
    // Sets both selected and previous to the same index and marks the menu as shown, so navigation
    // starts from that item.
    state_.menu.selected = state_.menu.previous = selected;
    state_.menu.shown = true;
    return state_.menu;
  }
  MenuState state_;
};

// Each item holds the key its text shows; the gap holds none.
TEST_F(MainMenu, ItemsHoldTheKeysTheirTextsShow) {
  struct Case {
    int index;
    const char* item;
    int key;
  };
  // Index 14 is the gap between items, with empty text and no key. Index 16, the exit item, is the
  // last one.
  const Case cases[] = {
      {0, " I  get info from Unit", 'I'},
      {2, " F8 build system", key::fkey(8)},
      {9, " F  copy other file to Unit ", 'F'},
      {14, "", 0},
      {15, " ?  reconnect to Unit", '?'},
      {16, " .  exit VORN", '.'},
  };
  const Menu& menu = state_.menu;
  for (const Case& c : cases) {
    EXPECT_STREQ(menu.items[c.index].text, c.item);
    EXPECT_EQ(menu.items[c.index].key, c.key) << c.item;
  }
  EXPECT_EQ(menu_last_item(menu), 16);
}

TEST_F(MainMenu, NavigationKeys) {
  struct Case {
    int from, key, to;
  };
  // The menu has two columns: items 0 to 8 on the left and 9 to 16 on the right, with the gap at
  // 14. Right from 8 goes to 16, the right column's lowest item, and Left from 16 goes to 7 on the
  // same row. Down from 13 and Up from 15 jump over the gap. Moves past either end and Left in the
  // left column stay put. The code 300 + n selects item n, but 300 + 14 lands on the gap and
  // leaves the selection at 5.
  const Case cases[] = {
      {8, key::kRight, 16}, {16, key::kLeft, 7},  {13, key::kDown, 15}, {15, key::kUp, 13},
      {0, key::kUp, 0},     {16, key::kDown, 16}, {3, key::kEnd, 16},   {12, key::kHome, 0},
      {5, key::kTab, 6},    {5, key::kLeft, 5},   {5, 300 + 10, 10},    {5, 300 + 14, 5},
  };
  for (const Case& c : cases) {
    Menu& menu = shown_menu(c.from);
    // A return of 0 means navigation used up the key.
    EXPECT_EQ(menu_navigate(app().con, menu, c.key), 0);
    EXPECT_EQ(menu.selected, c.to) << "from " << c.from << " key " << c.key;
  }
}

TEST_F(MainMenu, ReturnGivesTheItemKeyAndOtherKeysPassThrough) {
  Menu& menu = shown_menu(2);
  // Return yields the key of the selected item, F8 for item 2. Keys that navigation does not use
  // come back unchanged for dispatch.
  EXPECT_EQ(menu_navigate(app().con, menu, key::kReturn), key::fkey(8));
  EXPECT_EQ(menu_navigate(app().con, menu, 'Q'), 'Q');
}

TEST_F(MainMenu, RightClickSelectsAndPushesReturn) {
  Menu& menu = shown_menu(0);
  // The code 400 + n selects item n and queues a Return, which the next key_wait reads, so the
  // item runs through the normal Return path.
  EXPECT_EQ(menu_navigate(app().con, menu, 400 + 7), 0);
  EXPECT_EQ(menu.selected, 7);
  EXPECT_EQ(key_wait(app().con), key::kReturn);
}

TEST_F(MainMenu, SelectionFollowsTheDispatchedKey) {
  Menu& menu = shown_menu(0);
  // The selection moves to the item that holds the dispatched key. F1 leaves it at 0, and F8 and
  // 'F' go to items 2 and 9.
  menu_follow(menu, key::fkey(1));
  EXPECT_EQ(menu.selected, 0);
  menu_follow(menu, key::fkey(8));
  EXPECT_EQ(menu.selected, 2);
  menu_follow(menu, 'F');
  EXPECT_EQ(menu.selected, 9);
}

// A virtual clock that counts how often the program sleeps or waits.
class CountingClock final : public Clock {
 public:
  // Time comes from a VirtualClock. Every sleep_ms counts one wait, and wait_input always sleeps
  // its full bound and reports no input, so each wait lasts exactly as long as its bound.
  int64_t monotonic_ms() const override { return time_.monotonic_ms(); }
  int64_t calendar_seconds() const override { return time_.calendar_seconds(); }
  void sleep_ms(int ms) override {
    ++waits;
    time_.sleep_ms(ms);
  }
  unsigned wait_input(const int*, int, int ms) override {
    sleep_ms(ms);
    return 0;
  }
  int waits = 0;

 private:
  VirtualClock time_;
};

// A window-less front end that can be waited on, as a window is.
class WaitableFrontend final : public Frontend {
 public:
  bool open(int, int, int, bool, std::string&, std::string&) override { return true; }
  void set_caption(const std::string&) override {}
  bool poll_event(InputEvent&) override { return false; }
  void present(const PixelView&) override {}
  bool headless() const override { return true; }
  // Returns a handle, so the program has something to wait on. CountingClock::wait_input ignores
  // the handle.
  int wait_handle() const override { return kNeverPolled; }

 private:
  static constexpr int kNeverPolled = 1000;  // the counting clock only advances
};

// The main menu with nothing to do sleeps until a key or the unit says
// something, in waits that only their bound ends: a few a second, where
// 1 ms and 2 ms pauses made hundreds. The keys after the idle time still work.
TEST(MainMenuIdle, SleepsInLongWaits) {
  // 5000 ms of idle time allows 100 waits at most.
  constexpr int kIdleMs = 5000;
  constexpr int kWaitsAtMost = kIdleMs / 50;  // at most 20 wake-ups a second
  CountingClock clock;
  WaitableFrontend frontend;
  auto app = std::make_unique<App>();
  app_reset(*app, clock, frontend);
  console_open(app->con, 0);
  // After the wait, '.' asks to exit and 'y' confirms, so main_loop returns instead of throwing.
  KeyScript script = KeyScript::parse("<wait " + std::to_string(kIdleMs) + ">\n.\ny\n");
  app->con.script = &script;
  main_loop(*app);
  EXPECT_GE(clock.monotonic_ms(), kIdleMs);
  EXPECT_LT(clock.monotonic_ms(), kIdleMs + 100) << "the script's wait bounds the sleep";
  EXPECT_LE(clock.waits, kWaitsAtMost);
}

TEST_F(MainMenu, DrawsItemsButtonsAndPrompt) {
  keys("<Down>\n");
  // The script is spent after Down, and the fixture then throws ProgramExit; the screen it leaves
  // is checked below.
  EXPECT_THROW(main_loop(app()), ProgramExit);
  // work area starts at console row 11; items from work-area row 3
  EXPECT_EQ(row(11).substr(0, 18), " - Give command : ");
  EXPECT_NE(row(11).find(" Help "), std::string::npos);
  EXPECT_NE(row(11).find(" Exit "), std::string::npos);
}

TEST_F(MainMenu, MenuLaidOutInTwoColumns) {
  keys("<Down>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  // The left item is padded to 38 characters, and the right column starts at character 40.
  EXPECT_EQ(row(13).substr(0, 38), std::string(" I  get info from Unit") + std::string(16, ' '));
  EXPECT_EQ(row(13).substr(40, 28), " F  copy other file to Unit ");
  EXPECT_EQ(row(21).substr(0, 30), " P  copy program file to Unit ");
  EXPECT_EQ(row(20).substr(40, 13), " .  exit VORN");
}

TEST_F(MainMenu, ExitButtonEndsWithoutConfirmation) {
  keys("<click 600 127>\n");
  // Returning normally, rather than throwing ProgramExit, shows that the click ended the loop
  // before the script ran out.
  main_loop(app());  // returns: the quit flag ended it, the script was not needed again
}

TEST_F(MainMenu, DotAsksAndYesEnds) {
  keys(".\ny\n");
  main_loop(app());
  EXPECT_TRUE(screen_has(" .. really ? "));
}

TEST_F(MainMenu, DotThenOtherKeyStays) {
  // Any key other than y keeps the menu running, until the spent script throws.
  keys(".\nn\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
}

TEST_F(MainMenu, VerboseToggles) {
  // The two toggles bring verbose back to 0.
  keys("<Ctrl-v>\n<Ctrl-v>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_EQ(app().settings.verbose, 0);
  EXPECT_TRUE(screen_has("verbose off"));
}

TEST_F(MainMenu, UnlistedKeyRedrawsTheMenu) {
  // E and Z are unlisted keys; the menu is drawn again and no obsolete notice appears.
  keys("E\nZ\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_FALSE(screen_has("obsolete .. "));
  EXPECT_TRUE(screen_has(" I  get info from Unit"));
}

TEST_F(MainMenu, ArgumentsHideAccessCodes) {
  // The access code after -E is masked in the argument list, while both words are still counted.
  app().option_words = {"-c3", "-E4711"};
  app().settings.unit_dir = "units/";
  keys("<Alt-a>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_TRUE(screen_has("Arguments: 2"));
  EXPECT_TRUE(screen_has("-E****"));
  EXPECT_FALSE(screen_has("4711"));
  EXPECT_TRUE(screen_has(" MRUdir : units/"));
}

TEST_F(MainMenu, UnitAddressIsCutToItsField) {
  // Forty nines are typed, but only kAddressTextCap of them are kept, and aux_address_number ends
  // at 0.
  keys("<F4>\n<PgDn>\n" + std::string(40, '9') + "\n<Return>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_EQ(app().settings.unit_address_text, std::string(kAddressTextCap, '9'));
  EXPECT_EQ(app().settings.aux_address_number, 0);
}

TEST_F(MainMenu, EscapeAtTheUnitAddressChangesNothing) {
  app().settings.unit_address_text = "127.0.0.1";
  app().settings.aux_address_number = 5;
  // Esc drops the typed 12 and keeps both earlier values.
  keys("<F4>\n<PgDn>\n12\n<Esc>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_EQ(app().settings.unit_address_text, "127.0.0.1");
  EXPECT_EQ(app().settings.aux_address_number, 5);
}

TEST_F(MainMenu, ScreenStyleAndAngleUnit) {
  // Home and Return pick the first screen style, 0, whose background is 0x00007F. End and Return
  // pick the last angle unit, 3.
  keys("<Ctrl-y>\n<Home>\n<Return>\n<Ctrl-a>\n<End>\n<Return>\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  EXPECT_EQ(app().settings.screen_style, 0);
  EXPECT_EQ(app().settings.angle_unit, 3);
  EXPECT_EQ(app().con.bg, 0x00007Fu);
}

TEST_F(MainMenu, HelpPagerPagesAndLeaves) {
  keys("<F1>\n<PgDn>\n<screen>\n<PgDn>\n<PgDn>\n<PgDn>\nq\n");
  EXPECT_THROW(main_loop(app()), ProgramExit);
  // after the pager the menu is drawn again
  EXPECT_TRUE(screen_has(" I  get info from Unit"));
}

TEST_F(MainMenu, HelpPagerFooterCountsPages) {
  keys("<PgDn>\n<PgDn>\n<PgDn>\n<PgDn>\n");
  // In an 80 by 40 window the footer is on row 39, and four PgDn from page 1 show page 5.
  console_set_window(app().con, 1, 1, 80, 40);
  EXPECT_THROW(help_pager(app()), ProgramExit);
  EXPECT_NE(row(39).find("Quit or Esc to leave        5 "), std::string::npos);
  EXPECT_TRUE(screen_has("Graphic mode commands:"));
}

class StrippedView : public AppFixture {
 protected:
  void TearDown() override { std::filesystem::remove(path_); }
  // The process id keeps the temporary file apart from runs in parallel; TearDown removes it.
  std::string path_ = ::testing::TempDir() + "stripped_" + std::to_string(::getpid()) + ".cfu";
};

TEST_F(StrippedView, SkipsCommentsAndFoldsEmptyLines) {
  // The comment line and the indented line are not shown, the three empty lines fold into a single
  // blank row, and the line of 90 x's is cut to its first 78 characters followed by a '+'.
  std::ofstream(path_) << "# comment\nT051008\n\n\n\n indented\r\nCHANNEL 1\r\n"
                       << std::string(90, 'x') << "\n";
  keys("<Return>\n");
  console_set_window(app().con, 1, 1, 80, 40);
  console_clear(app().con);
  // 0 is the result once the Return from the script closes the view.
  EXPECT_EQ(show_config_stripped(app(), path_), 0);
  EXPECT_EQ(row(1).substr(0, 8), "T051008 ");
  EXPECT_EQ(row(2), std::string(80, ' '));
  EXPECT_EQ(row(3).substr(0, 10), "CHANNEL 1 ");
  EXPECT_EQ(row(4).substr(0, 79), std::string(78, 'x') + "+");
}

TEST_F(StrippedView, MissingFileAnswersMinusOne) {
  // A file that cannot be opened gives -1, without waiting for a key.
  EXPECT_EQ(show_config_stripped(app(), path_ + ".none"), -1);
}

}  // namespace
}  // namespace vorn
