// The live-data record of the run: the variable catalogue with its display
// names (built once at start), the log state whose answers are the next
// log's defaults, the hex display flag, and the two checks of the program
// frame the views call before they start and before a split interval is
// asked (the frame binds them; unset, both pass). One record, owned by the
// program (tests make their own); live_data_reset puts it back to the state
// of a fresh start.
#pragma once

#include <functional>

#include "livedata/catalogue.h"
#include "livedata/graph_state.h"
#include "livedata/log_file.h"

namespace vorn {

struct LiveData {
  VarCatalogue catalogue;
  LogState log;
  bool hex_mode = false;  // the display flag Alt-x toggles: integers also in hex
  GraphState graph;       // the graph view's saved scale, gain file and presets
  // The connection check: 1 when work may go on (it reports a refusal itself).
  std::function<int()> require_contact;
  // The user-rights check: 1 when the right bit is held (it reports a refusal).
  std::function<int(int right)> require_access;
};

// A fresh record: the catalogue and its display names built, no log open,
// the log's answers forgotten, hex off, the checks unbound.
void live_data_reset(LiveData& live);

}  // namespace vorn
