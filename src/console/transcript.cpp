// The session transcript (transcript.h). Kept true here: the file is only
// ever appended to; the pending text is written whole and flushed at the
// latest kFlushMs after its oldest part was printed, and at close; a failed
// write closes the transcript rather than retrying forever.
#include "console/transcript.h"

#include "console/console.h"
#include "console/key_script.h"

namespace vorn {

bool Transcript::open(const std::string& path) {
  close();
  file_ = std::fopen(path.c_str(), "ab");
  return file_ != nullptr;
}

void Transcript::close() {
  if (!file_) return;
  write_pending();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

void Transcript::write_pending() {
  if (!file_ || pending_.empty()) return;
  const bool written = std::fwrite(pending_.data(), 1, pending_.size(), file_) == pending_.size();
  pending_.clear();
  pending_line_start_ = 0;
  if (std::fflush(file_) == 0 && written) return;
  std::fclose(file_);
  file_ = nullptr;
}

void Transcript::add(const std::string& text, int64_t now_ms) {
  if (pending_.empty()) pending_since_ms_ = now_ms;
  pending_ += text;
  tick(now_ms);
}

void Transcript::glyph(int x, int y, uint8_t code, int64_t now_ms) {
  if (!file_) return;
  std::string text;
  if (line_open_ && (x != next_x_ || y != next_y_)) {
    text += '\n';
    pending_line_start_ = pending_.size() + 1;
  }
  const uint32_t code_point = code == 0 ? ' ' : cp437_to_unicode(code);
  utf8_append(text, code_point == 0 ? ' ' : code_point);
  line_open_ = true;
  next_x_ = x + kCellWidth;
  next_y_ = y;
  add(text, now_ms);
}

void Transcript::new_line(int x, int y, int64_t now_ms) {
  if (!file_) return;
  line_open_ = false;
  next_x_ = x;
  next_y_ = y;
  add("\n", now_ms);
  pending_line_start_ = pending_.size();
}

void Transcript::back(int64_t now_ms) {
  if (!file_ || !line_open_) return;
  next_x_ -= kCellWidth;
  if (pending_.size() <= pending_line_start_) return;  // already written: it stays
  size_t end = pending_.size() - 1;
  while (end > pending_line_start_ && (static_cast<unsigned char>(pending_[end]) & 0xC0) == 0x80)
    --end;
  pending_.resize(end);
  tick(now_ms);
}

void Transcript::tick(int64_t now_ms) {
  if (!pending_.empty() && now_ms - pending_since_ms_ >= kFlushMs) write_pending();
}

}  // namespace vorn
