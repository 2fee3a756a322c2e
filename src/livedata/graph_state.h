// What the graph view remembers for the whole run: the saved scale (which
// variables, their gains and offsets, the time scale) that the next view and
// the gain file take up, the graph-to-variable list and the last answers,
// the table read from the gain file "graphgain.txt" with its association to
// the current configuration, and the six gain presets of the keys 1..6
// ("anagain.txt"). Part of the live-data record; graph_state_reset puts it
// back to the start of a run, graph_forget_unit when another unit is met.
//
// Kept true: every variable index lies in -1..kHistoryVariables-1 (-1 none
// saved), every gain index in 0..kGainMax, the timeline in
// 0..kTimelineMax, every offset is finite; the table holds at most
// kGainFileLines lines of at most kGainFileLineMax characters.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "livedata/graph_scale.h"

namespace vorn {

constexpr int kGainFileLines = 50;
constexpr int kGainFileLineMax = 199;
constexpr int kPresetCount = 6;

struct SavedScale {
  int graphs = 0;                    // 0: none kept
  std::array<int, kGraphMax> vars;   // channel variable index per graph, -1 none
  std::array<int, kGraphMax> gains{};
  std::array<double, kGraphMax> offsets{};
  int timeline = kTimelineStart;
  SavedScale() { vars.fill(-1); }
};

// Association of the gain file with the configuration.
constexpr int kGainFileUnread = -1;  // the file could not be read
constexpr int kGainFileNone = 0;     // no file or no entry
constexpr int kGainFileFound = 1;
constexpr int kGainFileOtherType = 2;  // an entry, but for another unit type

struct GainFileTable {
  bool read = false;                // the first find ran (the file is read once per run)
  bool readable = false;            // the file could be read then
  std::vector<std::string> lines;   // kGainFileLines entries, "" empty
  int matched = -1;                 // line of the last find's match
  int association = kGainFileNone;  // of the last find
  int dropped = 0;                  // lines refused when the file was read
  std::string path;
  // The file as read, line by line with each line end kept, so a save
  // writes back every line it does not replace exactly as it stood.
  std::vector<std::string> raw;
  std::vector<int> source;  // per entry of lines: its line in raw, -1 none
  bool held_whole = true;   // false: the file was too long to hold, so it is never rewritten
};

struct GainPresets {
  std::array<std::array<int, kGraphMax>, kPresetCount> gains;
  int dropped = 0;  // entries refused when the file was read
  GainPresets() {
    for (int p = 0; p < kPresetCount; ++p) gains[p].fill(3 * p);
  }
};

struct GraphState {
  SavedScale saved;
  std::array<int, kGraphMax> list{0, 1, 2, 3, 4, 5};  // graph-to-variable list
  std::string display_answer;  // the default of "Graphs to display"; empty: not asked yet
  std::string overlay_answer = "0";
  GainFileTable gain_file;
  GainPresets presets;
};

void graph_state_reset(GraphState& g);
// A unit of another serial number: the remembered scale, list and answers go.
void graph_forget_unit(GraphState& g);

}  // namespace vorn
