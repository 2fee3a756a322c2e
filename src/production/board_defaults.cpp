// The board defaults: the built-in values of every board kind and the site's
// board files that override them, one line each, read with bounds and
// rewritten only through a temporary file and a rename.
#include "production/board_defaults.h"

#include <cstdio>
#include <fstream>

#include "console/file_helpers.h"
#include "session/paths.h"

namespace vorn {

namespace {

// The longest first line of a board file that is read; a longer one is cut.
constexpr size_t kBoardLineCap = 255;

enum class LineForm { Batch, TwoJunctionValues, OneJunctionValue };

struct BoardFile {
  int index;
  const char* path;  // a site path, or relative to the working directory
  LineForm form;
  int serial;
  char version;
  char revision;
};

// The files and the values an entry keeps while its file is missing.
constexpr BoardFile kBoardFiles[] = {
    {kDefaultsSc7, "P:\\MruProd\\work\\board\\SC7_brd.txt", LineForm::Batch, 60, 'C', 'A'},
    {kDefaultsSib, "P:\\MruProd\\work\\board\\SIB_brd.txt", LineForm::Batch, 60, 'E', 'B'},
    {kDefaultsSid, "P:\\MruProd\\work\\board\\SID_brd.txt", LineForm::Batch, 60, 'B', 'A'},
    {kDefaultsSp9, "P:\\MruProd\\work\\board\\SP9_brd.txt", LineForm::Batch, 60, 'B', 'A'},
    {kDefaultsLtm1, "P:\\MruProd\\work\\board\\LTM_brd.txt", LineForm::Batch, 60, 'C', 'A'},
    {kDefaultsLtm2, "P:\\MruProd\\work\\board\\LTM2_brd.txt", LineForm::Batch, 60, 'C', 'B'},
    {kDefaultsZe6, "board/ZE6_brd.txt", LineForm::TwoJunctionValues, 60, 'C', 'A'},
    {kDefaultsZe6k, "board/ZE6K_brd.txt", LineForm::OneJunctionValue, 60, 'C', 'A'},
};

// Entries without a file: the controllers SC8 and SC9 and the remote module.
struct BuiltIn {
  int index;
  int serial;
  char version;
  char revision;
};
constexpr BuiltIn kBuiltIns[] = {
    {kDefaultsSc8, 60, 'C', 'A'}, {kDefaultsSc9, 60, 'C', 'A'}, {kDefaultsDeru, 60, 'C', 'A'}};

const BoardFile* board_file(int index) {
  for (const BoardFile& f : kBoardFiles)
    if (f.index == index) return &f;
  return nullptr;
}

bool first_line(const std::string& path, std::string& line) {
  std::ifstream in(path, std::ios::binary);
  return in && read_text_line(in, line, kBoardLineCap);
}

// The fields that read keep what they read; the others their values.
void read_line(const BoardFile& f, const std::string& line, BoardDefault& entry,
               BoardDefaults& all) {
  int serial = entry.next_serial, value1 = 0, value2 = 0;
  char version = entry.version, revision = entry.revision;
  char batch[kBatchCap + 1] = {};
  int n = 0;
  switch (f.form) {
    case LineForm::Batch:
      n = std::sscanf(line.c_str(), "%d %c %c %23s", &serial, &version, &revision, batch);
      break;
    case LineForm::TwoJunctionValues:
      n = std::sscanf(line.c_str(), "%d %c %c %d %d", &serial, &version, &revision, &value1,
                      &value2);
      break;
    case LineForm::OneJunctionValue:
      n = std::sscanf(line.c_str(), "%d %c %c %d", &serial, &version, &revision, &value1);
      break;
  }
  if (n >= 1) entry.next_serial = serial;
  if (n >= 2) entry.version = version;
  if (n >= 3) entry.revision = revision;
  if (n < 4) return;
  if (f.form == LineForm::Batch) entry.batch = batch;
  if (f.form == LineForm::TwoJunctionValues) all.jb_value1 = value1;
  if (f.form == LineForm::OneJunctionValue) all.jb_value_k = value1;
  if (n >= 5) all.jb_value2 = value2;
}

}  // namespace

void read_board_default_line(int index, const std::string& line, BoardDefaults& defaults) {
  const BoardFile* f = board_file(index);
  if (f != nullptr) read_line(*f, line.substr(0, kBoardLineCap), defaults.boards[index], defaults);
}

std::string board_default_path(int index) {
  const BoardFile* f = board_file(index);
  return f ? site_path(f->path) : std::string();
}

void load_board_defaults(UnitSession&, BoardDefaults& defaults) {
  defaults = BoardDefaults{};
  for (const BoardFile& f : kBoardFiles) {
    BoardDefault& entry = defaults.boards[f.index];
    entry.next_serial = f.serial;
    entry.version = f.version;
    entry.revision = f.revision;
  }
  for (const BuiltIn& b : kBuiltIns) {
    BoardDefault& entry = defaults.boards[b.index];
    entry.next_serial = b.serial;
    entry.version = b.version;
    entry.revision = b.revision;
  }
  for (const BoardFile& f : kBoardFiles) {
    std::string line;
    if (first_line(site_path(f.path), line)) read_line(f, line, defaults.boards[f.index], defaults);
  }
}

bool save_board_default(int index, const BoardDefault& entry) {
  const std::string path = board_default_path(index);
  if (path.empty()) return false;
  char line[64 + kBatchCap];
  std::snprintf(line, sizeof line, "%d %c %c %s\n", entry.next_serial, entry.version,
                entry.revision, entry.batch.substr(0, kBatchCap).c_str());
  ReplaceFile file(path);
  if (!file.is_open()) return false;
  file.write_text(line);
  return file.commit();
}

}  // namespace vorn
