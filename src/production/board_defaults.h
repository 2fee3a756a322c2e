// The production defaults of every board kind (next serial number, version,
// revision, batch) read from the site's board files, and their load.
//
// Kept true: every entry has a version and revision letter and a batch of
// at most kBatchCap characters; an index outside the table names no file.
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
constexpr size_t kBatchCap = 23;

// The entries of the board kinds. Indexes 0..3, 5, 6, 7 and 10 are those of
// the site's board files; SC8, SC9 and the remote module get entries of
// their own above them, so that no board's initialisation advances the
// serial number of another kind.
constexpr int kDefaultsSc7 = 0;
constexpr int kDefaultsSib = 1;
constexpr int kDefaultsSid = 2;
constexpr int kDefaultsSp9 = 3;
constexpr int kDefaultsLtm1 = 5;
constexpr int kDefaultsZe6 = 6;
constexpr int kDefaultsZe6k = 7;
constexpr int kDefaultsLtm2 = 10;
constexpr int kDefaultsSc8 = 11;
constexpr int kDefaultsSc9 = 12;
constexpr int kDefaultsDeru = 13;

struct BoardDefaults {
  BoardDefault boards[kBoardDefaultEntries];
  int jb_value1 = 60;  // junction box values of the ZE6 files
  int jb_value2 = 0;
  int jb_value_k = 60;  // junction box value of the ZE6K file
};

// Fills defaults from the board files; a missing file leaves the built-in values.
void load_board_defaults(UnitSession& session, BoardDefaults& defaults);

// Reads the first line of an entry's board file into defaults, as the load
// does; fields that do not read keep their values.
void read_board_default_line(int index, const std::string& line, BoardDefaults& defaults);
// The board file of an entry; empty for an entry without one.
std::string board_default_path(int index);
// Rewrites the entry's board file with "%d %c %c %s": the next serial number,
// version, revision and batch, through a temporary file. False when the
// entry has no file or the file could not be written (the old one stays).
bool save_board_default(int index, const BoardDefault& entry);

}  // namespace vorn
