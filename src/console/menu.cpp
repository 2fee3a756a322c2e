// The menu loop and its key rule: a key runs the first item that holds it
// and has a handler; while the items are shown, clicks, Return and the arrow
// keys move the selection instead, and a gap is never selected.
#include "console/menu.h"

#include <algorithm>

#include "console/keycodes.h"

namespace vorn {

namespace {

// A gap is a shown item whose text is empty. Callers pass only indexes up to menu_last_item, whose
// text is never null.
bool is_gap(const Menu& menu, int i) { return menu.items[i].text[0] == '\0'; }

// Stops at item 0 even when it is a gap, so the result can still be a gap; menu_navigate rejects
// that case.
int step_up(const Menu& menu, int from) {
  int i = from;
  while (i > 0 && is_gap(menu, i)) --i;
  return i;
}

int step_down(const Menu& menu, int from, int last) {
  int i = from;
  while (i < last && is_gap(menu, i)) ++i;
  return i;
}

// New selection for an arrow, Tab, Home or End key; -1 when the key is none of them.
int navigation_target(const Menu& menu, int key, int last) {
  const int s = menu.selected;
  switch (key) {
    case key::kUp:
    case key::kKeypadEnter:
      return s > 0 ? step_up(menu, s - 1) : s;
    case key::kDown:
    case key::kTab:
      return s < last ? step_down(menu, s + 1, last) : s;
    case key::kRight:
      // Right moves one column forward and is clamped to the last item. For example, with
      // column_rows 5, selection 3 and last 6, it goes to 6.
      return step_down(menu, std::min(s + menu.column_rows, last), last);
    case key::kLeft:
      return s >= menu.column_rows ? step_up(menu, s - menu.column_rows) : s;
    case key::kHome:
      return 0;
    case key::kEnd:
      return last;
    default:
      return -1;
  }
}

bool in_zone_keys(int key, int first) { return key >= first && key < first + kZoneCount; }

}  // namespace

// Counts the leading items that have text, stopping at the first unlisted command. An empty list
// gives -1.
int menu_last_item(const Menu& menu) {
  int i = 0;
  while (i < static_cast<int>(menu.items.size()) && menu.items[i].text != nullptr) ++i;
  return i - 1;
}

const MenuItem* menu_command(const Menu& menu, int key) {
  for (const MenuItem& item : menu.items)
    if (item.key == key && item.run) return &item;
  return nullptr;
}

int menu_read_key(Console& con, Menu& menu) {
  while (key_poll(con) == 0)
    if (menu.idle) menu.idle();
  const int key = key_wait(con);
  // Items are matched by upper-case letters, so 'q' finds the item keyed 'Q'.
  return key >= 'a' && key <= 'z' ? key - 'a' + 'A' : key;
}

int menu_navigate(Console& con, Menu& menu, int key) {
  const int last = menu_last_item(menu);
  if (last < 0) return key;  // nothing shown to select
  // Right-click zone keys lie kRightClickOffset above the left-click zone keys.
  const int right_first = key::kZoneKeyFirst + key::kRightClickOffset;
  int target = -1;
  if (in_zone_keys(key, key::kZoneKeyFirst)) {
    target = key - key::kZoneKeyFirst;
  } else if (in_zone_keys(key, right_first)) {
    target = key - right_first;
    key_push(con, key::kReturn);
  } else if (key == key::kReturn) {
    // Hands back the selected item's key, so that menu_dispatch runs it as if that key had been
    // typed.
    return menu.items[menu.selected].key;
  } else if (key == 0) {
    return 0;
  } else {
    target = navigation_target(menu, key, last);
    if (target < 0) return key;
  }
  // A click beyond the last item or on a gap is consumed without moving the selection.
  if (target > last || is_gap(menu, target)) return 0;
  if (target != menu.selected) {
    menu.previous = menu.selected;
    menu.selected = target;
    if (menu.moved) menu.moved();
  }
  return 0;
}

void menu_dispatch(Menu& menu, int key) {
  if (key == 0) return;
  const MenuItem* item = menu_command(menu, key);
  if (item == nullptr) {
    if (menu.unknown) menu.unknown(key);
    return;
  }
  // The access check applies only when the item needs a right and an allowed hook is set.
  if (item->right != 0 && menu.allowed && !menu.allowed(item->right)) return;
  item->run();
}

void menu_follow(Menu& menu, int key) {
  if (key == 0) return;
  const int last = menu_last_item(menu);
  for (int i = 0; i <= last; ++i) {
    if (menu.items[i].key != key) continue;
    // Setting previous as well means that following a key does not register as a move.
    menu.selected = i;
    menu.previous = i;
  }
}

void menu_loop(Console& con, Menu& menu) {
  while (!menu.quit) {
    if (menu.show) menu.show();
    int key = menu_read_key(con, menu);
    if (menu.shown) key = menu_navigate(con, menu, key);
    // A key that menu_navigate used up leaves the items on screen; any other key takes them off
    // before it is dispatched.
    if (!menu.shown || key != 0) {
      if (menu.hide) menu.hide();
      menu.shown = false;
    }
    menu_dispatch(menu, key);
    menu_follow(menu, key);
  }
}

}  // namespace vorn
