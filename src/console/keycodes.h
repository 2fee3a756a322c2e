// The key codes the console answers: characters, Return 10, Escape 27,
// Ctrl+letter 1..26, the navigation and function keys at their fixed numbers,
// Alt+key as 512 + the lower-case code, mouse zones 300.. (400.. right click).
#pragma once

namespace vorn::key {

constexpr int kBackspace = 8;
constexpr int kTab = 9;
constexpr int kReturn = 10;
constexpr int kCarriageReturn = 13;
constexpr int kEscape = 27;
constexpr int kDelete = 127;

// Keypad symbols as the event reports them (before the key wait maps them).
constexpr int kKeypad0 = 256;  // keypad 0..9 are 256..265
constexpr int kKeypadPeriod = 266;
constexpr int kKeypadEnter = 271;

constexpr int kUp = 273;
constexpr int kDown = 274;
constexpr int kRight = 275;
constexpr int kLeft = 276;
constexpr int kInsert = 277;
constexpr int kHome = 278;
constexpr int kEnd = 279;
constexpr int kPageUp = 280;
constexpr int kPageDown = 281;
constexpr int kF1 = 282;  // F1..F12 are 282..293
constexpr int kF15 = 296;
constexpr int kModifierFirst = 300;  // lock and modifier keys 300..309 give no code
constexpr int kModifierLast = 309;

constexpr int kAltBase = 512;  // Alt + key = 512 + lower-case code

constexpr int fkey(int n) { return kF1 + n - 1; }
constexpr int ctrl(char letter) { return letter - 'a' + 1; }
constexpr int alt(char lower) { return kAltBase + lower; }

constexpr int kZoneKeyFirst = 300;   // mouse zones of menu items
constexpr int kRightClickOffset = 100;

}  // namespace vorn::key
