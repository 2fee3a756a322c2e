// Text handling shared by the configuration files: a scanner that reads
// words and numbers from a line the way the file formats are written (blank
// separated, numbers in the C locale whatever the program's locale). The
// bounded line reader, the CR LF line ends the tool writes and the file
// replaced only once complete come with it from console/file_helpers.h,
// where the layers that cannot reach the configuration find them too.
//
// Kept true: the scanner never reads past its text.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "console/file_helpers.h"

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

}  // namespace vorn
