// The main loop and its dispatch table. Commands of the table run to their
// end and come back; a key without a command only asks for the menu again.
#include "frame/main_menu.h"

#include <cctype>

#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/commands.h"

namespace vorn {

const char* const kMenuItems[] = {
    " I  get info from Unit",
    " 7  init SC7 board",
    " F8 build system",
    " O  get config, status file from Unit",
    " R  read config file and send to Unit ",
    " L  display & log Unit data",
    " G  graphic view",
    " M  mode change",
    " P  copy program file to Unit ",
    " F  copy other file to Unit ",
    " S  show Unit status",
    " W  write .cfu file",
    " T  test menu",
    " 3  change COM port",
    "",
    " ?  reconnect to Unit",
    " .  exit VORN",
    ".",
};

namespace {

constexpr int kItemZoneBase = 4;     // zone index of item 0
constexpr int kItemZoneWidth = 304;  // pixels
constexpr int kItemZoneHeight = 14;
constexpr int kItemZoneTop = 144;  // pixel top of work-area row 3
constexpr int kItemTextRow = 3;    // work-area row of the first item
constexpr int kSecondColumn = 41;
constexpr int kCtrlKeyBase = 64;  // "^X" items: the key is X - 64

constexpr int kButtonY = 120;
constexpr int kButtonWidth = 48;
constexpr int kButtonHeight = 14;
constexpr int kButtonLength = 6;
constexpr int kButtonFrameStyle = 1;
constexpr int kOpFrameStyle1 = 2;
constexpr int kOpActiveLabel = 4;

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

constexpr int kMessagePauseMs = 2000;

bool is_gap(int i) { return kMenuItems[i][0] == '\0'; }

int item_row(int i) {
  return i < kMenuFirstColumnRows ? i + kItemTextRow : i - kMenuFirstColumnRows + kItemTextRow;
}
int item_column(int i) { return i < kMenuFirstColumnRows ? 1 : kSecondColumn; }

void print_item(App& app, int i, bool selected) {
  colour_pair1(app.con, selected ? 0 : 1);
  console_print_at(app.con, item_column(i), item_row(i), "%-38.38s", kMenuItems[i]);
  colour_pair1(app.con, 1);
}

void draw_menu(App& app, MenuState& menu) {
  zones_clear(app.con);
  for (int i = 0; i <= menu.last; ++i) {
    print_item(app, i, i == menu.selected);
    int x = (item_column(i) - 1) * kCellWidth + kCellWidth;
    int y = kItemZoneTop + kCellHeight * (item_row(i) - kItemTextRow);
    zone_set(app.con, i + kItemZoneBase, x, y, kItemZoneWidth, kItemZoneHeight,
             key::kZoneKeyFirst + i, true);
  }
  menu.shown = true;
  menu.needs_drawing = false;
  colour_pair1(app.con, 1);
}

void draw_buttons(App& app) {
  Button list[3];
  for (int n = 0; n < 3; ++n) {
    const MenuButton& b = kButtons[n];
    button_init(list, 0, n, b.x, kButtonY, b.label, kButtonLength, kButtonFrameStyle, 1);
    button_op(app.con, list, n, kOpFrameStyle1);
    button_op(app.con, list, n, kOpActiveLabel);
    zone_set(app.con, n, b.x, kButtonY, kButtonWidth, kButtonHeight, b.key, true);
  }
}

void show_message_board(App& app) {
  if (app.message_board.size() <= 2) return;
  console_goto(app.con, 1, 3);
  console_puts_plain(app.con, app.message_board.c_str());
  app.message_board.clear();
  pause_ms(app.con, kMessagePauseMs);
}

int wait_for_key(App& app) {
  while (key_poll(app.con) == 0)
    if (app.idle_poll) app.idle_poll(app);
  int key = key_wait(app.con);
  if (key >= 'a' && key <= 'z') key = std::toupper(key);
  return key;
}

int step_up(const MenuState& menu, int from) {
  int i = from;
  while (i > 0 && is_gap(i)) --i;
  (void)menu;
  return i;
}

int step_down(const MenuState& menu, int from) {
  int i = from;
  while (i < menu.last && is_gap(i)) ++i;
  return i;
}

// New selection for a navigation key; -1 when the key is not one.
int navigation_target(const MenuState& menu, int key) {
  int s = menu.selected;
  switch (key) {
    case key::kUp:
    case key::kKeypadEnter:
      return s > 0 ? step_up(menu, s - 1) : s;
    case key::kDown:
    case key::kTab:
      return s < menu.last ? step_down(menu, s + 1) : s;
    case key::kRight:
      return step_down(menu, std::min(s + kMenuFirstColumnRows, menu.last));
    case key::kLeft:
      return s >= kMenuFirstColumnRows ? step_up(menu, s - kMenuFirstColumnRows) : s;
    case key::kHome:
      return 0;
    case key::kEnd:
      return menu.last;
    default:
      return -1;
  }
}

}  // namespace

int item_key(const char* item) {
  if (item[0] == '\0' || item[1] == '\0' || item[1] == ' ') return 0;
  char c = item[1], next = item[2];
  if (c == '^') return next - kCtrlKeyBase;
  if (c == 'a' && next == 'T') return key::alt('t');
  if (c == 'a' && next == 'H') return key::alt('h');
  if (c == 'F' && next == '1') return key::fkey(1);
  if (c == 'F' && next == '3') return key::fkey(3);
  if (c == 'F' && next == '8') return key::fkey(8);
  return static_cast<unsigned char>(c);
}

int last_menu_item() {
  int i = 0;
  while (kMenuItems[i + 1][0] != '.' || kMenuItems[i + 1][1] != '\0') ++i;
  return i;
}

int menu_navigate(App& app, MenuState& menu, int key) {
  int target = -1;
  int first_zone = key::kZoneKeyFirst, first_right = key::kZoneKeyFirst + key::kRightClickOffset;
  if (key >= first_zone && key < first_zone + kZoneCount) {
    target = key - first_zone;
  } else if (key >= first_right && key < first_right + kZoneCount) {
    target = key - first_right;
    key_push(app.con, key::kReturn);
  } else if (key == key::kReturn) {
    return item_key(kMenuItems[menu.selected]);
  } else if (key == 0) {
    return 0;
  } else {
    target = navigation_target(menu, key);
    if (target < 0) return key;
  }
  if (target > menu.last || is_gap(target)) return 0;
  if (target != menu.selected) {
    menu.previous = menu.selected;
    menu.selected = target;
    print_item(app, menu.previous, false);
    print_item(app, menu.selected, true);
    menu.panel_code = kPanelSelectionMoved;
  }
  return 0;
}

void menu_follow(MenuState& menu, int key) {
  if (key == 0) return;
  for (int i = 0; i <= menu.last; ++i) {
    if (item_key(kMenuItems[i]) != key) continue;
    menu.selected = i;
    menu.previous = i;
  }
}

void main_loop(App& app) {
  MenuState menu;
  menu.last = last_menu_item();
  while (!menu.quit) {
    if (app.panel_update) app.panel_update(app, menu.panel_code);
    show_message_board(app);
    if (menu.needs_drawing || menu.panel_code == kPanelRedrawAll) draw_menu(app, menu);
    menu.panel_code = kPanelMenuShown;
    draw_buttons(app);
    colour_pair2(app.con, 1);
    console_print_at(
        app.con, 1, 1, "%s",
        menu.shown ? " - Give command : " : " - Give command (ENTER for alternatives) : ");
    colour_pair1(app.con, 1);

    int key = wait_for_key(app);
    if (menu.shown) key = menu_navigate(app, menu, key);
    if (!menu.shown || key != 0) {
      console_layout(app.con);
      menu.shown = false;
    }
    menu_dispatch(app, menu, key);
    menu_follow(menu, key);
  }
}

}  // namespace vorn
