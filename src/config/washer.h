// The .cfu washer: rewrites a configuration file line by line into the house
// layout (keywords padded to column 15, channel and analogue lines in aligned
// columns, the section headers, the magic line and the title comment in
// their current wording, lines about earlier writes removed). It works on
// text only and checks no values.
//
// Fixed header texts replace only lines without a keyword (a line that does
// not begin with a capital letter), so an annotation that happens to contain
// a header word keeps its text; the magic line is normalised either way.
// Kept true: every line written ends as it was read (CR LF when it ended at
// all); the output never replaces its own input.
#pragma once

#include <istream>
#include <ostream>
#include <string>

namespace vorn {

struct Console;

constexpr size_t kWashReadLimit = 255;  // characters per read line; longer lines come in pieces
constexpr int kWashNameMax = 80;

// One line (as read, ending in "\n" unless it was the last piece of the
// file) in its washed form; empty when the line is removed.
std::string wash_cfu_line(const std::string& line);
// Washes a whole text; the output's line ends are CR LF.
void wash_cfu_stream(std::istream& in, std::ostream& out);

// Results of wash_cfu.
constexpr int kWashDone = 0;
constexpr int kWashEscaped = 1;
constexpr int kWashCannotOpen = -1;  // nothing printed
constexpr int kWashSameFile = -2;    // the output named is the input

// Asks for the input and output file names (defaults "tmp.cfu", "tmp.cff")
// and writes the washed copy.
int wash_cfu(Console& con);

}  // namespace vorn
