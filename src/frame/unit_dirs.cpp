// The unit directory's maintenance (see unit_dirs.h). The copies the site
// made with the command interpreter are std::filesystem copies here; the
// texts printed for them keep the commands' form.
#include "frame/unit_dirs.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "config/config_exchange.h"
#include "config/text_io.h"
#include "console/file_helpers.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "frame/app.h"
#include "frame/config_commands.h"
#include "frame/contact_commands.h"
#include "protocol/catalogue.h"
#include "session/paths.h"
#include "session/unit_files.h"
#include "session/unit_tables.h"

namespace vorn {

namespace fs = std::filesystem;

namespace {

constexpr int kSystemFilePauseMs = 2000;  // the unit writes its system file meanwhile
constexpr int kCatalogueNameMax = 80;
constexpr long kCopyUnitMin = 100;
constexpr long kCopyUnitMax = 60000;
constexpr const char* kLocalUnits = "units";
constexpr const char* kTempReport = "~tmpcfg.cfg";
constexpr const char* kRecordLog = "P:\\info\\tavilog.txt";
constexpr const char* kLineEnd = "\r\n";  // the line end of every text file the tool writes
constexpr size_t kParLineChars = 239;     // the copy tool's line buffer, its NUL not counted
constexpr size_t kCfgLineChars = 199;     // the variant rewrite's line buffer
// Said on its own line under the copy command, which a long path fills.
constexpr const char* kCopyWriteFailed = "\n - could not write";

const char* const kRecordTexts[kRecordResults] = {
    "OK\n",
    "errors, nothing done\n",
    "error : could not create local tvi file\n",
    "error : could not copy local tvi file\n",
    "OK, but TAVI tvi file exists\n",
};

// One copy of a list: the file name pattern (with the serial number) and
// the blanks the command line carried after it.
struct CopyItem {
  const char* name;
  const char* gap;
};
constexpr CopyItem kBackupCopies[] = {
    {"mru%04d.cfu", "  "}, {"mru%04d.sys", "  "}, {"mru%04d.cfg", "  "}, {"mru%04d.dat", "  "},
    {"mru%04dc.dat", " "}, {"mru%04dn.csd", " "}, {"mru%04dd.csd", " "}, {"mru%04de.csd", " "},
    {"mru%04dg.csd", " "}, {"mru%04dt.csd", " "}, {"mru%04ds.xls", " "}, {"mru%04dc.xls", " "},
    {"mru%04dc.pdf", " "}, {"mru%04d.par", "  "}, {"gorgon.csd", "   "},
};
constexpr CopyItem kToolCopies[] = {
    {"mru%04d.dat", "  "},  {"mru%04ds.xlsx", " "}, {"mru%04dc.dat", " "}, {"mru%04dn.csd", " "},
    {"mru%04dd.csd", " "},  {"mru%04de.csd", " "},  {"mru%04dg.csd", " "}, {"mru%04dt.csd", " "},
    {"mru%04dc.xlsx", " "}, {"mru%04dc.pdf", " "},  {"gorgon.csd", " "},
};

std::string numbered(const char* pattern, int n) {
  char text[64];
  std::snprintf(text, sizeof text, pattern, n);
  return text;
}

// Prints the copy as its command, copies, and on success prints " ok" and
// counts it. A copy keeps its source's modification time, as the site's copy
// command does: the backup check compares file and catalogue times. A missing
// source only leaves out the " ok"; a copy that could not be written says so
// and leaves the file it would have replaced as it was.
void copy_step(Console& con, const fs::path& from, const fs::path& to, const std::string& shown,
               int& count) {
  console_print(con, "\n");
  console_puts_plain(con, shown.c_str());
  const CopyResult result = copy_replacing(from, to);
  if (result == CopyResult::WriteFailed) console_print(con, kCopyWriteFailed);
  if (result != CopyResult::Copied) return;
  console_print(con, " ok");
  ++count;
}

// The list's copies from directory from (shown with its trailing '/') into to.
int copy_list(Console& con, const fs::path& from, const fs::path& to, const CopyItem* items,
              size_t count, int n) {
  int copied = 0;
  const std::string from_text = from.string() + "/";
  for (size_t i = 0; i < count; ++i) {
    const std::string name = numbered(items[i].name, n);
    copy_step(con, from / name, to / name, "copy " + from_text + name + items[i].gap + to.string(),
              copied);
  }
  return copied;
}

bool fetch_or_wait(App& app, ConfigLink& io, int kind) {
  if (config_fetch_file(io, kind) == kFetchDone) return true;
  console_print(app.con, "\n - OK ?");
  key_wait(app.con);
  return false;
}

// Which of the unit's files came.
struct Fetched {
  bool config = false;
  bool system = false;
};

Fetched fetch_unit_files(App& app) {
  ConfigLink io = config_link(app);
  Fetched got;
  console_print(app.con, "\ncopy mru.cfu from Unit to tmp.cfu");
  got.config = fetch_or_wait(app, io, kFetchConfig);
  console_print(app.con, "\n - get system file from Unit..");
  wait_after_restart(app);
  send_text(*app.link, cat::kRawSystemFile);
  pause_ms(*app.link, kSystemFilePauseMs);
  got.system = fetch_or_wait(app, io, kFetchSystem);
  return got;
}

// Makes the folder unless it is there; false on any other failure.
bool make_folder(const fs::path& dir) {
  std::error_code ec;
  if (fs::create_directory(dir, ec)) return true;
  return !ec || fs::is_directory(dir, ec);
}

// The local copy of a fetch kind into the catalogue's "usr" folder, and only
// then into the unit directory; a copy whose fetch failed is not filed.
void copy_local(Console& con, int kind, bool fetched, const fs::path& catalogue,
                const fs::path& dir, const std::string& name, int& count) {
  const char* local = config_local_name(kind);
  if (!fetched) {
    console_print(con, "\n - %s not fetched from the unit, not filed", local);
    return;
  }
  const fs::path usr = catalogue / "usr";
  const int before = count;
  copy_step(con, local, usr / name, std::string("copy ") + local + " " + (usr / name).string(),
            count);
  if (count == before) return;
  copy_step(con, local, dir / name, std::string("copy ") + local + " " + (dir / name).string(),
            count);
}

// Lines are read in pieces of at most kParLineChars, each rewritten and
// written as read (a longer line is put back together), into a file beside
// the target that replaces it only when complete.
int copy_par_file(Console& con, const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in) {
    console_print(con, "\n - could not open '%s'", from.string().c_str());
    return -1;
  }
  ReplaceFile out(to);
  if (!out.is_open()) {
    console_print(con, "\n - could not open '%s'", to.string().c_str());
    return -1;
  }
  console_print(con, "\nCopy and modify .par file");
  std::string line;
  while (out.out().good() && read_text_line(in, line, kParLineChars))
    out.write_text(par_line_rewrite(line));
  if (in.bad()) {
    console_print(con, "\n - could not read '%s'", from.string().c_str());
    return -1;
  }
  if (out.commit()) return 0;
  console_print(con, "\n - could not write '%s'", to.string().c_str());
  return -1;
}

// The report's line (without its line end) as set_cfg_variant writes it,
// stamped now; false drops it.
bool variant_line(App& app, int v, std::string& line) {
  return cfg_variant_line(v, now_text(app), line);
}

}  // namespace

bool cfg_variant_line(int v, const std::string& written, std::string& line) {
  constexpr const char* kTypeLabel = "Instrument type  :";
  const size_t at = line.find(kTypeLabel);
  if (at != std::string::npos) {
    char word[200];
    if (std::sscanf(line.c_str() + at + std::strlen(kTypeLabel), "%199s", word) == 1)
      line = std::string("Instrument type  : ") + word + " " + kvs_variant_report(v);
    return true;
  }
  if (line.find("KVS version") != std::string::npos) return false;
  if (line.find("Written") != std::string::npos) line = "Written          : " + written;
  return true;
}

std::string backup_catalogue_name(const std::string& unit_dir, int n, int64_t t) {
  using namespace std::chrono;
  const year_month_day day{floor<days>(sys_seconds{seconds{t}})};
  char name[32];
  std::snprintf(name, sizeof name, "/b%04d_%02u%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return unit_directory(unit_dir, n) + name;
}

int backup_catalogue(App& app, int n) {
  Console& con = app.con;
  const int64_t now = app.clock->calendar_seconds();
  const Fetched fetched = fetch_unit_files(app);
  console_print(con, "\nCreate backup catalog for MRU %d\n", n);
  std::string catalogue;
  prompt_string(con, "\ncatalog name : ", backup_catalogue_name(app.settings.unit_dir, n, now),
                catalogue, kCatalogueNameMax);
  if (con.prompt.escape_flag) return 0;
  const fs::path cat_dir = site_path(catalogue);
  if (!make_folder(cat_dir) || !make_folder(cat_dir / "usr")) return 0;
  console_print(con, "\n");
  const fs::path dir = unit_directory(app.settings.unit_dir, n);
  int count = copy_list(con, dir, cat_dir, kBackupCopies, std::size(kBackupCopies), n);
  copy_local(con, kFetchConfig, fetched.config, cat_dir, dir, numbered("mru%04d.cfu", n), count);
  copy_local(con, kFetchSystem, fetched.system, cat_dir, dir, numbered("mru%04d.sys", n), count);
  // Overwriting files leaves a folder's time alone; the backup check must
  // still find the catalogue newer than the files just filed.
  std::error_code ec;
  fs::last_write_time(cat_dir, fs::file_time_type::clock::now(), ec);
  console_print(con, "\n %d files copied", count);
  return 1;
}

std::string par_line_rewrite(const std::string& line) {
  const size_t at = line.find("~-");
  if (at == std::string::npos || line.find("info") == std::string::npos) return line;
  std::string out = line;
  out[at + 1] = '0';
  return out;
}

int copy_unit_files(App& app) {
  Console& con = app.con;
  char question[128];
  std::snprintf(question, sizeof question, "Unit to copy to %s  :", app.settings.unit_dir.c_str());
  const int n = static_cast<int>(prompt_int(con, question, kCopyUnitMin, kCopyUnitMax, 0));
  if (con.prompt.escape_flag) return 0;
  const fs::path target = unit_directory(app.settings.unit_dir, n);
  const fs::path source = fs::path(kLocalUnits) / numbered("m%04d", n);
  std::error_code ec;
  if (!fs::is_directory(target, ec)) {
    console_print(con, "\nNo such target: %s", target.string().c_str());
    return -1;
  }
  if (!fs::is_directory(source, ec)) {
    console_print(con, "\nNo such source: %s", source.string().c_str());
    return -1;
  }
  const std::string par = numbered("mru%04d.par", n);
  if (!fs::is_regular_file(source / par, ec)) {
    console_print(con, "\nNo .par file: %s", (source / par).string().c_str());
    return -1;
  }
  if (copy_par_file(con, source / par, target / par) != 0) return -1;
  if (key_poll(con) != 0) {
    const int key = key_wait(con);
    if (key == key::kEscape || key == '.') return -1;
  }
  console_print(con, "\n");
  const int count = copy_list(con, source, target, kToolCopies, std::size(kToolCopies), n);
  console_print(con, "\n %d files copied", count);
  return 1;
}

void run_copy_tool_mode(App& app) {
  std::error_code ec;
  if (!app.settings.hw_dir.empty()) fs::current_path(site_path(app.settings.hw_dir), ec);
  copy_unit_files(app);
  hit_a_key(app.con, 1);
  throw ProgramExit{0};
}

// Lines are read in pieces of at most kCfgLineChars, each counted as a
// line: a piece cut from a longer line goes out without a line end, so the
// line is put back together, and a report of endless lines is too long.
int set_cfg_variant(App& app, int v, const std::string& path) {
  const fs::path report = site_path(path);
  std::ifstream in(report, std::ios::binary);
  if (!in) return kCfgOpenFailed;
  ReplaceFile out(report, report.parent_path() / kTempReport);
  if (!out.is_open()) return kCfgOpenFailed;
  std::string line;
  int lines = 0;
  while (lines <= kCfgLinesMax && read_text_line(in, line, kCfgLineChars)) {
    ++lines;
    const bool cut = line_cut(in, line);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (variant_line(app, v, line)) out.out() << line << (cut ? "" : kLineEnd);
  }
  int result = kCfgDone;
  if (in.bad())
    result = kCfgReadCloseFailed;
  else if (!out.close())
    result = kCfgWriteCloseFailed;
  else if (lines > kCfgLinesMax)
    result = kCfgTooLong;
  else if (!out.commit())
    result = kCfgCopyBackFailed;
  if (result != kCfgDone && !out.discard()) return kCfgCleanUpFailed;
  return result;
}

std::string record_log_path() { return site_path(kRecordLog); }

int record_log(App& app, const std::string& text, int result) {
  std::ofstream log(record_log_path(), std::ios::binary | std::ios::app);
  if (!log) return -1;
  log << now_text(app) << " : " << text << ", ";
  if (result >= 0 && result < kRecordResults)
    log << crlf_text(kRecordTexts[result]);
  else
    log << kLineEnd;
  return log ? 0 : -1;
}

}  // namespace vorn
