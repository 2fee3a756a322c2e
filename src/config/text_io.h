// Text handling shared by the configuration files: a scanner that reads
// words and numbers from a line the way the file formats are written (blank
// separated, numbers in the C locale whatever the program's locale), a line
// reader that takes LF or CRLF line ends with a length limit, the CRLF line
// ends the tool writes, and a file replaced only once it is complete.
//
// Kept true: the scanner never reads past its text; a line read never holds
// more than its limit; a ReplaceFile that is not committed leaves no file
// behind and the old file, if any, untouched.
#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <istream>
#include <string>
#include <string_view>

namespace vorn {

// Reads fields from a text as a scanf of "%s", "%d" and "%lf" would: each
// skips white space first; a failed read leaves the position where it was.
class TextScan {
 public:
  explicit TextScan(std::string_view text, size_t pos = 0) : text_(text), pos_(pos) {}

  // The next blank-delimited word, cut to cap characters (the whole word is
  // passed over). False when only white space is left.
  bool word(std::string& out, size_t cap = std::string::npos);
  // Passes over the next word; false when there is none.
  bool skip_word();
  // A decimal integer with an optional sign; the digits must fit a long.
  bool integer(long& out);
  // A decimal real ("10", "-0.5", "1e3"); inf and nan are read too.
  bool real(double& out);
  void skip_blanks();

  size_t pos() const { return pos_; }
  std::string_view rest() const { return text_.substr(pos_); }

 private:
  std::string_view text_;
  size_t pos_;
};

// Whether c is white space in the C locale.
inline bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The longest prefix of text that reads as an integer (optional sign and
// digits); false when there is none. used receives its length.
bool leading_integer(std::string_view text, long& out, size_t& used);
// The same for a real number.
bool leading_real(std::string_view text, double& out, size_t& used);

// Reads one line as the C library's line reading with a buffer of limit + 1
// characters would: at most limit characters, the line feed included when it
// fits, so a longer line comes back in pieces. A CR LF pair counts as one
// line feed. A zero byte ends the line's text (the rest up to the line end is
// dropped). False at the end of the input when nothing was read.
bool read_text_line(std::istream& in, std::string& line, size_t limit);

// Each line feed of a text as the tool writes it: CR LF.
std::string crlf_text(std::string_view text);

// A file written beside its final path and renamed into place on commit(),
// so a failure never leaves a truncated file where a good one stood.
class ReplaceFile {
 public:
  explicit ReplaceFile(std::filesystem::path path);
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  bool is_open() const { return out_.is_open(); }
  std::ofstream& out() { return out_; }
  // Writes text with CR LF line ends.
  void write_text(std::string_view text);
  // Closes and renames; false (and no file made) when anything failed.
  bool commit();
  // Closes and removes the partial file.
  void discard();

 private:
  std::filesystem::path path_;
  std::filesystem::path temp_;
  std::ofstream out_;
  bool done_ = false;
};

}  // namespace vorn
