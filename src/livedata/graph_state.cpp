// What the graph view remembers for the run (see graph_state.h).
#include "livedata/graph_state.h"

namespace vorn {

void graph_state_reset(GraphState& g) { g = GraphState{}; }

void graph_forget_unit(GraphState& g) {
  g.saved = SavedScale{};
  g.list = GraphState{}.list;
  g.display_answer.clear();
  g.overlay_answer = GraphState{}.overlay_answer;
}

}  // namespace vorn
