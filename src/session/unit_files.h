// The current unit's files and the small file and date helpers the other
// commands use: the paths of the unit's directory (UnitFiles, filled by
// set_unit_files when the unit's serial number becomes known), the date text
// of reports, logs and prompts, file times, and the backup check of contact.
//
// Unit directory layout under unit_dir (n = serial number, four digits or
// more): m<n>/ holding mru<n>.cfu, .cfg, .sys, .par, .tvi, mru<n>c.pdf and the
// backup reference file memstick.dir; backup catalogues are m<n>/b<yyyy>_<mmdd>.
// Site paths ("P:\...") are mapped into VORN_SHARE; paths use '/'.
//
// Kept true: UnitFiles holds the seven paths of one serial number, or is
// empty before the first; date_text is defined for every input (times before
// 1970 read as 1970).
#pragma once

#include <cstdint>
#include <string>

namespace vorn {

struct UnitSession;

// Serial numbers above this may get a unit directory made in production.
constexpr int kNewUnitSerialAbove = 9300;

struct UnitFiles {
  int serial = 0;                  // the unit the paths belong to; 0: none yet
  std::string config;              // mru<n>.cfu
  std::string hw_report;           // mru<n>.cfg
  std::string system;              // mru<n>.sys
  std::string params;              // mru<n>.par
  std::string product_record;      // mru<n>.tvi
  std::string calibration_report;  // mru<n>c.pdf
  std::string backup_reference;    // memstick.dir
};

// The unit directory of serial n: <unit_dir>m<nnnn>, site paths mapped.
std::string unit_directory(const std::string& unit_dir, int n);

// Makes the unit directory when production asks for it (serial above 9300,
// production mode, unit_dir inside the share, directory missing, operator
// says yes), fills session.unit_files for serial n and makes the unit's
// configuration file the current configuration's file name. Answers that path.
std::string set_unit_files(UnitSession& session, int n);

// Backup check of contact: 0 no reference file (the memory-stick file, else
// the system file), 1 no backup catalogue ("b2*" directory) newer than it,
// 2 a newer catalogue exists.
int backup_is_recent(UnitSession& session, int n);

// "%s %s %02ld %02ld:%02ld:%02ld %4ld": weekday, month, day, time, year of
// calendar seconds (UTC), by the program's own calendar (every fourth year a
// leap year, right from 1970 to 2099).
std::string date_text(int64_t seconds);
// date_text of the clock's calendar time.
std::string now_text(UnitSession& session);
// The file's modification time in calendar seconds; 0 when it does not exist.
int64_t file_time(const std::string& path);
// 0 when the path exists (file or directory), nonzero otherwise.
int path_exists(const std::string& path);

}  // namespace vorn
