// The live-data record of the run (see live_data.h).
#include "livedata/live_data.h"

namespace vorn {

void live_data_reset(LiveData& live) {
  live.log = LogState{};  // an open file is closed as its holder goes
  catalogue_init(live.catalogue);
  live.hex_mode = false;
  graph_state_reset(live.graph);
  live.require_contact = nullptr;
  live.require_access = nullptr;
}

}  // namespace vorn
