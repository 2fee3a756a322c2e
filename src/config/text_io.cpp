// Scanning, line reading and safe file replacement (see text_io.h).
#include "config/text_io.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vorn {

namespace {

constexpr std::string_view kPartSuffix = ".part";  // the file being written beside its target

// from_chars takes no leading '+'; scanf does ("+-5" still reads as nothing).
size_t plus_skip(std::string_view text) {
  return text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+' ? 1 : 0;
}

}  // namespace

bool leading_integer(std::string_view text, long& out, size_t& used) {
  const char* first = text.data() + plus_skip(text);
  const char* last = text.data() + text.size();
  long value = 0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{}) return false;
  out = value;
  used = static_cast<size_t>(end - text.data());
  return true;
}

bool leading_real(std::string_view text, double& out, size_t& used) {
  const char* first = text.data() + plus_skip(text);
  const char* last = text.data() + text.size();
  double value = 0;
  // Out of a double's range counts as no number.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{}) return false;
  out = value;
  used = static_cast<size_t>(end - text.data());
  return true;
}

void TextScan::skip_blanks() {
  while (pos_ < text_.size() && is_blank(text_[pos_])) ++pos_;
}

bool TextScan::word(std::string& out, size_t cap) {
  const size_t start = pos_;
  skip_blanks();
  const size_t begin = pos_;
  while (pos_ < text_.size() && !is_blank(text_[pos_])) ++pos_;
  if (pos_ == begin) {
    pos_ = start;
    return false;
  }
  out.assign(text_.substr(begin, std::min(pos_ - begin, cap)));
  return true;
}

bool TextScan::skip_word() {
  std::string ignored;
  return word(ignored, 0);
}

bool TextScan::integer(long& out) {
  const size_t start = pos_;
  skip_blanks();
  size_t used = 0;
  if (!leading_integer(text_.substr(pos_), out, used)) {
    pos_ = start;
    return false;
  }
  pos_ += used;
  return true;
}

bool TextScan::real(double& out) {
  const size_t start = pos_;
  skip_blanks();
  size_t used = 0;
  if (!leading_real(text_.substr(pos_), out, used)) {
    pos_ = start;
    return false;
  }
  pos_ += used;
  return true;
}

bool read_text_line(std::istream& in, std::string& line, size_t limit) {
  line.clear();
  bool any = false;
  while (line.size() < limit) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    any = true;
    if (c == '\r' && in.peek() == '\n') continue;  // CR LF reads as LF
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  const size_t zero = line.find('\0');
  if (zero != std::string::npos) {
    const bool ended = !line.empty() && line.back() == '\n';
    line.erase(zero);
    if (ended) line.push_back('\n');
  }
  return any;
}

std::string crlf_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out.push_back('\r');
    out.push_back(c);
  }
  return out;
}

ReplaceFile::ReplaceFile(std::filesystem::path path) : path_(std::move(path)) {
  temp_ = path_;
  temp_ += kPartSuffix;
  out_.open(temp_, std::ios::binary | std::ios::trunc);
}

ReplaceFile::~ReplaceFile() {
  if (!done_) discard();
}

void ReplaceFile::write_text(std::string_view text) {
  const std::string bytes = crlf_text(text);
  out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool ReplaceFile::commit() {
  if (done_ || !out_.is_open()) return false;
  out_.close();
  if (out_.fail()) {
    discard();
    return false;
  }
  std::error_code error;
  std::filesystem::rename(temp_, path_, error);
  if (error) {
    discard();
    return false;
  }
  done_ = true;
  return true;
}

void ReplaceFile::discard() {
  if (out_.is_open()) out_.close();
  std::error_code error;
  std::filesystem::remove(temp_, error);
  done_ = true;
}

}  // namespace vorn
