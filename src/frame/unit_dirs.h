// The unit directory's maintenance: dated backup catalogues of a unit's
// directory with the files fetched from the unit, the copy tool that brings
// a unit's production files from the local work area into its directory
// (rewriting its .par file), the variant rewrite of the hardware
// configuration report, and the product-record log line of a checkout.
//
// Kept true: every copy is independent (a missing file only leaves out its
// " ok" and its count, a copy that could not be written says so and is not
// counted) and keeps its source's modification time; every file is written
// through a temporary file beside it that is renamed into place, so a
// failure leaves the old file whole; lines are read with a length limit;
// the text files written here end their lines in CR LF.
#pragma once

#include <string>

namespace vorn {

struct App;

constexpr int kCfgLinesMax = 199;  // set_cfg_variant refuses longer reports
constexpr int kRecordResults = 5;

// Results of set_cfg_variant.
constexpr int kCfgDone = 0;
constexpr int kCfgOpenFailed = -1;
constexpr int kCfgReadCloseFailed = 1;
constexpr int kCfgWriteCloseFailed = 2;
constexpr int kCfgTooLong = 3;
constexpr int kCfgCopyBackFailed = 4;
constexpr int kCfgCleanUpFailed = 5;

// "%sm%04d/b%04d_%02d%02d": the catalogue proposed for serial n on the day
// of calendar time t (UTC).
std::string backup_catalogue_name(const std::string& unit_dir, int n, int64_t t);
// Key 5: 1 after the copies, 0 when abandoned or a folder cannot be made.
// A local copy whose fetch failed is not filed (and the backup says so).
int backup_catalogue(App& app, int n);
// Key 6 and the copy tool mode: 1 after the copies, 0 abandoned, -1 a
// missing directory or file, or a key pressed.
int copy_unit_files(App& app);
// The .par line as the copy tool writes it: in a line with "info" and "~-",
// the first "~-" becomes "~0".
std::string par_line_rewrite(const std::string& line);
// The copy tool mode at start-up: in hw_dir, the copy tool, "- hit a key",
// then the end of the run with exit code 0.
void run_copy_tool_mode(App& app);
// Rewrites the hardware configuration report for variant v (see kCfg*).
int set_cfg_variant(App& app, int v, const std::string& path);
// One line of the report as set_cfg_variant writes it (written: the time
// text of the "Written" line); false drops the line.
bool cfg_variant_line(int v, const std::string& written, std::string& line);
// Appends the checkout's line to the product-record log: 0, -1 not opened.
int record_log(App& app, const std::string& text, int result);
// The product-record log's path (inside the share).
std::string record_log_path();

}  // namespace vorn
