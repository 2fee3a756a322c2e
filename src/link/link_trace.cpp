// The trace writer (see link_trace.h).
#include "link/link_trace.h"

namespace vorn {
namespace {

// Writes one line within the limit; the line that would pass it becomes
// the closing note.
void put_line(LinkTrace& t, const std::string& line) {
  // A closed trace, or one that has passed its limit, writes nothing; full stays set until
  // trace_open resets it.
  if (!t.file || t.full) return;
  // The size counts the newline written after the line.
  const uint64_t size = line.size() + 1;
  // kTraceNoteRoom is kept free beyond each line, so the closing note still has room after the
  // last line that fits.
  if (t.written + size + kTraceNoteRoom > t.limit) {
    const std::string note = "# trace limit of " + std::to_string(t.limit) +
                             " bytes reached: nothing more is written\n";
    std::fputs(note.c_str(), t.file);
    std::fflush(t.file);
    t.full = true;
    return;
  }
  // Each line is flushed, so the file holds every line written so far.
  const bool ok = std::fwrite(line.data(), 1, line.size(), t.file) == line.size() &&
                  std::fputc('\n', t.file) != EOF && std::fflush(t.file) == 0;
  // A failed write still counts its bytes and marks the trace full, so no further write is tried.
  t.written += size;
  if (!ok) t.full = true;
}

}  // namespace

LinkTrace::~LinkTrace() { trace_close(*this); }

bool trace_open(LinkTrace& t, const Clock& clock, const std::string& path,
                const TraceHeader& header, uint64_t limit) {
  // Closing first lets an open trace be replaced by a new file.
  trace_close(t);
  t.file = std::fopen(path.c_str(), "wb");
  if (!t.file) return false;
  t.clock = &clock;
  // Chunk times are microseconds since this open.
  t.start_us = clock.monotonic_us();
  t.limit = limit;
  t.written = 0;
  t.full = false;
  put_line(t, trace_header_line(header));
  return true;
}

void trace_chunk(LinkTrace& t, const char* channel, TapDirection direction, const uint8_t* data,
                 int length) {
  if (!t.file || t.full || length <= 0) return;
  const char dir = direction == TapDirection::ToDevice ? kTraceToDevice : kTraceFromDevice;
  put_line(t, trace_chunk_line(t.clock->monotonic_us() - t.start_us, channel, dir, data, length));
}

// Notes go through the same limit as chunks.
void trace_note(LinkTrace& t, const std::string& text) { put_line(t, "# " + text); }

void trace_close(LinkTrace& t) {
  if (t.file) std::fclose(t.file);
  // Setting the file to null keeps the destructor from closing an already closed file.
  t.file = nullptr;
}

bool trace_active(const LinkTrace& t) { return t.file != nullptr && !t.full; }

ByteTap trace_tap(LinkTrace& t) {
  // The tap holds t by reference, so it must not outlive the trace.
  return [&t](const char* channel, TapDirection direction, const uint8_t* data, int length) {
    trace_chunk(t, channel, direction, data, length);
  };
}

}  // namespace vorn
