// The live-data channel: UDP6 defined on the unit as a DAZOZA channel to the
// broadcast address of the unit's own /24 network, at the unit's UDP port
// plus 6, with the interval and variables the user gives (command 19). The
// same line is loaded into UDP6 of the current configuration, and the live
// data views take their telegrams from that slot.
//
// Kept true: nothing is sent without a unit address to build the line from
// (a serial link has none, nor a UDP link before discovery); the line always
// fits one command frame; the unit's data output is switched off before the
// line goes, so the answer judged is the unit's answer (the live-data views
// switch the output on again).
#pragma once

#include <string>

namespace vorn {

struct UnitSession;

constexpr int kDataIntervalMax = 10000;  // ms
constexpr int kDataVariablesMax = 128;   // characters of the variable list
constexpr int kDataChannelWaitS = 5;
constexpr int kDataPortOffset = 6;  // UDP6 sends to the unit's port + 6
constexpr int kDataToken = 88;

// The channel line for a unit address ("a.b.c.d"), unit port, interval and
// variable list: "UDP6  %04d %s DAZOZA %d 88 %s" with the /24 broadcast.
std::string data_channel_line(const std::string& unit_address, int unit_port, int interval,
                              const std::string& variables);

// Asks interval and variables and defines the channel; 0 after Escape, 1
// otherwise.
int config_set_data_channel(UnitSession& session);

}  // namespace vorn
