// Screen pieces the service views share: a note in the header window above
// the work area, with the cursor and the work window put back afterwards.
#pragma once

#include "console/console.h"

namespace vorn {

// Prints text (no format, no colour codes) at col, row of the header window
// (rows 1..11), then sets the work window (rows 11..40) with scrolling on.
void service_header_note(Console& con, int col, int row, const char* text);

}  // namespace vorn
