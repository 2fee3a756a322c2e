// The .cfu reader: a keyword text file read into a UnitConfig. A line is
// addressed by its first word; the first line with a keyword wins; "#" starts
// a comment; unknown lines are ignored; the file is valid when some line's
// first word is the magic "T051008". VERSION 1 files number their variables
// the old way, and a file without VERSION keeps the numbering of the last
// file that had one (ConfigState::numbering).
//
// Kept true: at most kCfuMaxLines lines of at most kCfuLineChars characters
// are looked at; every field is cut to its capacity; a malformed line leaves
// its field or channel as far as it got and never fails the read.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "config/unit_config.h"

namespace vorn {

struct SessionOptions;

constexpr int kCfuMaxLines = 200;
constexpr size_t kCfuLineChars = 199;  // a longer physical line continues as a further line
constexpr size_t kCfuKeywordCap = 20;
constexpr const char* kCfuMagic = "T051008";

// Results of config_read_cfu.
constexpr int kCfuRead = 0;
constexpr int kCfuCannotOpen = -1;
constexpr int kCfuNoMagic = -2;
constexpr int kCfuBadVersion = -3;

// The line table of a .cfu text: its first kCfuMaxLines lines, each cut at
// its line feed (a CR before it goes too).
std::vector<std::string> config_read_lines(std::istream& in);
// The first line whose first word is the keyword, or null.
const std::string* config_find_keyword(const std::vector<std::string>& lines, const char* keyword);

// A variable number in force under a numbering: through the old map for
// cfg::kNumberingOld; 0 for a number outside 0..499 under both.
int map_v1_variable(long n, int numbering);

// One COMn or UDPn line into a channel; one ANAn line into an output.
void config_parse_channel(ChannelConfig& ch, const std::string& line, int numbering);
void config_parse_analog(AnalogOutConfig& out, const std::string& line, int numbering);

// Reads config.file_name into the record (defaults first). The settings take
// the auxiliary-address rule; the state keeps the numbering in force and
// takes the VERBOSE mask. Answers 0, or -1 (cannot open), -2 (no magic),
// -3 (a VERSION other than 1 or 2).
int config_read_cfu(UnitConfig& config, ConfigState& state, SessionOptions& settings,
                    int64_t now_seconds);
// The same on an open text.
int config_read_stream(UnitConfig& config, std::istream& in, ConfigState& state,
                       SessionOptions& settings, int64_t now_seconds);

}  // namespace vorn
