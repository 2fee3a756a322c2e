// The current unit's paths, the date text and the file helpers (see
// unit_files.h).
#include "session/unit_files.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "console/prompts.h"
#include "session/paths.h"
#include "session/unit_session.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;
// Days in four years from 1970. Dividing the day count by it finds the cycle, and the loop in
// date_text finds the year within it.
constexpr int64_t kDaysPerLeapCycle = 4 * 365 + 1;  // 1970..1973, leap year third
constexpr int kFirstYear = 1970;
constexpr int kThursday = 3;  // 1 January 1970, counted from Monday as 0
constexpr int kDaysPerWeek = 7;
constexpr const char* kBackupPrefix = "b2";  // catalogues of the years 2000..2999

constexpr const char* kWeekdays[kDaysPerWeek] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
constexpr const char* kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// Every year divisible by four is counted as a leap year, both here and in month_days for February
// (month 1).
int year_days(int64_t year) { return year % 4 == 0 ? 366 : 365; }

int month_days(int month, int64_t year) {
  return month == 1 && year % 4 == 0 ? 29 : kMonthDays[month];
}

// "<dir>/<prefix><nnnn><suffix>" inside the unit directory.
std::string unit_file(const std::string& dir, const char* prefix, int n, const char* suffix) {
  char name[64];
  // Serial 12 with prefix "mru" and suffix ".cfu" gives mru0012.cfu.
  std::snprintf(name, sizeof name, "%s%04d%s", prefix, n, suffix);
  return (fs::path(dir) / name).string();
}

bool readable(const std::string& path) { return std::ifstream(path).is_open(); }

// Only directories whose names begin with "b2" count, and newest gets the latest modification time
// among them. Entries whose time cannot be read are skipped, and an unreadable directory gives
// false.
bool newest_backup(const std::string& unit_dir, fs::file_time_type& newest) {
  std::error_code ec;
  bool found = false;
  for (const fs::directory_entry& e : fs::directory_iterator(unit_dir, ec)) {
    if (!e.is_directory(ec) || e.path().filename().string().rfind(kBackupPrefix, 0) != 0) continue;
    const fs::file_time_type t = e.last_write_time(ec);
    if (ec) continue;
    if (!found || t > newest) newest = t;
    found = true;
  }
  return found;
}

void offer_unit_directory(UnitSession& session, const std::string& dir, int n) {
  const SessionOptions& s = *session.options;
  // The directory is offered only for a serial above the new-unit range, in production mode, and
  // when the units directory lies in the share.
  if (n <= kNewUnitSerialAbove || !s.production_mode || !in_share(s.unit_dir)) return;
  // path_exists answers 0 when the path exists, so an existing directory is left alone. A failed
  // creation below is swallowed by ec.
  if (path_exists(dir) == 0) return;
  char question[64];
  std::snprintf(question, sizeof question, "\n - create unit directory for mru %04d ? ", n);
  if (prompt_yes_no(session.con, question, 1) != 1) return;
  std::error_code ec;
  fs::create_directories(dir, ec);
}

}  // namespace

std::string unit_directory(const std::string& unit_dir, int n) {
  char name[32];
  std::snprintf(name, sizeof name, "m%04d", n);
  return site_path(unit_dir) + name;
}

std::string set_unit_files(UnitSession& session, int n) {
  const std::string dir = unit_directory(session.options->unit_dir, n);
  offer_unit_directory(session, dir, n);
  UnitFiles& f = session.unit_files;
  f.serial = n;
  f.config = unit_file(dir, "mru", n, ".cfu");
  f.hw_report = unit_file(dir, "mru", n, ".cfg");
  f.system = unit_file(dir, "mru", n, ".sys");
  f.params = unit_file(dir, "mru", n, ".par");
  f.product_record = unit_file(dir, "mru", n, ".tvi");
  f.calibration_report = unit_file(dir, "mru", n, "c.pdf");
  f.backup_reference = (fs::path(dir) / "memstick.dir").string();
  // Only the record's copy is cut to the file-name capacity; the returned path is whole.
  session.config.file_name = cut_to(f.config, cfg::kFileNameCap);
  return f.config;
}

// Answers 0 when neither memstick.dir nor the .sys file can be read, 2 when some b2 folder was
// modified after that file, and 1 otherwise.
int backup_is_recent(UnitSession& session, int n) {
  const UnitFiles& f = session.unit_files;
  std::string reference = f.backup_reference;
  if (!readable(reference)) reference = f.system;
  if (reference.empty() || !readable(reference)) return 0;
  std::error_code ec;
  const fs::file_time_type reference_time = fs::last_write_time(reference, ec);
  if (ec) return 0;
  fs::file_time_type newest;
  if (!newest_backup(unit_directory(session.options->unit_dir, n), newest)) return 1;
  return newest > reference_time ? 2 : 1;
}

std::string date_text(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  int64_t days = seconds / kSecondsPerDay;
  const int64_t in_day = seconds % kSecondsPerDay;
  // The weekday is taken from the whole day count, before that count is reduced.
  const int weekday = static_cast<int>((days + kThursday) % kDaysPerWeek);
  // For example, 31536000 seconds is day 365, weekday 4 (Fri). The cycle gives 1970, the loop
  // moves to 1971 with days 0, and month 0 follows, so the result is "Fri Jan 01 00:00:00 1971".
  int64_t year = kFirstYear + 4 * (days / kDaysPerLeapCycle);
  days %= kDaysPerLeapCycle;
  while (days >= year_days(year)) days -= year_days(year++);
  int month = 0;
  while (days >= month_days(month, year)) days -= month_days(month++, year);
  char text[64];
  // The day of the month is one-based; hour, minute and second come from the seconds into the day.
  std::snprintf(text, sizeof text, "%s %s %02ld %02ld:%02ld:%02ld %4ld", kWeekdays[weekday],
                kMonths[month], static_cast<long>(days + 1),
                static_cast<long>(in_day / kSecondsPerHour),
                static_cast<long>(in_day / kSecondsPerMinute % 60),
                static_cast<long>(in_day % kSecondsPerMinute), static_cast<long>(year));
  return text;
}

std::string now_text(UnitSession& session) { return date_text(session.clock->calendar_seconds()); }

int64_t file_time(const std::string& path) {
  std::error_code ec;
  const fs::file_time_type t = fs::last_write_time(path, ec);
  if (ec) return 0;
  // Converted to the system clock, so the result is seconds since 1970; a failed read answers 0.
  const auto system = std::chrono::file_clock::to_sys(t);
  return std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
}

int path_exists(const std::string& path) {
  std::error_code ec;
  // The sense is inverted: 0 when the path exists, 1 when it does not or the check fails.
  return fs::exists(path, ec) ? 0 : 1;
}

}  // namespace vorn
