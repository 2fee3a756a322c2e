// The trace writer: every chunk of bytes that crosses a channel of the
// program (the unit link, the live-data socket, the power supply and scanner
// slots, the debugger's connection) as one line of a trace file, in the
// format of trace_format.h, with the time since the trace began.
//
// LinkTrace is the one record of it; its owner (the unit link of the run, or
// the simulator's server) points the platform taps at it. Lines are written
// as the chunks cross and the file is flushed after each one, so a trace is
// complete on disk within a second of its last chunk whatever happens to the
// program afterwards. A trace never grows beyond its limit: the line that
// would pass it is replaced by a note saying so, and nothing more is written
// (the program goes on). A failed write ends the trace the same way.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "link/trace_format.h"
#include "platform/byte_tap.h"
#include "platform/clock.h"

namespace vorn {

// 1 GiB: hours of a busy serial line, days of an idle one.
constexpr uint64_t kTraceDefaultLimit = uint64_t{1} << 30;
// Room kept below the limit for the closing note.
constexpr uint64_t kTraceNoteRoom = 128;

struct LinkTrace {
  LinkTrace() = default;
  LinkTrace(const LinkTrace&) = delete;
  LinkTrace& operator=(const LinkTrace&) = delete;
  ~LinkTrace();

  std::FILE* file = nullptr;  // open while tracing
  const Clock* clock = nullptr;
  int64_t start_us = 0;
  uint64_t limit = kTraceDefaultLimit;
  uint64_t written = 0;  // bytes written so far
  bool full = false;     // the limit was reached: nothing more is written
};

// Starts a trace at path (replacing the file) with its header line; false
// when the file cannot be made.
bool trace_open(LinkTrace& t, const Clock& clock, const std::string& path,
                const TraceHeader& header, uint64_t limit);
// One chunk; nothing while the trace is closed or full.
void trace_chunk(LinkTrace& t, const char* channel, TapDirection direction, const uint8_t* data,
                 int length);
// A note line ("# " and the text).
void trace_note(LinkTrace& t, const std::string& text);
void trace_close(LinkTrace& t);
bool trace_active(const LinkTrace& t);
// A tap that writes into the trace (the trace must outlive it).
ByteTap trace_tap(LinkTrace& t);

}  // namespace vorn
