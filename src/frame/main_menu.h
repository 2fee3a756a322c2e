// The main loop: the menu of main commands in two columns with mouse zones
// and buttons, navigation keys, the dispatch of single-key commands, and the
// selection that follows the key run.
#pragma once

namespace vorn {

struct App;

constexpr int kMenuItemWidth = 38;
constexpr int kMenuFirstColumnRows = 9;
constexpr int kPanelRedrawAll = 23;    // a command cleared the screen
constexpr int kPanelUnitChanged = 16;  // a command changed the unit's information
constexpr int kPanelMenuShown = 4;
constexpr int kPanelSelectionMoved = 0;

struct MenuState {
  int selected = 0;
  int previous = 0;
  int last = 0;
  bool shown = false;
  bool needs_drawing = false;
  int panel_code = kPanelRedrawAll;
  bool quit = false;
  // Remembered between event clearings (Ctrl-L): the last hidden-code
  // choice and the last event number, the defaults of the next one.
  int clear_choice = 0;
  int clear_event = 0;
};

// The menu item texts; the list ends with an entry whose first character is '.'.
extern const char* const kMenuItems[];
// The key an item stands for (0 for none).
int item_key(const char* item);
// Index of the last shown item.
int last_menu_item();

// Handles a navigation key while the menu is shown; answers the key that is
// still to be dispatched (0 when the key was used up).
int menu_navigate(App& app, MenuState& menu, int key);
// Runs the command of a key (the dispatch table).
void menu_dispatch(App& app, MenuState& menu, int key);
// Every item whose key equals the dispatched key becomes the selected one.
void menu_follow(MenuState& menu, int key);

void main_loop(App& app);

}  // namespace vorn
