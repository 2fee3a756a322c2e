// The program-wide link state: what the program knows about the unit at the
// other end of the link. Contact sets and clears it, the panel names it, and
// commands that need a unit check it.
#pragma once

namespace vorn {

constexpr int kLinkNoContact = -1;      // no unit answered
constexpr int kLinkContact = 0;         // the unit answered and its information was read
constexpr int kLinkMonitorContact = 3;  // the unit's boot monitor answered instead of the unit
constexpr int kLinkBoardInit = 7;       // board initialisation mode, asked for by option -7

}  // namespace vorn
