// How the text view and the graph view start and end: the checks before
// either runs, the name of its data channel, and the guard that turns the
// unit's output on, opens the live-data socket and lowers the receiver's
// silence limit for the view, and puts all of it back on every way out.
// What differs between the two views is one ViewStart row each.
#pragma once

#include <string>

#include "protocol/answer_wait.h"

namespace vorn {

struct UnitSession;
struct LiveData;

// Data channel slots up to this one are serial (COM1..COM9); later ones UDP.
constexpr int kLastSerialSlot = 8;

struct ViewStart {
  bool refuse_virgin_config;  // show nothing of a unit still in virgin configuration
  bool run_on_key_c;          // a channel without a protocol still runs after the key 'c'
  bool status_before_output;  // the status query leaves before the output command
  int log_row;                // the console row where closing the log reports
};

// The start checks; false (the reason shown) when the view cannot run.
// slot receives the data channel the view reads.
bool view_may_start(UnitSession& s, LiveData& live, const ViewStart& how, int& slot);

// "COM3" or "UDP1".
std::string data_channel_name(int slot);

// While it lives: the unit's output on, the status word asked for, the
// live-data socket open on a UDP link (or the port that was in use), the
// receiver's view silence limit.
// On the way out: the log closed, the forced state word dropped, the socket
// closed, the output off, the console's first colour pair and refresh back.
class ViewLinkGuard {
 public:
  ViewLinkGuard(UnitSession& s, LiveData& live, int slot, const ViewStart& how);
  ~ViewLinkGuard();
  ViewLinkGuard(const ViewLinkGuard&) = delete;
  ViewLinkGuard& operator=(const ViewLinkGuard&) = delete;
  // The live-data port that could not be bound; 0 when the socket is open
  // or the link is serial.
  int port_in_use() const { return port_in_use_; }

 private:
  UnitSession& s_;
  LiveData& live_;
  int log_row_;
  ScopedPollLimit limit_;
  bool socket_;
  int port_in_use_ = 0;
};

}  // namespace vorn
