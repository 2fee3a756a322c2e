// A menu as data and the one loop that runs it. Each item holds its key, its
// text (none for a command the menu does not list), the access right it
// needs and its handler; the loop reads a key, lets the selection keys move
// the highlighted item, runs the command of the key and selects the items
// that stand for it. What a menu looks like is left to its owner's hooks, so
// every menu of the program (main, test, hardware) runs on the same loop.
#pragma once

#include <functional>
#include <vector>

#include "console/console.h"

namespace vorn {

struct MenuItem {
  int key = 0;                 // the key that runs it; 0 for a gap or an item without a key
  const char* text = nullptr;  // shown text, "" for a gap; nullptr: an unlisted command
  int right = 0;               // the access right the command needs; 0 for none
  std::function<void()> run;   // empty: the key has no command
};

struct Menu {
  // The shown items first, in screen order, then the unlisted commands. The
  // first item with a key and a handler is the command of that key.
  std::vector<MenuItem> items;
  int column_rows = 0;  // shown items in a column; Left and Right move by a column
  int selected = 0;
  int previous = 0;    // the item highlighted before the selection last moved
  bool shown = false;  // the items are on the screen: selection keys move the selection
  bool quit = false;   // ends the loop after the current key

  std::function<bool(int right)> allowed;  // the access check; no check when empty
  std::function<void()> idle;              // runs while no key is waiting
  std::function<void()> show;              // draws what the menu shows before a key
  std::function<void()> moved;             // the selection moved while shown
  std::function<void()> hide;              // a key took the menu off the screen
  std::function<void(int key)> unknown;    // a key without a command
};

// Index of the last shown item; -1 when the menu shows none.
int menu_last_item(const Menu& menu);
// The command of a key; nullptr when it has none.
const MenuItem* menu_command(const Menu& menu, int key);

// Reads one key, running the idle hook while none is waiting; lower-case
// letters come back in upper case.
int menu_read_key(Console& con, Menu& menu);
// Handles a selection key while the items are shown (clicks on item zones,
// Return, the arrow keys, Tab, Home, End); answers the key still to be
// dispatched, 0 when the key was used up. A right click selects the item and
// pushes Return, so the next pass runs it.
int menu_navigate(Console& con, Menu& menu, int key);
// Runs the command of a key behind its access check; 0 runs nothing.
void menu_dispatch(Menu& menu, int key);
// Every shown item of the key becomes the selected one; the last one wins.
void menu_follow(Menu& menu, int key);

// Show, read a key, navigate, hide, dispatch, follow; until quit is set.
void menu_loop(Console& con, Menu& menu);

}  // namespace vorn
