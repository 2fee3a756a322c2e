// Local files as every layer handles them: small questions about file names
// (does a readable file stand at a path, the default extension of a name
// typed without one), a line reader with a length limit, the CR LF line ends
// the tool writes, and a file replaced only once it is complete. They sit
// with the console, at the bottom, so that the prompts, the unit pages, the
// configuration, the transfers and the frame all reach the one copy.
//
// Kept true: a line read never holds more than its limit, so no input grows
// memory without bound; a ReplaceFile that is not committed leaves no file
// behind and the old file, if any, byte for byte as it was; a copy is whole
// or not made; an AppendLog that its owner ticks holds no byte back longer
// than kAppendFlushMs, so a kill loses at most the last second of a log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <istream>
#include <optional>
#include <string>
#include <string_view>

namespace vorn {

// 1 when a file that can be read stands at path (a directory is none), else 0.
int file_exists(const std::string& path);
// Appends "." and the extension unless a '.' stands among the last four
// characters; -1 for an empty path, else 1.
int add_extension(std::string& path, const char* extension);

// Reads one line as the C library's line reading with a buffer of limit + 1
// characters would: at most limit characters, the line feed included when it
// fits, so a longer line comes back in pieces. A CR LF pair counts as one
// line feed. A zero byte ends the line's text (the rest up to the line end is
// dropped). False at the end of the input when nothing was read.
bool read_text_line(std::istream& in, std::string& line, size_t limit);
// After read_text_line: true when the line stopped at its limit, so more of
// the same line follows (neither a line feed nor the end of the input ended
// it).
bool line_cut(const std::istream& in, const std::string& line);

// Each line feed of a text as the tool writes it: CR LF.
std::string crlf_text(std::string_view text);

// A file written beside its final path and renamed into place on commit(),
// so a failure never leaves a truncated file where a good one stood. The
// file written meanwhile is the path with ".part" appended unless the caller
// names another in the same directory.
class ReplaceFile {
 public:
  explicit ReplaceFile(std::filesystem::path path, std::filesystem::path temp = {});
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  bool is_open() const { return out_.is_open(); }
  std::ofstream& out() { return out_; }
  // Writes text with CR LF line ends.
  void write_text(std::string_view text);
  // The modification time the file gets before it is put in place.
  void set_time(std::filesystem::file_time_type time) { time_ = time; }
  // Closes the file written; false (and the file removed) when any write,
  // the flush or the close failed.
  bool close();
  // close() unless closed, then the time and the rename; false (and no
  // file made, the old one untouched) when anything failed.
  bool commit();
  // Closes and removes the partial file; false when it could not be removed.
  bool discard();

 private:
  std::filesystem::path path_;
  std::filesystem::path temp_;
  std::ofstream out_;
  std::optional<std::filesystem::file_time_type> time_;
  bool made_ = false;  // the file written was opened, so it is this object's to remove
  bool done_ = false;
};

// A log that grows while the tool runs: written in place (never through a
// temporary file, for a kill must leave what was recorded), bytes gathered
// and handed to the system in blocks, and at the latest kAppendFlushMs after
// they were added once the owner ticks the log. Every write and flush is
// checked; after a failure the log takes nothing more and failed() says so.
constexpr size_t kAppendBlock = 4096;  // gathered bytes written at once unless told otherwise
constexpr int64_t kAppendFlushMs = 500;  // under the one second a kill may lose

class AppendLog {
 public:
  enum class Start { Emptied, Appended };  // an existing file is emptied or kept
  explicit AppendLog(size_t block = kAppendBlock) : block_(block) {}
  ~AppendLog() { close(); }
  AppendLog(const AppendLog&) = delete;
  AppendLog& operator=(const AppendLog&) = delete;

  // Opens path in place; false (nothing open) when it cannot be. now_ms
  // starts the flush interval.
  bool open(const std::filesystem::path& path, Start start, int64_t now_ms);
  bool is_open() const { return file_ != nullptr; }
  bool failed() const { return failed_; }
  // Gathers bytes; a full block is written at once. False when a write failed.
  bool add(std::string_view bytes);
  // Adds text with CR LF line ends.
  bool add_text(std::string_view text) { return add(crlf_text(text)); }
  // Writes and flushes what waits when kAppendFlushMs passed since the last
  // flush. False when that failed.
  bool tick(int64_t now_ms);
  // Writes and flushes what waits now.
  bool flush();
  // Flushes and closes; false when anything failed since the open.
  bool close();

 private:
  bool fail();
  size_t block_;
  std::FILE* file_ = nullptr;
  std::string pending_;
  int64_t flushed_ms_ = 0;
  bool failed_ = false;
};

// How copy_replacing went.
enum class CopyResult {
  Copied,
  NoSource,     // no regular file to copy, or it could not be read
  WriteFailed,  // the copy could not be made or written; the target is as it was
};

// Copies the file from into to through a ReplaceFile, keeping from's
// modification time as the site's copy command does.
CopyResult copy_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace vorn
