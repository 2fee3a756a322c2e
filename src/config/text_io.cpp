// Scanning words and numbers (see text_io.h).
#include "config/text_io.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace vorn {

namespace {

// from_chars takes no leading '+'; scanf does ("+-5" still reads as nothing).
size_t plus_skip(std::string_view text) {
  // "+5" skips the plus, but "+-5", "++5" and a lone "+" keep it, so from_chars then fails on it.
  return text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+' ? 1 : 0;
}

}  // namespace

bool leading_integer(std::string_view text, long& out, size_t& used) {
  const char* first = text.data() + plus_skip(text);
  const char* last = text.data() + text.size();
  long value = 0;
  // from_chars ignores the locale. It gives result_out_of_range for digits too large for a long
  // and invalid_argument when no number starts here.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc{}) return false;
  out = value;
  // Measured from the start of text, so a skipped '+' counts in used.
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
    // Restoring the start means a failed read consumes no blanks either.
    pos_ = start;
    return false;
  }
  // The whole word was passed over above; only the copy is limited to cap characters.
  out.assign(text_.substr(begin, std::min(pos_ - begin, cap)));
  return true;
}

bool TextScan::skip_word() {
  std::string ignored;
  // A cap of 0 copies nothing but still advances past the word.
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

}  // namespace vorn
