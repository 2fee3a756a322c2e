// The text format of link traces, written and read in this one place: the
// program's trace (VORN_TRACE), the simulator's recording and its replay,
// and the tests all go through it.
//
// A trace is text, one line per chunk of bytes that crossed a channel:
//
//   <microseconds since start> <channel> <direction> <hex bytes...>  |<text>|
//
// direction ">" is a chunk the program sent to the device, "<" one the
// device sent. The hex bytes are two lower-case digits each, separated by
// single spaces; the text column shows printable ASCII as itself and every
// other byte as '.', and is for people (the reader ignores it). Lines that
// begin with '#' are notes; the first line of a trace is its header note:
//
//   #vorn-trace<TAB>1<TAB>program=<version><TAB>link=<link><TAB>options=<words>
//
// with the option words separated by spaces, each word's '%', space, tab and
// control characters written as %XX. Blank lines are skipped.
//
// Kept true: a line the writer makes is read back to the same record; the
// reader never accepts a chunk without bytes or a line with anything but
// hex pairs before the text column.
#pragma once

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace vorn {

constexpr int kTraceFormatVersion = 1;
constexpr const char* kTraceMagic = "#vorn-trace";
constexpr char kTraceToDevice = '>';
constexpr char kTraceFromDevice = '<';

struct TraceHeader {
  int version = kTraceFormatVersion;
  std::string program;             // the program's version text
  std::string link;                // "udp <address>:<port>", "serial COM<n> <baud>", "none"
  std::vector<std::string> options;  // the option words, access codes hidden
};

struct TraceRecord {
  int64_t us = 0;  // microseconds since the trace began
  std::string channel;
  char direction = kTraceToDevice;
  std::vector<uint8_t> bytes;
  int line = 0;      // line number in the trace, from 1
  std::string text;  // the line as written
};

struct TraceFile {
  TraceHeader header;
  std::vector<TraceRecord> records;
};

std::string trace_header_line(const TraceHeader& header);
std::string trace_chunk_line(int64_t us, const std::string& channel, char direction,
                             const uint8_t* data, int length);

// One chunk line into record (line number and text left to the caller);
// false with a reason for a line that is no chunk.
bool parse_trace_chunk(const std::string& line, TraceRecord& record, std::string& error);
bool parse_trace_header(const std::string& line, TraceHeader& header, std::string& error);

// A whole trace; false with "line N: reason" on the first line it cannot read.
bool read_trace(std::istream& in, TraceFile& trace, std::string& error);
bool read_trace_file(const std::string& path, TraceFile& trace, std::string& error);

// Bytes as the trace shows them: "43 02 09 00" (at most max_bytes, then "...").
std::string trace_hex(const uint8_t* data, size_t length, size_t max_bytes);

}  // namespace vorn
