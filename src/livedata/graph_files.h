// The graph view's two files. "graphgain.txt" in the configuration
// directory keeps one saved scale per configuration annotation, data
// channel and unit type; it is read once per run into the state's table and
// rewritten whole when a scale is saved. "anagain.txt" (the current
// directory, else the directory named by MRUTST) gives the six gain presets
// as lines "GGAIN_<n>" followed by six gain indexes.
//
// Kept true: a line of either file is taken only when every value in it lies
// within its table; refused lines are left out of the table and counted, so
// nothing read from a file can index past a table. The gain file is replaced
// through a temporary file beside it, never truncated in place, and every
// line a save does not replace (comments, other sites' entries, lines this
// program refuses) is written back byte for byte as it was read; a file too
// long to hold whole is never rewritten.
#pragma once

#include <istream>
#include <string>

#include "livedata/graph_state.h"

namespace vorn {

constexpr int kGainFileAnnotationWidth = 40;
constexpr int kGainFileSlotColumn = 40;
constexpr int kGainFileTypeColumn = 44;
constexpr int kGainFileValuesColumn = 48;
// The most of "graphgain.txt" held for writing back (its 50 entries take
// about 10 kB; the rest is room for lines of other programs).
constexpr size_t kGainFileHeldMax = 1 << 20;

// One "graphgain.txt" line: slot, unit type and the saved scale; false when
// the line is too short, does not parse, or holds a value outside its table.
bool gain_line_parse(const std::string& line, int& slot, int& type, SavedScale& scale);
// The line for an annotation, slot, type and scale (no line end).
std::string gain_line_format(const std::string& annotation, int slot, int type,
                             const SavedScale& scale);

// Reads up to kGainFileLines lines into the table, refusing bad ones, and
// keeps the file's lines as read.
void gain_table_read(GainFileTable& table, std::istream& in);
// The file a save writes: the lines as read, the ones holding a table entry
// replaced by it (CR LF), then the entries that are new.
std::string gain_file_text(const GainFileTable& table);

// At the first call of the run the file is read (the saved scale cleared
// first). Every call looks for the annotation's entries: one of the channel
// becomes the saved scale; one of the unit type is the match. Answers
// kGainFileUnread when the file could not be read at the first call, else
// the association kGainFileNone, kGainFileFound or kGainFileOtherType.
int gain_file_find(GraphState& g, const std::string& config_dir, const std::string& annotation,
                   int slot, int unit_type);
// Puts the saved scale into the matched line or the first empty one and
// rewrites the file (gain_file_text). True when the setting was stored and the file written;
// false when the table was full (the file is still rewritten) or the file
// could not be written.
bool gain_file_save(GraphState& g, const std::string& config_dir, const std::string& annotation,
                    int slot, int unit_type);

// Reads the presets from an "anagain.txt" text; answers the entries taken.
int gain_presets_parse(GainPresets& presets, std::istream& in);
// Opens "anagain.txt" where it is looked for and reads it; 1 when a file
// was found (its name in path), else 0.
int gain_presets_load(GainPresets& presets, std::string& path);

}  // namespace vorn
