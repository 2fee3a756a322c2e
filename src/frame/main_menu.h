// The main loop: the menu of main commands in two columns with mouse zones
// and buttons, run by the menu loop of the console (console/menu.h), with
// the panel update and the message board before each key.
#pragma once

#include "console/menu.h"
#include "unit/info_panel.h"

namespace vorn {

struct App;

constexpr int kMenuItemWidth = 38;
constexpr int kMenuFirstColumnRows = 9;

// The main loop's menu and what its commands leave for the next pass. The
// menu's handlers refer to this record and to the App, so it stays where it
// was made.
struct MenuState {
  MenuState() = default;
  MenuState(const MenuState&) = delete;
  MenuState& operator=(const MenuState&) = delete;

  Menu menu;
  bool needs_drawing = false;
  // The panel sections the next pass redraws: everything after a command
  // that cleared the screen, the whole panel after one that changed the
  // unit's information, the message line once the menu is on the screen,
  // nothing after a selection move.
  int panel_code = kPanelEverything;
  // Remembered between event clearings (Ctrl-L): the last hidden-code
  // choice and the last event number, the defaults of the next one.
  int clear_choice = 0;
  int clear_event = 0;
};

// The items and the unlisted commands of the main menu, bound to the App and
// the state (commands.cpp).
std::vector<MenuItem> main_menu_items(App& app, MenuState& state);
// Binds the main menu's items and hooks into state.menu.
void bind_main_menu(App& app, MenuState& state);
// Runs the command of a key as the main loop does (the items bound first).
void menu_dispatch(App& app, MenuState& state, int key);

void main_loop(App& app);

}  // namespace vorn
