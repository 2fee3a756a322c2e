// Commands that live in the main program itself: the one-line commands of
// the main menu, the help pager and the stripped configuration view.
#pragma once

#include <string>

namespace vorn {

struct App;

// The help pages in order; an empty text marks the end. Pages of later
// menus join this list when they land.
extern const char* const kHelpPages[];

void help_pager(App& app);
// Shows a configuration file without comments and blank-led lines; -1 when
// the file cannot be opened.
int show_config_stripped(App& app, const std::string& path);

// Characters the view reads at a time: a longer line comes in pieces.
constexpr int kStrippedLineMax = 255;
// One read of the view (kStrippedLineMax characters at most, zero-ended):
// false when it is skipped (a comment, a blank-led line, a lone CR); else
// line is the text before its line end, cut to 78 characters and a '+'.
bool stripped_line(const char* raw, std::string& line);

}  // namespace vorn
