// Making contact with the unit: the identity query that decides whether a
// unit is there, the contact procedure (baud rate and parity search on a
// serial port, the identity on UDP), the UDP discovery with the operator's
// choices, the move to an auxiliary address, the unit's baud change, the
// restart with its wait, and the guard that refuses work without contact.
//
// This lives in the program frame, not in the link layer: contact prints on
// the console, asks the operator, runs the information query and updates
// the options, so it needs the whole App.
//
// ContactState (App::contact) keeps what a contact learnt for the rest of
// the run. Kept true: unit_identity is empty until an identity answer came
// and is emptied by every contact, which also clears imu_unit and
// remote_module_unit until the new identity sets them; parity_tries is 1 or
// 3; restart_time_ms is kNoRestart until the first restart order.
#pragma once

#include <cstdint>
#include <string>

#include "protocol/receiver.h"
#include "session/contact_state.h"

namespace vorn {

struct App;

// Results of contact_unit.
constexpr int kContactMade = 0;
constexpr int kNoContact = -1;
constexpr int kContactGivenUp = 1;  // Esc or "." during the search
// Modes of contact_unit.
constexpr int kContactNormal = 1;
constexpr int kContactResetOnly = 7;  // forget the unit, make no contact

// Results of udp_discover.
constexpr int kDiscoverFound = 0;
constexpr int kDiscoverQuit = -1;
constexpr int kDiscoverSkip = -2;
constexpr int kDiscoverOther = -3;   // try the alternate address, or go on without
constexpr int kDiscoverReopen = -1;  // reopen flag: open endpoint 1 afresh

// The search order of the serial contact, as indexes into the baud table.
constexpr int kSearchOrderLength = 16;
extern const int kSearchOrder[kSearchOrderLength];

// Flag of require_contact.
constexpr int kRefuseWithoutContact = 1;

// 0 when an identity answer came (kept in unit_identity), -1 otherwise.
int identify_unit(App& app);
// Whether a received binary frame is an identity answer (kind "I", a blank
// at payload index 4); its text, up to the first zero, goes to identity.
bool identity_of_answer(const RxFrame& frame, std::string& identity);
// The serial number of a welcome datagram of n bytes; false for any other
// datagram.
bool welcome_serial(const uint8_t* d, int n, int& serial);
// 0 contact made, -1 no contact, 1 the operator gave up (Esc or ".").
int contact_unit(App& app, int mode);
// Finds a unit over UDP at address_text and port; the address of the unit
// that answered is written back to address_text. 0 found, -1 quit, -2 skip
// the connection, -3 try the alternate address or continue.
int udp_discover(App& app, int reopen, std::string& address_text, int port);
// Moves the unit to (or back from) an auxiliary address; answers the result
// of the discovery at the new address, or 0 when nothing was to be done.
int switch_aux_address(App& app, int contact_result, int previous);
// Asks n and orders the unit's serial rate n x 115200; the tool's port stays.
void change_unit_baud(App& app);
// Restarts the unit (48 normal, 57 free run, 66 calibration) and waits,
// counting down, until it answers a status query again.
void restart_unit(App& app, int mode);
// After a failed link_open: when the port did not take the rate, names it
// (" - COM3 did not take 230400 baud") and answers true; else prints nothing.
bool report_refused_rate(App& app);
// 1 work may go on; 0 refused, after the message, when there is no contact
// and flags has kRefuseWithoutContact.
int require_contact(App& app, int flags);

}  // namespace vorn
