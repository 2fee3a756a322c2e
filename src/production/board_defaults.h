// The production defaults of every board kind (next serial number, version,
// revision, batch) read from the site's board files, and their load.
#pragma once

#include <string>

#include "session/unit_session.h"

namespace vorn {

struct BoardDefault {
  char version = 'A';
  char revision = 'A';
  int next_serial = 60;
  std::string batch = "unknown";  // up to 23 characters
};

// Entries by board index of the board files; SC8, SC9 and the remote module
// have entries of their own.
constexpr int kBoardDefaultEntries = 16;

struct BoardDefaults {
  BoardDefault boards[kBoardDefaultEntries];
  int jb_value1 = 60;  // junction box values of the ZE6 files
  int jb_value2 = 0;
};

// Fills defaults from the board files; a missing file leaves the built-in values.
void load_board_defaults(UnitSession& session, BoardDefaults& defaults);

}  // namespace vorn
