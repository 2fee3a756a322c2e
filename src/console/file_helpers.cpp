// The file helpers: plain standard-library work, no console involved (see
// file_helpers.h).
#include "console/file_helpers.h"

#include <cstdio>
#include <system_error>
#include <vector>

namespace vorn {

namespace {

// Appended to the target path to name the file written when the caller names no temporary file, so
// "log.txt" is written as "log.txt.part".
constexpr std::string_view kPartSuffix = ".part";  // the file being written beside its target
constexpr size_t kCopyChunk = 64 * 1024;           // bytes moved per read of a copy

}  // namespace

// A directory opens for reading on this system but is no file to read.
int file_exists(const std::string& path) {
  std::error_code error;
  // The error_code overload keeps is_directory from throwing; when the check fails it answers
  // false, and the fopen below decides.
  if (path.empty() || std::filesystem::is_directory(path, error)) return 0;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

int add_extension(std::string& path, const char* extension) {
  constexpr size_t kExtensionWindow = 4;  // a '.' this close to the end is an extension
  if (path.empty()) return -1;
  // A '.' is looked for only from this index on. "report.txt" (10 chars) searches from 6, finds
  // the dot and stays unchanged; "report" gets ".", then the extension. A path of at most four
  // characters is searched whole.
  const size_t from = path.size() > kExtensionWindow ? path.size() - kExtensionWindow : 0;
  if (path.find('.', from) != std::string::npos) return 1;
  path += '.';
  // A null extension still leaves the trailing '.'.
  if (extension != nullptr) path += extension;
  return 1;
}

bool read_text_line(std::istream& in, std::string& line, size_t limit) {
  line.clear();
  bool any = false;
  // The limit counts stored characters: with limit 3, "abcd\n" comes back as "abc", and line_cut
  // then reports true.
  while (line.size() < limit) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    // peek does not consume, so a lone CR is kept; the skipped CR is never stored and never counts
    // toward the limit.
    if (c == '\r' && in.peek() == '\n') continue;  // CR LF reads as LF
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  const size_t zero = line.find('\0');
  if (zero != std::string::npos) {
    const bool ended = !line.empty() && line.back() == '\n';
    // Everything from the zero byte on is dropped, and the line feed is put back, so callers still
    // see whether the line ended.
    line.erase(zero);
    if (ended) line.push_back('\n');
  }
  return any;
}

bool line_cut(const std::istream& in, const std::string& line) {
  // eof is set only once a read has hit the end, so a piece that stopped at the limit, with input
  // left, counts as cut.
  return (line.empty() || line.back() != '\n') && !in.eof();
}

std::string crlf_text(std::string_view text) {
  std::string out;
  // Reserves one extra byte per 16 characters; text with more line feeds simply grows the string.
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

ReplaceFile::ReplaceFile(std::filesystem::path path, std::filesystem::path temp)
    : path_(std::move(path)), temp_(std::move(temp)) {
  if (temp_.empty()) {
    temp_ = path_;
    temp_ += kPartSuffix;
  }
  out_.open(temp_, std::ios::binary | std::ios::trunc);
  // made_ records that this object created temp_, which is all discard will ever remove.
  made_ = out_.is_open();
}

ReplaceFile::~ReplaceFile() {
  // An uncommitted file never outlives the object, so the old target stays as it was.
  if (!done_) discard();
}

void ReplaceFile::write_text(std::string_view text) {
  const std::string bytes = crlf_text(text);
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A write the disk refused leaves the stream failed, and a flush refused at
// the close fails the close: either way the file is incomplete.
bool ReplaceFile::close() {
  if (!out_.is_open()) return false;
  out_.close();
  if (!out_.fail()) return true;
  discard();
  return false;
}

bool ReplaceFile::commit() {
  // A committed or discarded object stays done: a second commit returns false.
  if (done_ || !made_) return false;
  if (out_.is_open() && !close()) return false;
  std::error_code error;
  // The time goes onto the temporary file before the rename, so the target never appears with the
  // wrong time; an error here also skips the rename.
  if (time_) std::filesystem::last_write_time(temp_, *time_, error);
  if (!error) std::filesystem::rename(temp_, path_, error);
  if (error) {
    discard();
    return false;
  }
  done_ = true;
  return true;
}

// Only a file this object made is removed: a name that could not be opened
// may be something else's.
bool ReplaceFile::discard() {
  if (out_.is_open()) out_.close();
  // Set even when removal fails, so the destructor does not try again.
  done_ = true;
  if (!made_) return true;
  std::error_code error;
  std::filesystem::remove(temp_, error);
  return !error;
}

CopyResult copy_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(from, error)) return CopyResult::NoSource;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(from, error);
  if (error) return CopyResult::NoSource;
  std::ifstream in(from, std::ios::binary);
  if (!in) return CopyResult::NoSource;
  ReplaceFile out(to);
  if (!out.is_open()) return CopyResult::WriteFailed;
  std::vector<char> chunk(kCopyChunk);
  // The bytes of a short last read are written before the end of input breaks the loop; a failed
  // output stream stops the loop, and commit's close then discards the file.
  while (out.out()) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    out.out().write(chunk.data(), in.gcount());
    if (!in) break;
  }
  // A read error, not the end of input: returning here leaves the ReplaceFile destructor to remove
  // the partial copy.
  if (in.bad()) return CopyResult::NoSource;
  out.set_time(written);
  return out.commit() ? CopyResult::Copied : CopyResult::WriteFailed;
}

bool AppendLog::open(const std::filesystem::path& path, Start start, int64_t now_ms) {
  // Flushes and closes any log still open; "wb" empties an existing file, "ab" keeps it.
  close();
  file_ = std::fopen(path.c_str(), start == Start::Emptied ? "wb" : "ab");
  failed_ = false;
  pending_.clear();
  flushed_ms_ = now_ms;
  return file_ != nullptr;
}

bool AppendLog::fail() {
  failed_ = true;
  pending_.clear();
  return false;
}

bool AppendLog::add(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  pending_.append(bytes);
  // With a block of 0, every add writes at once.
  if (pending_.size() < block_) return true;
  if (std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size()) return fail();
  pending_.clear();
  return true;
}

bool AppendLog::tick(int64_t now_ms) {
  if (file_ == nullptr || failed_) return !failed_;
  // Flushed at 1000 ms, a tick at 1400 ms waits (400 < 500), and a tick at 1500 ms flushes.
  if (now_ms - flushed_ms_ < kAppendFlushMs) return true;
  flushed_ms_ = now_ms;
  return flush();
}

bool AppendLog::flush() {
  if (file_ == nullptr || failed_) return !failed_;
  if (!pending_.empty() &&
      std::fwrite(pending_.data(), 1, pending_.size(), file_) != pending_.size())
    return fail();
  pending_.clear();
  if (std::fflush(file_) != 0) return fail();
  return true;
}

bool AppendLog::close() {
  if (file_ == nullptr) return !failed_;
  // The result is not needed: a failed flush has already set failed_.
  flush();
  if (std::fclose(file_) != 0) failed_ = true;
  file_ = nullptr;
  return !failed_;
}

}  // namespace vorn
