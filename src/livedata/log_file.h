// The data log files of the live-data views: one line per telegram, one
// column per shown variable, over a chosen range of sample numbers, in one
// file or split into numbered files of a fixed number of samples. ".tsa"
// files are blank-separated with a header; ".csd" and ".csv" files are
// comma-separated without one. LogState keeps the last answers of the
// prompts, so they are the defaults of the next log.
//
//   log_set_defaults(session, log, config);           // production presets
//   if (log_open(session, live, desc, row, max_first))  // prompts, header
//     while (...) if (log_step(session, live, desc, slots, row) != kLogGoing) break;
//   log_close(session, log, row);
//
// Log files are written as the samples come (no temporary file: a log is a
// recording, and a kill must leave what was recorded), with CR LF line ends.
// Kept true: every write and every flush is checked, and a failure is
// reported (" - error on write to file ") and ends the log; a line is on
// disk at the latest when the view next waits for input, and never later
// than kLogFlushMs after it was written while samples keep coming; info and
// base_name never exceed their capacities; a production default name is a
// file inside the unit's directory.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "livedata/catalogue.h"
#include "livedata/telegrams.h"
#include "session/config_record.h"

namespace vorn {

struct UnitSession;
struct LiveData;

constexpr size_t kLogInfoCap = 47;            // the ".tsa" header's "%I" text
constexpr size_t kLogBaseNameCap = 65;        // the name the user gives
constexpr long kLiveLogFirstMax = 100000000;  // largest first sample of a live log
constexpr int kLogIntervalMax = 10000;        // samples per split file the prompt takes
constexpr int kLogIntervalKeptMax = 100000;   // a kept interval above this is taken as 0
// Lines written while samples keep coming reach the disk at least this often.
constexpr int kLogFlushMs = 500;

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f != nullptr) std::fclose(f);
  }
};

struct LogState {
  std::string info;       // at most kLogInfoCap characters
  std::string base_name;  // at most kLogBaseNameCap characters
  std::string file_name;  // the name actually opened
  bool active = false;    // a file is open and samples are being written
  std::unique_ptr<std::FILE, FileCloser> file;
  long sample_count = 0;  // telegrams counted since the log started
  long first = 0;         // a sample is written when its number is above first
  long last = 0;
  long stop = 0;  // the current file is closed after this sample
  long max_first = kLiveLogFirstMax;
  bool csv = false;
  int interval = 0;  // samples per file; 0: one file
  int file_number = 0;
  // Flushing: whether written lines wait in the buffer, and when the buffer
  // was last handed to the system.
  bool unflushed = false;
  int64_t flushed_ms = 0;
};

// What log_step answers.
constexpr int kLogGoing = 1;    // the log goes on
constexpr int kLogOver = 0;     // the last sample was written: the log ended
constexpr int kLogFailed = -1;  // a write failed: the log ended

// In production mode presets info ("unit %03d: %s" of the unit number and
// the annotation) and base_name (the unit directory's t<nnn>-<word> file,
// word the annotation's last word); otherwise nothing.
void log_set_defaults(UnitSession& session, LogState& log, const UnitConfig& config);

// Asks first, last, the split interval (service right) and the name at the
// text row, opens the file and writes the ".tsa" header. 1 when a file is
// open (active), 0 otherwise.
int log_open(UnitSession& session, LiveData& live, const TelegramSpec& desc, int row,
             long max_first);

// Writes one line of the slots; answers false when a write failed.
bool log_write_sample(LogState& log, const VarCatalogue& catalogue, const TelegramSpec& desc,
                      const ValueSlots& slots, int angle_unit);

// The per-telegram step of a view while the log is active: counts the
// sample, writes it when its number is above first, changes or closes the
// file after stop, and ends the log after last or a failed write (the error
// shown at column 38 of the row).
int log_step(UnitSession& session, LiveData& live, const TelegramSpec& desc,
             const ValueSlots& slots, int row);

// Closes the log (r > 0: " - closed -" at row r), or with r <= 0 moves a
// split log on to its next file (messages at row -r). Nothing when inactive.
void log_close(UnitSession& session, LogState& log, int r);

// Hands written lines to the system when they waited kLogFlushMs, or at once
// when the caller is about to wait (idle). A failed flush ends the log as a
// failed write does (the error shown at column 38 of the row); answers
// false then.
bool log_flush(UnitSession& session, LogState& log, bool idle, int row);

// The file name of split file n: the name without the extension of its last
// path component, then n in six digits and ".csd".
std::string log_split_name(const std::string& name, int n);

// The production default name's word: the last word of the annotation
// (after the last blank before its last character), only its characters
// of [A-Za-z0-9._-] kept.
std::string log_annotation_word(const std::string& annotation);

}  // namespace vorn
