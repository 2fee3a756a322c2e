// The graph view's gain and scale files (see graph_files.h).
#include "livedata/graph_files.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "console/file_helpers.h"
#include "livedata/graph_history.h"
#include "session/config_record.h"

namespace vorn {

namespace {

// The name is appended straight to the configuration directory, so that directory text must
// already end in its separator.
constexpr const char* kGainFileName = "graphgain.txt";
constexpr const char* kPresetFileName = "anagain.txt";
// The variable's value is put directly before the file name with no separator added, so it must
// end in one.
constexpr const char* kPresetDirVariable = "MRUTST";
constexpr size_t kPresetLineMax = 255;
constexpr int kPresetLinesMax = 2000;  // a longer file is read this far
// The word buffer in gain_presets_parse is one longer than this, and its "%20s" must stay equal to
// this limit.
constexpr size_t kPresetKeyMax = 20;
constexpr int kUnitTypeMax = 255;  // the type code is one byte

// Gain indexes run from 0 to kGainMax inclusive.
bool gain_ok(int g) { return g >= 0 && g <= kGainMax; }

// Removes every trailing CR and LF, so both "x\r\n" and "x\n" give "x".
std::string strip_line_end(std::string line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return line;
}

// Checks all kGraphMax slots whatever the graph count says; a graph count of 0 is allowed.
bool scale_ok(const SavedScale& s) {
  if (s.graphs < 0 || s.graphs > kGraphMax) return false;
  if (s.timeline < 0 || s.timeline > kTimelineMax) return false;
  for (int i = 0; i < kGraphMax; ++i) {
    if (s.vars[i] < -1 || s.vars[i] >= kHistoryVariables) return false;  // -1: no graph
    if (!gain_ok(s.gains[i]) || !std::isfinite(s.offsets[i])) return false;
  }
  return true;
}

// The 40-column padding makes the key's trailing blanks part of the search, so the key for "ab"
// does not match a line for "abc".
std::string padded(const std::string& annotation) {
  char text[kGainFileLineMax + 1];
  std::snprintf(text, sizeof text, "%-40s", annotation.c_str());
  return text;
}

}  // namespace

// Fields are found by column: the annotation fills columns 0 to 39 and slot, type and values each
// start at their column with a blank that %d skips; an annotation longer than 40 characters shifts
// them.
bool gain_line_parse(const std::string& line, int& slot, int& type, SavedScale& scale) {
  if (line.size() <= kGainFileValuesColumn || line.size() > kGainFileLineMax) return false;
  if (std::sscanf(line.c_str() + kGainFileSlotColumn, "%d", &slot) != 1) return false;
  if (std::sscanf(line.c_str() + kGainFileTypeColumn, "%d", &type) != 1) return false;
  SavedScale s;
  auto& v = s.vars;
  auto& g = s.gains;
  auto& o = s.offsets;
  // Twenty values in gain_line_format's order: the graph count, the variables, the gains, the
  // offsets and the timeline.
  const int n = std::sscanf(line.c_str() + kGainFileValuesColumn,
                            "%d %d %d %d %d %d %d %d %d %d %d %d %d %lf %lf %lf %lf %lf %lf %d",
                            &s.graphs, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &g[0], &g[1],
                            &g[2], &g[3], &g[4], &g[5], &o[0], &o[1], &o[2], &o[3], &o[4], &o[5],
                            &s.timeline);
  if (n != 20 || slot < 0 || slot >= cfg::kChannels || type < 0 || type > kUnitTypeMax)
    return false;
  if (!scale_ok(s)) return false;
  // The caller's scale is written only after every check passes, so a refused line leaves it
  // unchanged.
  scale = s;
  return true;
}

std::string gain_line_format(const std::string& annotation, int slot, int type,
                             const SavedScale& s) {
  char text[2 * kGainFileLineMax];
  const auto& v = s.vars;
  const auto& g = s.gains;
  const auto& o = s.offsets;
  // The %11.3e offsets keep four significant digits, so an offset of 1.23456 is read back as
  // 1.235.
  std::snprintf(text, sizeof text,
                "%-40s %3d %3d %3d  %3d %3d %3d %3d %3d %3d  %3d %3d %3d %3d %3d %3d  %11.3e "
                "%11.3e %11.3e %11.3e %11.3e %11.3e  %2d",
                annotation.c_str(), slot, type, s.graphs, v[0], v[1], v[2], v[3], v[4], v[5],
                g[0], g[1], g[2], g[3], g[4], g[5], o[0], o[1], o[2], o[3], o[4], o[5],
                s.timeline);
  return text;
}

void gain_table_read(GainFileTable& table, std::istream& in) {
  table.lines.assign(kGainFileLines, "");
  table.source.assign(kGainFileLines, -1);
  table.raw.clear();
  table.dropped = 0;
  // Asking for one byte beyond the limit tells a file of exactly kGainFileHeldMax bytes, which is
  // held whole, from a longer one.
  std::string text(kGainFileHeldMax + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(in.gcount()));
  table.held_whole = text.size() <= kGainFileHeldMax;
  if (!table.held_whole) text.resize(kGainFileHeldMax);
  // Each piece keeps its '\n'; a last line without one is kept as it is.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    const size_t next = end == std::string::npos ? text.size() : end + 1;
    table.raw.push_back(text.substr(start, next - start));
    start = next;
  }
  int n = 0;
  // Once kGainFileLines entries are taken, the rest stay only in raw and are neither parsed nor
  // counted as dropped.
  for (size_t i = 0; i < table.raw.size() && n < kGainFileLines; ++i) {
    std::string line = strip_line_end(table.raw[i]);
    // find answers npos when there is no zero byte, and then the min keeps the whole line.
    line.resize(std::min(line.size(), line.find('\0')));  // a zero byte ends the text
    // Empty lines are skipped without being counted as dropped.
    if (line.empty()) continue;
    int slot = 0, type = 0;
    SavedScale scale;
    if (line.size() > static_cast<size_t>(kGainFileLineMax) || !gain_line_parse(line, slot, type, scale)) {
      ++table.dropped;
      continue;
    }
    // source records which raw line an entry came from, so gain_file_text can put a changed entry
    // back in its place.
    table.source[n] = static_cast<int>(i);
    table.lines[n++] = line;
  }
}

int gain_file_find(GraphState& g, const std::string& config_dir, const std::string& annotation,
                   int slot, int unit_type) {
  GainFileTable& t = g.gain_file;
  // read is set even when the open fails, so later calls never try the file again; they search the
  // empty table and answer kGainFileNone.
  if (!t.read) {
    t.read = true;
    g.saved = SavedScale{};
    t.matched = -1;
    t.association = kGainFileNone;
    t.path = config_dir + kGainFileName;
    // An unreadable file still leaves kGainFileLines empty entries that a save can fill.
    t.lines.assign(kGainFileLines, "");
    std::ifstream in(t.path, std::ios::binary);
    t.readable = static_cast<bool>(in);
    if (!t.readable) return kGainFileUnread;
    gain_table_read(t, in);
  }
  // Reset on every call so that a save after a failed search takes an empty entry instead of
  // another annotation's line.
  t.matched = -1;
  int result = kGainFileNone;
  const std::string key = padded(annotation);
  // A line of the right channel becomes the saved scale even when its unit type differs; the
  // search stops at the first line of the unit type, so a channel line after that one is not
  // taken.
  for (int i = 0; i < static_cast<int>(t.lines.size()); ++i) {
    const std::string& line = t.lines[i];
    if (line.empty() || line.find(key) == std::string::npos) continue;
    int line_slot = 0, line_type = 0;
    SavedScale scale;
    if (!gain_line_parse(line, line_slot, line_type, scale)) continue;
    if (line_slot == slot) g.saved = scale;
    if (line_type == unit_type) {
      t.matched = i;
      result = kGainFileFound;
      break;
    }
    result = kGainFileOtherType;
  }
  t.association = result;
  return result;
}

std::string gain_file_text(const GainFileTable& t) {
  // Maps each raw line to the table entry read from it, or -1 for comments, refused lines and
  // lines past the table.
  std::vector<int> entry_of(t.raw.size(), -1);
  for (size_t j = 0; j < t.lines.size() && j < t.source.size(); ++j)
    if (t.source[j] >= 0 && static_cast<size_t>(t.source[j]) < t.raw.size())
      entry_of[static_cast<size_t>(t.source[j])] = static_cast<int>(j);
  std::string text;
  for (size_t i = 0; i < t.raw.size(); ++i) {
    // An entry the save did not change goes back as it was read, line end and all.
    const bool changed =
        entry_of[i] >= 0 && t.lines[static_cast<size_t>(entry_of[i])] != strip_line_end(t.raw[i]);
    text += changed ? t.lines[static_cast<size_t>(entry_of[i])] + "\r\n" : t.raw[i];
  }
  for (size_t j = 0; j < t.lines.size(); ++j) {
    // Entries with no raw line behind them were filled by a save and go at the end.
    const bool added = j >= t.source.size() || t.source[j] < 0;
    if (!added || t.lines[j].empty()) continue;
    if (!text.empty() && text.back() != '\n') text += "\r\n";  // the old last line keeps its own
    text += t.lines[j] + "\r\n";
  }
  return text;
}

bool gain_file_save(GraphState& g, const std::string& config_dir, const std::string& annotation,
                    int slot, int unit_type) {
  GainFileTable& t = g.gain_file;
  // A table that was never read is sized here so every index below kGainFileLines is valid.
  if (t.lines.size() != static_cast<size_t>(kGainFileLines)) t.lines.resize(kGainFileLines);
  if (t.path.empty()) t.path = config_dir + kGainFileName;
  int target = t.matched;
  // With no matched line the first empty entry is used; target stays -1 when every entry is taken.
  for (int i = 0; target < 0 && i < kGainFileLines; ++i)
    if (t.lines[i].empty()) target = i;
  if (target >= 0) {
    // What is stored is g.saved as it stands, under this call's slot and unit type.
    t.lines[target] = gain_line_format(annotation, slot, unit_type, g.saved);
    t.matched = target;
  }
  // The entry has already been changed in memory, but the file is left as it is.
  if (!t.held_whole) return false;  // a file not held whole is never cut short
  ReplaceFile out(t.path);
  if (!out.is_open()) return false;
  out.out() << gain_file_text(t);
  // A full table still rewrites the file but answers false.
  return out.commit() && target >= 0;
}

namespace {

// A backspace counts as a blank, as in the presets' key and value splitting.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\b'; }

// The first word of a line, at most kPresetKeyMax characters, in upper case.
std::string first_word(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && is_blank(line[i])) ++i;
  std::string word;
  for (; i < line.size() && !is_blank(line[i]) && word.size() < kPresetKeyMax; ++i)
    word += static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
  return word;
}

// The value text of a line: after its first word, up to a "#".
std::string value_part(const std::string& line, bool skip_word) {
  size_t i = 0;
  // Continuation lines have no key to skip, so their whole text up to any "#" is value.
  if (skip_word) {
    while (i < line.size() && is_blank(line[i])) ++i;
    while (i < line.size() && !is_blank(line[i])) ++i;
  }
  const size_t hash = line.find('#', i);
  return line.substr(i, hash == std::string::npos ? std::string::npos : hash - i);
}

bool continues(const std::string& line) {
  // An empty line, an indented line or a "#" line continues the entry above, so "GGAIN_1 1 2 3"
  // followed by "  4 5 6" gives six values.
  return line.empty() || is_blank(line[0]) || line[0] == '#';
}

// Blanks (a backspace among them) folded to one, none at the start.
std::string folded(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (is_blank(c)) {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int gain_presets_parse(GainPresets& presets, std::istream& in) {
  std::vector<std::string> lines;
  std::string line;
  while (static_cast<int>(lines.size()) < kPresetLinesMax &&
         read_text_line(in, line, kPresetLineMax)) {
    lines.push_back(strip_line_end(line));
  }
  int taken = 0;
  // Only the first line whose key is GGAIN_<n> counts; the break after it, good or bad, means a
  // later line with the same key is never tried.
  for (int n = 1; n <= kPresetCount; ++n) {
    const std::string key = "GGAIN_" + std::to_string(n);
    for (size_t i = 0; i < lines.size(); ++i) {
      if (first_word(lines[i]) != key) continue;
      std::string value = value_part(lines[i], true);
      for (size_t j = i + 1; j < lines.size() && continues(lines[j]); ++j)
        value += " " + value_part(lines[j], false);
      const std::string text = key + " " + folded(value);
      int v[kGraphMax] = {};
      char word[kPresetKeyMax + 1];
      const int got = std::sscanf(text.c_str(), "%20s %d %d %d %d %d %d", word, &v[0], &v[1],
                                  &v[2], &v[3], &v[4], &v[5]);
      // Values after the sixth are not read; a refused entry leaves that preset's gains as they
      // were and adds to dropped, which this function never clears.
      bool ok = got == 1 + kGraphMax;
      for (int k = 0; ok && k < kGraphMax; ++k) ok = gain_ok(v[k]);
      if (!ok) {
        ++presets.dropped;
        break;
      }
      for (int k = 0; k < kGraphMax; ++k) presets.gains[n - 1][k] = v[k];
      ++taken;
      break;
    }
  }
  return taken;
}

int gain_presets_load(GainPresets& presets, std::string& path) {
  path = kPresetFileName;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    const char* dir = std::getenv(kPresetDirVariable);
    // With the variable unset the prefix is empty and the same current-directory name is tried
    // again.
    path = std::string(dir ? dir : "") + kPresetFileName;
    in.open(path, std::ios::binary);
  }
  if (!in) return 0;
  gain_presets_parse(presets, in);
  // Answers 1 for any file found, even one from which no preset was taken.
  return 1;
}

}  // namespace vorn
