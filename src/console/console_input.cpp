// Key and mouse input of the console: mouse zones, the translation of front
// end events into key codes, the key wait and poll, the pushed key, and the
// key script that stands in for a typist in automated runs.
//
// Kept true here: key codes come from one translation (key_event_code) and
// one table of key_wait conversions; script keys are final codes and are not
// converted again; every empty poll of the event queue waits for window
// input through console_wait_input (kEventPauseMs in key_poll, up to
// kKeyWaitSliceMs in key_wait), so the frame keeps being presented while the
// program waits and a key ends the wait at once. Mouse positions arrive in
// console pixels (the front end maps them back from its window).
#include <algorithm>

#include "console/console.h"
#include "console/key_script.h"
#include "console/keycodes.h"

namespace vorn {

namespace {

constexpr int kLatin1Last = 0xFF;  // characters above Latin-1 give no key code
// The longest single wait of key_wait for an event. An event ends it at
// once; the bound only keeps every wait finite.
constexpr int kKeyWaitSliceMs = 250;
constexpr int kLeftButton = 1;
constexpr int kRightButton = 3;

struct CodeMap {
  int from, to;
};

// What key_wait makes of the codes an event gives: Return, the keypad
// without Num Lock, and the Latin-1 letters the font holds at their code
// page 437 places.
constexpr CodeMap kWaitConversions[] = {
    {key::kCarriageReturn, key::kReturn},
    {key::kKeypadEnter, key::kReturn},
    {key::kKeypad0 + 8, key::kUp},
    {key::kKeypad0 + 2, key::kDown},
    {key::kKeypad0 + 4, key::kLeft},
    {key::kKeypad0 + 6, key::kRight},
    {key::kKeypad0 + 7, key::kHome},
    {key::kKeypad0 + 1, key::kEnd},
    {key::kKeypad0 + 9, key::kPageUp},
    {key::kKeypad0 + 3, key::kPageDown},
    {key::kKeypad0 + 0, key::kInsert},
    {key::kKeypadPeriod, key::kDelete},
    {230, 145},  // æ
    {248, 148},  // ø
    {229, 134},  // å
    {198, 146},  // Æ
    {216, 153},  // Ø
    {197, 143},  // Å
};

bool gives_no_code(int symbol) {
  return symbol == key::kF15 || (symbol >= key::kModifierFirst && symbol <= key::kModifierLast);
}

int lower(int code) { return code >= 'A' && code <= 'Z' ? code - 'A' + 'a' : code; }
int upper(int code) { return code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code; }

// The code of a mouse press at console pixel x, y; 0 for none.
int click_code(const Console& con, int x, int y, int button) {
  int zone_key = zone_find(con, x, y);
  if (button == kLeftButton && zone_key > 0) return zone_key;
  if (button == kRightButton && zone_key >= key::kZoneKeyFirst)
    return zone_key + key::kRightClickOffset;
  return 0;
}

int event_code(const Console& con, const InputEvent& event) {
  switch (event.kind) {
    case InputEvent::Kind::KeyDown:
      return key_event_code(event);
    case InputEvent::Kind::MouseDown:
      return click_code(con, event.x, event.y, event.button);
    default:
      return 0;
  }
}

// One step of the event wait: the next event's code, or 0 after a wait of
// at most wait_ms for window input when the queue is empty (empty = true) or
// the event gives no code.
int event_step(Console& con, bool& empty, int wait_ms) {
  InputEvent event;
  empty = !con.frontend || !con.frontend->poll_event(event);
  int code = empty ? 0 : event_code(con, event);
  if (code == 0) console_wait_input(con, nullptr, 0, wait_ms);
  return code;
}

void push(Console& con, int code, bool raw) {
  con.pushed_key = code;
  con.key_pushed = true;
  con.pushed_key_raw = raw;
}

// What one look at the key script found.
enum class ScriptStep { Key, Busy, Idle };

void dump_screen(Console& con) {
  if (!con.script->screen_path.empty()) write_screen_dump(con, con.script->screen_path);
}

// A spent script ends a headless run: one final dump, then the owner's end.
ScriptStep end_script(Console& con) {
  if (con.script_ended || !con.frontend || !con.frontend->headless()) return ScriptStep::Idle;
  con.script_ended = true;
  dump_screen(con);
  if (con.on_script_end) con.on_script_end();
  return ScriptStep::Idle;
}

// Time left of the running <wait N> or <until TEXT> item (started on first look).
int64_t wait_left_ms(Console& con, const ScriptItem& item) {
  int64_t now = con.clock->monotonic_ms();
  if (!con.script_waiting) {
    con.script_waiting = true;
    con.script_wait_end_ms = now + item.value;
  }
  return con.script_wait_end_ms - now;
}

// A <wait N> item: key_wait sleeps it out, key_poll answers nothing until
// its time has passed. True when the wait is over.
bool wait_item(Console& con, const ScriptItem& item, bool waiting) {
  if (!con.clock) return true;
  int64_t left = wait_left_ms(con, item);
  if (left > 0 && !waiting) {
    pause_ms(con, kEventPauseMs);
    return false;
  }
  if (left > 0) pause_ms(con, static_cast<int>(left));
  con.script_waiting = false;
  return true;
}

// An <until TEXT> item: over when the screen shows the text or its time is
// up; otherwise one event pause passes (the screen may change meanwhile).
bool until_item(Console& con, const ScriptItem& item) {
  if (!con.clock || screen_dump_text(con).find(item.text) != std::string::npos ||
      wait_left_ms(con, item) <= 0) {
    con.script_waiting = false;
    return true;
  }
  pause_ms(con, kEventPauseMs);
  return false;
}

// Plays the next script item. Key: `code` holds a key. Busy: an item without
// a key was played (or a poll's wait is still running). Idle: no script left.
ScriptStep script_step(Console& con, bool waiting, int& code) {
  if (!con.script) return ScriptStep::Idle;
  if (con.script->done()) return end_script(con);
  const ScriptItem& item = con.script->peek();
  code = 0;
  switch (item.kind) {
    case ScriptItem::Kind::Key:
      code = item.value;
      break;
    case ScriptItem::Kind::Wait:
      if (!wait_item(con, item, waiting)) return ScriptStep::Busy;
      break;
    case ScriptItem::Kind::Until:
      if (!until_item(con, item)) return ScriptStep::Busy;
      break;
    case ScriptItem::Kind::Click:
      code = click_code(con, item.x, item.y, kLeftButton);
      break;
    case ScriptItem::Kind::RightClick:
      code = click_code(con, item.x, item.y, kRightButton);
      break;
    case ScriptItem::Kind::Screen:
      dump_screen(con);
      break;
  }
  con.script->advance();
  return code != 0 ? ScriptStep::Key : ScriptStep::Busy;
}

}  // namespace

// Mouse zones ---------------------------------------------------------------------

int zone_set(Console& con, int index, int x, int y, int w, int h, int key, bool active) {
  if (index < 0 || index >= kZoneCount) return -1;
  con.zones[index] = Zone{x, x + w, y, y + h, key, active};
  return 0;
}

void zones_clear(Console& con) {
  for (Zone& zone : con.zones) zone.active = false;
}

int zone_find(const Console& con, int x, int y) {
  for (const Zone& zone : con.zones) {
    if (zone.active && x >= zone.x1 && x <= zone.x2 && y >= zone.y1 && y <= zone.y2)
      return zone.key;
  }
  return 0;
}

// Keys ------------------------------------------------------------------------------

int key_event_code(const InputEvent& event) {
  if (event.kind != InputEvent::Kind::KeyDown || gives_no_code(event.symbol)) return 0;
  if (event.character < 0 || event.character > kLatin1Last) return 0;
  int code = event.character != 0 ? event.character : event.symbol;
  if (code <= 0) return 0;
  if (event.mods & kModLeftAlt) code = key::kAltBase + lower(code);
  if (event.mods & (kModShift | kModCaps)) code = upper(code);
  return code;
}

int key_wait_code(int code) {
  for (const CodeMap& map : kWaitConversions)
    if (map.from == code) return map.to;
  return code;
}

void key_push(Console& con, int code) { push(con, code, false); }

int key_wait(Console& con) {
  if (con.key_pushed) {
    con.key_pushed = false;
    return con.pushed_key_raw ? key_wait_code(con.pushed_key) : con.pushed_key;
  }
  for (;;) {
    int code = 0;
    ScriptStep step = script_step(con, true, code);
    if (step == ScriptStep::Key) return code;
    if (step == ScriptStep::Busy) continue;
    bool empty = false;
    code = event_step(con, empty, kKeyWaitSliceMs);
    if (code != 0) return key_wait_code(code);
  }
}

int key_poll(Console& con) {
  if (con.key_pushed) return 1;
  for (;;) {
    int code = 0;
    ScriptStep step = script_step(con, false, code);
    if (step == ScriptStep::Key) {
      push(con, code, false);
      return code;
    }
    if (step == ScriptStep::Busy) {
      if (con.script_waiting) return 0;
      continue;
    }
    bool empty = false;
    code = event_step(con, empty, kEventPauseMs);
    if (code != 0) {
      push(con, code, true);
      return code;
    }
    if (empty) return 0;
  }
}

}  // namespace vorn
