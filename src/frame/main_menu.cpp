// The main loop: its screen (the two item columns with their mouse zones, the
// three buttons, the prompt line) and the hooks that let the console's menu
// loop run it. The items and their commands are the table of commands.cpp.
#include "frame/main_menu.h"

#include "console/keycodes.h"
#include "frame/app.h"

namespace vorn {

namespace {

// Zones 0..2 belong to the three buttons, and item i takes zone i + 4.
constexpr int kItemZoneBase = 4;     // zone index of item 0
constexpr int kItemZoneWidth = 304;  // pixels
constexpr int kItemZoneHeight = 14;
constexpr int kItemZoneTop = 144;  // pixel top of work-area row 3
constexpr int kItemTextRow = 3;    // work-area row of the first item
constexpr int kSecondColumn = 41;
constexpr int kNoPanelSections = 0;  // a selection move leaves the panel as it is

constexpr int kButtonY = 120;
constexpr int kButtonWidth = 48;
constexpr int kButtonHeight = 14;
constexpr int kButtonLength = 6;
constexpr int kButtonFrameStyle = 1;

struct MenuButton {
  int x;
  const char* label;
  int key;
};
constexpr MenuButton kButtons[] = {
    {588, " Exit ", 'q'},
    {532, " Info ", 'i'},
    {476, " Help ", key::fkey(1)},
};
constexpr int kButtonCount = sizeof kButtons / sizeof kButtons[0];

constexpr int kMessagePauseMs = 2000;

// Items 0..8 take rows 3..11 of column 1, and items from 9 on start again at row 3 in column 41.
// For example, item 12 lands on row 6 of the second column.
int item_row(int i) {
  return i < kMenuFirstColumnRows ? i + kItemTextRow : i - kMenuFirstColumnRows + kItemTextRow;
}
int item_column(int i) { return i < kMenuFirstColumnRows ? 1 : kSecondColumn; }

void print_item(App& app, const Menu& menu, int i, bool selected) {
  colour_pair1(app.con, selected ? 0 : 1);
  // The width "%-38.38s" pads or cuts each text to exactly 38 characters, so redrawing an item
  // fully covers the old one.
  console_print_at(app.con, item_column(i), item_row(i), "%-38.38s", menu.items[i].text);
  colour_pair1(app.con, 1);
}

void draw_menu(App& app, MenuState& state) {
  Menu& menu = state.menu;
  zones_clear(app.con);
  const int last = menu_last_item(menu);
  for (int i = 0; i <= last; ++i) {
    print_item(app, menu, i, i == menu.selected);
    // Column 1 starts its zone at x = kCellWidth and column 41 at 41 * kCellWidth; y goes down by
    // one cell height for each row below row 3, from pixel 144.
    int x = (item_column(i) - 1) * kCellWidth + kCellWidth;
    int y = kItemZoneTop + kCellHeight * (item_row(i) - kItemTextRow);
    // A click on item i yields the key kZoneKeyFirst + i, which the menu loop handles as that
    // item.
    zone_set(app.con, i + kItemZoneBase, x, y, kItemZoneWidth, kItemZoneHeight,
             key::kZoneKeyFirst + i, true);
  }
  menu.shown = true;
  // Clearing the flag here means later passes redraw the menu only when a command or an unknown
  // key asks again.
  state.needs_drawing = false;
  colour_pair1(app.con, 1);
}

void draw_buttons(App& app) {
  // The buttons, their frames and their zones are built again on every pass.
  Button list[kButtonCount];
  for (int n = 0; n < kButtonCount; ++n) {
    const MenuButton& b = kButtons[n];
    button_init(list, 0, n, b.x, kButtonY, b.label, kButtonLength, kButtonFrameStyle,
                kButtonActive);
    button_op(app.con, list, n, kButtonFrame1);
    button_op(app.con, list, n, kButtonPress);
    zone_set(app.con, n, b.x, kButtonY, kButtonWidth, kButtonHeight, b.key, true);
  }
}

void show_message_board(App& app) {
  // The board is shown only when it holds more than two characters; it is then emptied, so it
  // appears once, followed by a 2-second pause.
  if (app.message_board.size() <= 2) return;
  console_goto(app.con, 1, 3);
  console_puts_plain(app.con, app.message_board.c_str());
  app.message_board.clear();
  pause_ms(app.con, kMessagePauseMs);
}

// Everything a pass shows before it reads a key.
void show_pass(App& app, MenuState& state) {
  // The panel update receives the code the last command left. The code then drops to the message
  // line, so a pass without a command redraws only that.
  if (app.panel_update) app.panel_update(app, state.panel_code);
  show_message_board(app);
  if (state.needs_drawing || state.panel_code == kPanelEverything) draw_menu(app, state);
  state.panel_code = kPanelMessageLine;
  draw_buttons(app);
  colour_pair2(app.con, 1);
  console_print_at(
      app.con, 1, 1, "%s",
      state.menu.shown ? " - Give command : " : " - Give command (ENTER for alternatives) : ");
  colour_pair1(app.con, 1);
}

void selection_moved(App& app, MenuState& state) {
  print_item(app, state.menu, state.menu.previous, false);
  print_item(app, state.menu, state.menu.selected, true);
  // A selection move repaints just the two items concerned and asks for no panel section.
  state.panel_code = kNoPanelSections;
}

}  // namespace

// The handlers capture the App and the state by reference, so both must outlive the menu; that is
// why MenuState cannot be copied. The items are rebuilt from the App on every call.
void bind_main_menu(App& app, MenuState& state) {
  Menu& menu = state.menu;
  menu.items = main_menu_items(app, state);
  menu.column_rows = kMenuFirstColumnRows;
  menu.allowed = [&app](int right) { return require_access(app, right) != 0; };
  menu.idle = [&app] {
    if (app.idle_poll) app.idle_poll(app);
  };
  menu.show = [&app, &state] { show_pass(app, state); };
  menu.moved = [&app, &state] { selection_moved(app, state); };
  menu.hide = [&app] { console_layout(app.con); };
  // An unknown key makes the next pass redraw the menu.
  menu.unknown = [&state](int) { state.needs_drawing = true; };
}

void menu_dispatch(App& app, MenuState& state, int key) {
  // The items are rebound first, so a dispatch from outside the loop sees the same items the loop
  // would offer.
  bind_main_menu(app, state);
  menu_dispatch(state.menu, key);
}

void main_loop(App& app) {
  MenuState state;
  bind_main_menu(app, state);
  menu_loop(app.con, state.menu);
}

}  // namespace vorn
