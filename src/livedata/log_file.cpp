// The data log files (see log_file.h): the production defaults, the prompts
// that start a log, the name rules, the ".tsa" header, the line writer, the
// per-telegram step and the closing or changing of files.
#include "livedata/log_file.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "console/file_helpers.h"
#include "console/prompts.h"
#include "livedata/live_data.h"
#include "session/unit_files.h"
#include "session/unit_session.h"

namespace vorn {
namespace {

constexpr int kFirstColumn = 2;     // prompts and the log line start here
constexpr int kLastColumn = 79;     // ... and blank the row up to here
constexpr int kMessageColumn = 38;  // " - closed -", write and close errors
constexpr int kSplitNameColumn = 40;
constexpr int kServiceRight = 2;        // the right that may change the split interval
constexpr int kCsdFormat = 3;           // log_format: ".csd" names by default
constexpr int kSplitDigits = 6;         // "%06d" of the split file number
constexpr size_t kExtensionLength = 4;  // ".tsa", ".csd", ".csv"
constexpr double kDegreesPerRadian = 57.29578;
// Angle units written in degrees (the degree settings, 1 and 5).
constexpr int kAngleDegrees = 1;
constexpr int kAngleDegreesAlt = 5;
constexpr size_t kMinAnnotationForWord = 5;  // shorter annotations give no word
constexpr size_t kTextSize = 160;            // one formatted prompt or header line

std::string formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatted(const char* format, ...) {
  char text[kTextSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  return text;
}

// Blanks columns 2..79 of the row and leaves the cursor at its start.
void clear_row(Console& con, int row) { console_blank(con, kFirstColumn, row, kLastColumn); }

// A message at column 38 of the row, after blanking the row to column 79.
void row_message(Console& con, int row, const char* text, bool error) {
  console_blank(con, kMessageColumn, row, kLastColumn);
  if (error) colour_pair4(con, 1);
  console_puts_plain(con, text);
  colour_pair1(con, 1);
}

bool write_text(LogState& log, const std::string& text) {
  if (!log.file) return false;
  const size_t n = std::fwrite(text.data(), 1, text.size(), log.file.get());
  log.unflushed = true;
  return n == text.size();
}

// Flushes and closes the file; false when either failed.
bool close_file(LogState& log) {
  std::FILE* f = log.file.release();
  if (f == nullptr) return true;
  const bool flushed = std::fflush(f) == 0;
  const bool closed = std::fclose(f) == 0;
  log.unflushed = false;
  return flushed && closed;
}

// A failed write or flush: the error shown, the file given up, the log over.
void write_failed(UnitSession& session, LogState& log, int row) {
  row_message(session.con, row, " - error on write to file ", true);
  close_file(log);
  log.active = false;
}

bool ends_with_extension(const std::string& name, const char* extension) {
  if (name.size() <= kExtensionLength) return false;
  const std::string tail = name.substr(name.size() - kExtensionLength);
  for (size_t i = 0; i < kExtensionLength; ++i)
    if (std::tolower(static_cast<unsigned char>(tail[i])) != extension[i]) return false;
  return true;
}

bool write_header(LogState& log, const VarCatalogue& catalogue, const TelegramSpec& desc) {
  std::string text;
  text += formatted("%%N  %s\r\n", log.file_name.c_str());
  text += formatted("%%S  %ld\r\n", log.last - log.first + 1);
  text += formatted("%%C  %d\r\n", desc.count);
  text += formatted("%%D  %f\r\n", desc.interval / 1000.0);
  text += formatted("%%I  %s\r\n", log.info.c_str());
  text += "%U  [sec]\r\n";
  for (int i = 0; i < desc.count; ++i)
    text += formatted("%%N%d %.18s\r\n", i + 1, catalogue.at(desc.vars[i].number).name);
  return write_text(log, text);
}

// Opens a log file for writing. In production mode the unit's folder
// (m<serial>) that the default names point into is made when missing, one
// level only: the unit directory above it must be there.
std::FILE* open_log_file(UnitSession& session, const std::string& name) {
  const std::filesystem::path folder = std::filesystem::path(name).parent_path();
  if (session.options->production_mode && folder.filename().string().rfind('m', 0) == 0) {
    std::error_code ignored;  // a folder that cannot be made shows as the open failing
    std::filesystem::create_directory(folder, ignored);
  }
  return std::fopen(name.c_str(), "wb");
}

// The prompts of the sample range and the split interval. False when the
// user abandoned them.
bool ask_range(UnitSession& session, LiveData& live, int row) {
  Console& con = session.con;
  LogState& log = live.log;
  clear_row(con, row);
  log.first = prompt_int(con, "first sample : ", 0, log.max_first, 0);
  if (con.prompt.escape_flag) return false;
  clear_row(con, row);
  log.last = prompt_int(con, "last  sample : ", log.first, log.max_first,
                        std::clamp(log.last, log.first, log.max_first));
  if (con.prompt.escape_flag) return false;
  clear_row(con, row);
  if (!live.require_access || live.require_access(kServiceRight)) {
    log.interval =
        static_cast<int>(prompt_int(con, "wr interval  : ", 0, kLogIntervalMax, log.interval));
    if (con.prompt.escape_flag) return false;
  }
  log.stop = log.interval == 0 ? log.last : log.first - 1 + log.interval;
  return true;
}

// Asks the name until a file is open; false when the user gave none.
bool open_named_file(UnitSession& session, LogState& log, int row) {
  Console& con = session.con;
  for (;;) {
    clear_row(con, row);
    std::string name;
    prompt_string(con, "file name : ", log.base_name, name, static_cast<int>(kLogBaseNameCap));
    if (con.prompt.escape_flag || name.empty()) return false;
    log.base_name = cut_to(name, kLogBaseNameCap);
    if (log.interval != 0) {
      log.file_name = log_split_name(log.base_name, 0);
      log.file_number = 1;
    } else {
      log.file_name = log.base_name;
      add_extension(log.file_name, session.options->log_format == kCsdFormat ? "csd" : "tsa");
    }
    if (file_exists(log.file_name)) {
      clear_row(con, row);
      // No unless the user says so: an earlier recording is not lost by a Return.
      const int yes = prompt_yes_no(
          con, formatted("-OK to overwrite '%s' ?", log.file_name.c_str()).c_str(), 0);
      if (yes < 0) return false;
      if (yes == 0) continue;
    }
    log.file.reset(open_log_file(session, log.file_name));
    if (log.file) return true;
    clear_row(con, row);
    console_puts_plain(con, formatted(" - could not open '%s'", log.file_name.c_str()).c_str());
    key_wait(con);
  }
}

void show_log_line(Console& con, const LogState& log, int row) {
  clear_row(con, row);
  colour_pair2(con, 1);
  console_print(con, "log: first: ");
  colour_pair1(con, 1);
  console_print(con, "%5ld ", log.first);
  colour_pair2(con, 1);
  console_print(con, " last: ");
  colour_pair1(con, 1);
  console_print(con, "%5ld ", log.last);
  colour_pair2(con, 1);
  console_print(con, " file: ");
  colour_pair1(con, 1);
  console_puts_plain(con, formatted("%s ", log.file_name.c_str()).c_str());
}

// Opens split file n of the log; false (log over, message at the row) when
// it cannot be made.
bool open_split_file(UnitSession& session, LogState& log, int row) {
  log.file_name = log_split_name(log.base_name, log.file_number);
  ++log.file_number;
  log.file.reset(open_log_file(session, log.file_name));
  if (!log.file) {
    row_message(session.con, row,
                formatted(" - could not open '%s'", log.file_name.c_str()).c_str(), true);
    log.active = false;
    return false;
  }
  console_blank(session.con, kSplitNameColumn, row, kLastColumn);
  console_puts_plain(session.con, log.file_name.c_str());
  return true;
}

}  // namespace

std::string log_annotation_word(const std::string& annotation) {
  if (annotation.size() < kMinAnnotationForWord) return "";
  const size_t blank = annotation.rfind(' ', annotation.size() - 2);
  const std::string word = blank == std::string::npos ? annotation : annotation.substr(blank + 1);
  std::string kept;
  for (char c : word)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-') kept += c;
  return kept;
}

std::string log_split_name(const std::string& name, int n) {
  const size_t component = name.find_last_of("/\\");
  const size_t start = component == std::string::npos ? 0 : component + 1;
  const size_t dot = name.find('.', start);
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  return stem + formatted("%0*d.csd", kSplitDigits, n);
}

void log_set_defaults(UnitSession& session, LogState& log, const UnitConfig& config) {
  const SessionOptions& options = *session.options;
  if (!options.production_mode) return;
  log.info = cut_to(formatted("unit %03d: %s", config.unit_number, config.annotation.c_str()),
                    kLogInfoCap);
  const std::string prefix = unit_directory(options.unit_dir, config.unit_number) +
                             formatted("/t%03d-", config.unit_number);
  if (prefix.size() + kExtensionLength >= kLogBaseNameCap) return;  // no room for a name
  std::string word = log_annotation_word(config.annotation);
  const size_t room = kLogBaseNameCap - prefix.size();
  if (word.find('.') != std::string::npos && word.size() <= room) {
    log.base_name = prefix + word;
    return;
  }
  word = word.substr(0, room - kExtensionLength);
  std::erase(word, '.');  // a cut word keeps no part of an extension of its own
  log.base_name = prefix + word + (options.log_format == kCsdFormat ? ".csd" : ".tsa");
}

int log_open(UnitSession& session, LiveData& live, const TelegramSpec& desc, int row,
             long max_first) {
  LogState& log = live.log;
  close_file(log);
  log.active = false;
  log.csv = false;
  log.sample_count = 0;
  log.max_first = std::max(0L, max_first);
  if (log.interval < 0 || log.interval > kLogIntervalKeptMax) log.interval = 0;
  if (!ask_range(session, live, row)) return 0;
  if (!open_named_file(session, log, row)) return 0;
  log.csv =
      ends_with_extension(log.file_name, ".csd") || ends_with_extension(log.file_name, ".csv");
  if (ends_with_extension(log.file_name, ".tsa")) {
    Console& con = session.con;
    clear_row(con, row);
    std::string info;
    prompt_string(con, "Give some info on your work : ", log.info, info,
                  static_cast<int>(kLogInfoCap));
    if (con.prompt.escape_flag) {
      close_file(log);
      return 0;
    }
    log.info = cut_to(info, kLogInfoCap);
    if (!write_header(log, live.catalogue, desc)) {
      write_failed(session, log, row);
      return 0;
    }
  }
  show_log_line(session.con, log, row);
  log.active = true;
  log.flushed_ms = session.clock->monotonic_ms();
  return 1;
}

bool log_write_sample(LogState& log, const VarCatalogue& catalogue, const TelegramSpec& desc,
                      const ValueSlots& slots, int angle_unit) {
  const char separator = log.csv ? ',' : ' ';
  const bool degrees = angle_unit == kAngleDegrees || angle_unit == kAngleDegreesAlt;
  std::string line;
  for (int i = 0; i < desc.shown; ++i) {
    switch (desc.vars[i].type) {
      case tg::kTypeF32: {
        double v = slots.get<float>(i);
        if ((catalogue.at(desc.vars[i].number).scale & kScaleAngle) && degrees)
          v *= kDegreesPerRadian;
        line += formatted("%13.5e", v);
        break;
      }
      case tg::kTypeF64:
        line += formatted("%20.12e", slots.get<double>(i));
        break;
      case tg::kTypeI32:
        line += formatted("%010ld", static_cast<long>(slots.get<int32_t>(i)));
        break;
      case tg::kTypeI16:
        line += formatted("%06d", slots.get<int16_t>(i));
        break;
      case tg::kTypeI8:
        line += formatted("%04d", slots.get<int8_t>(i));
        break;
      default:
        continue;  // types without a written value: no column at all
    }
    line += separator;
  }
  line += "\r\n";
  return write_text(log, line);
}

int log_step(UnitSession& session, LiveData& live, const TelegramSpec& desc,
             const ValueSlots& slots, int row) {
  LogState& log = live.log;
  if (!log.active) return kLogOver;
  ++log.sample_count;
  if (log.sample_count > log.first &&
      !log_write_sample(log, live.catalogue, desc, slots, session.options->angle_unit)) {
    write_failed(session, log, row);
    return kLogFailed;
  }
  if (log.sample_count > log.stop) log_close(session, log, -row);
  if (log.sample_count > log.last) {
    log_close(session, log, row);
    return kLogOver;
  }
  if (!log.active) return kLogFailed;  // the next split file could not be made
  log_flush(session, log, false, row);
  return log.active ? kLogGoing : kLogFailed;
}

void log_close(UnitSession& session, LogState& log, int r) {
  if (!log.active) return;
  Console& con = session.con;
  const int row = r > 0 ? r : -r;
  if (r > 0 || log.interval == 0) {
    const bool ok = close_file(log);
    row_message(con, row, ok ? " - closed -" : " - close error", !ok);
    log.active = false;
    return;
  }
  if (!close_file(log)) row_message(con, row, " - close error", true);
  if (log.stop >= log.last) {
    log.active = false;
    return;
  }
  if (!open_split_file(session, log, row)) return;
  log.stop = std::min(log.stop + log.interval, log.last);
}

bool log_flush(UnitSession& session, LogState& log, bool idle, int row) {
  if (!log.active || !log.unflushed || !log.file) return true;
  const int64_t now = session.clock->monotonic_ms();
  if (!idle && now - log.flushed_ms < kLogFlushMs) return true;
  if (std::fflush(log.file.get()) != 0) {
    write_failed(session, log, row);
    return false;
  }
  log.unflushed = false;
  log.flushed_ms = now;
  return true;
}

}  // namespace vorn
