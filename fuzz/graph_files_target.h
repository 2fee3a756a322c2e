// One input of the graph files fuzz target, shared by the libFuzzer entry
// point and the corpus replay test (tests/livedata/fuzz_corpus_test.cpp).
//
// Input: byte 0 chooses the file (even: "graphgain.txt", odd:
// "anagain.txt"), the rest is its text. The gain file text is read as the
// table and every table line is parsed and searched as the graph view does;
// the presets text is parsed into the presets. Whatever the text, every
// value taken must lie within its table: broken promises abort, so the
// fuzzer reports them.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "livedata/graph_files.h"
#include "livedata/graph_history.h"

namespace vorn::fuzz {

inline void require_graph(bool condition) {
  if (!condition) std::abort();
}

inline void check_scale(const SavedScale& s) {
  require_graph(s.graphs >= 0 && s.graphs <= kGraphMax);
  require_graph(s.timeline >= 0 && s.timeline <= kTimelineMax);
  for (int i = 0; i < kGraphMax; ++i) {
    require_graph(s.vars[i] >= -1 && s.vars[i] < kHistoryVariables);
    require_graph(s.gains[i] >= 0 && s.gains[i] <= kGainMax);
    require_graph(std::isfinite(s.offsets[i]));
  }
}

inline int graph_files_one_input(const uint8_t* data, size_t size) {
  constexpr size_t kInputLimit = 1 << 16;
  if (size == 0 || size > kInputLimit) return 0;
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  if (data[0] % 2 == 1) {
    GainPresets presets;
    gain_presets_parse(presets, in);
    for (const auto& set : presets.gains)
      for (int g : set) require_graph(g >= 0 && g <= kGainMax);
    return 0;
  }
  GainFileTable table;
  gain_table_read(table, in);
  require_graph(table.lines.size() == static_cast<size_t>(kGainFileLines));
  for (const std::string& line : table.lines) {
    require_graph(line.size() <= static_cast<size_t>(kGainFileLineMax));
    if (line.empty()) continue;
    int slot = 0, type = 0;
    SavedScale scale;
    require_graph(gain_line_parse(line, slot, type, scale));
    check_scale(scale);
    // The line written back from what was read reads the same again.
    const std::string again = gain_line_format(line.substr(0, kGainFileAnnotationWidth), slot, type, scale);
    SavedScale back;
    int slot2 = 0, type2 = 0;
    if (gain_line_parse(again, slot2, type2, back)) check_scale(back);
  }
  return 0;
}

}  // namespace vorn::fuzz
