// Writing and reading trace lines (see trace_format.h).
#include "link/trace_format.h"

#include <cinttypes>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace vorn {
namespace {

// Only the header is split on tabs; chunk lines are split on whitespace.
constexpr char kFieldSeparator = '\t';
constexpr const char* kHexDigits = "0123456789abcdef";
// A chunk of n bytes takes about 4n characters (three for each hex pair with its space, one in the
// text column), so about 262000 bytes still fit on one line.
constexpr size_t kTraceLineMax = 1 << 20;  // longer than any chunk the channels carry

// Upper-case digits are read too, although the writer only writes lower-case; -1 marks a character
// that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The test is on unsigned bytes, so bytes from 0x80 up stay as they are; space, tab, control
// characters, '%' and 0x7F are escaped.
bool plain_word_char(unsigned char c) { return c > ' ' && c != '%' && c != 0x7F; }

// Example: "a b%" becomes "a%20b%25", so no escaped word holds a space and each one comes back
// whole when parse_trace_header splits options on spaces.
std::string escape_word(const std::string& word) {
  std::string out;
  for (const unsigned char c : word) {
    if (plain_word_char(c)) {
      out += static_cast<char>(c);
      continue;
    }
    out += '%';
    out += kHexDigits[c >> 4];
    out += kHexDigits[c & 0xF];
  }
  return out;
}

std::string unescape_word(const std::string& word) {
  std::string out;
  for (size_t i = 0; i < word.size(); ++i) {
    // A '%' decodes only when two hex digits follow it; otherwise it is copied as it stands, so
    // "%zz" and a trailing "%4" come back unchanged.
    if (word[i] == '%' && i + 2 < word.size() && hex_value(word[i + 1]) >= 0 &&
        hex_value(word[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(word[i + 1]) * 16 + hex_value(word[i + 2]));
      i += 2;
      continue;
    }
    out += word[i];
  }
  return out;
}

// getline drops one trailing empty field ("a\tb\t" gives two parts) but keeps empty fields between
// separators.
std::vector<std::string> split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

// 18 digits stay below the int64 maximum, so std::stoll on a chunk time cannot overflow.
bool all_digits(const std::string& s) {
  return !s.empty() && s.size() <= 18 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

// Example: bytes 43 02 09 with max_bytes 2 give "43 02 ..."; a length of 0 gives "".
std::string trace_hex(const uint8_t* data, size_t length, size_t max_bytes) {
  std::string out;
  for (size_t i = 0; i < length && i < max_bytes; ++i) {
    if (i > 0) out += ' ';
    out += kHexDigits[data[i] >> 4];
    out += kHexDigits[data[i] & 0xF];
  }
  if (length > max_bytes) out += " ...";
  return out;
}

std::string trace_header_line(const TraceHeader& h) {
  std::string options;
  for (const std::string& word : h.options) {
    if (!options.empty()) options += ' ';
    options += escape_word(word);
  }
  // Example: version 1, program "2.1", link "none" and options {"-v"} give "#vorn-trace", "1",
  // "program=2.1", "link=none" and "options=-v" joined by tabs.
  std::string line = kTraceMagic;
  line += kFieldSeparator + std::to_string(h.version);
  line += kFieldSeparator + ("program=" + h.program);
  line += kFieldSeparator + ("link=" + h.link);
  line += kFieldSeparator + ("options=" + options);
  return line;
}

std::string trace_chunk_line(int64_t us, const std::string& channel, char direction,
                             const uint8_t* data, int length) {
  char time[24];
  // The time is zero-padded to ten digits, so the column lines up for the first 10^10 microseconds
  // (about 2.8 hours); later times are simply wider.
  std::snprintf(time, sizeof time, "%010" PRId64, us);
  std::string line = time;
  line += ' ' + channel + ' ' + direction + ' ';
  // A negative length is written as a chunk without bytes.
  const size_t n = length > 0 ? static_cast<size_t>(length) : 0;
  line += trace_hex(data, n, n);
  line += "  |";
  // Example: 1500 us, channel "link", ">" and bytes 41 0a give "0000001500 link > 41 0a  |A.|".
  for (size_t i = 0; i < n; ++i) line += (data[i] >= 0x20 && data[i] < 0x7F) ? static_cast<char>(data[i]) : '.';
  line += '|';
  return line;
}

bool parse_trace_chunk(const std::string& line, TraceRecord& r, std::string& error) {
  std::istringstream in(line);
  std::string time, channel, direction;
  // Each comma expression sets error and answers false in a single statement.
  if (!(in >> time >> channel >> direction)) return error = "not a chunk line", false;
  if (!all_digits(time)) return error = "no time in microseconds: " + time, false;
  if (direction.size() != 1 || (direction[0] != kTraceToDevice && direction[0] != kTraceFromDevice))
    return error = "direction is > or <: " + direction, false;
  r.us = std::stoll(time);
  r.channel = channel;
  r.direction = direction[0];
  r.bytes.clear();
  std::string token;
  // Reading stops at the first token that begins with '|'. The writer puts two spaces before it,
  // so the text column is always a token of its own whatever text it holds. A line without a text
  // column is read up to its end.
  while (in >> token && token[0] != '|') {
    if (token.size() != 2 || hex_value(token[0]) < 0 || hex_value(token[1]) < 0)
      return error = "not a hex byte: " + token, false;
    r.bytes.push_back(static_cast<uint8_t>(hex_value(token[0]) * 16 + hex_value(token[1])));
  }
  if (r.bytes.empty()) return error = "a chunk without bytes", false;
  return true;
}

bool parse_trace_header(const std::string& line, TraceHeader& h, std::string& error) {
  const std::vector<std::string> fields = split(line, kFieldSeparator);
  if (fields.size() < 2 || fields[0] != kTraceMagic) return error = "no trace header", false;
  if (!all_digits(fields[1])) return error = "no format version", false;
  // The header is reset first, so fields missing from the line stay empty and options from an
  // earlier call are not kept.
  h = TraceHeader{};
  h.version = std::stoi(fields[1]);
  if (h.version != kTraceFormatVersion)
    return error = "format version " + fields[1] + " is not " + std::to_string(kTraceFormatVersion), false;
  // Fields may come in any order and unknown keys are skipped; a field without '=' becomes a key
  // with an empty value, and each options field adds its words to the list.
  for (size_t i = 2; i < fields.size(); ++i) {
    const size_t eq = fields[i].find('=');
    const std::string key = fields[i].substr(0, eq);
    const std::string value = eq == std::string::npos ? std::string() : fields[i].substr(eq + 1);
    if (key == "program") h.program = value;
    if (key == "link") h.link = value;
    if (key != "options") continue;
    std::istringstream words(value);
    for (std::string w; words >> w;) h.options.push_back(unescape_word(w));
  }
  return true;
}

bool read_trace(std::istream& in, TraceFile& trace, std::string& error) {
  trace = TraceFile{};
  std::string line;
  int number = 0;
  bool header_seen = false;
  while (std::getline(in, line)) {
    ++number;
    // The check comes after getline has read the whole line into memory.
    if (line.size() > kTraceLineMax) return error = "line " + std::to_string(number) + ": too long", false;
    // Removes a carriage return so that files with CRLF line ends are read the same way.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::string why;
    // The first line, even a blank one, must be the header.
    if (!header_seen) {
      if (!parse_trace_header(line, trace.header, why))
        return error = "line " + std::to_string(number) + ": " + why, false;
      header_seen = true;
      continue;
    }
    // After the header, blank lines and note lines are skipped, the note that closes a full trace
    // among them.
    if (line.empty() || line[0] == '#') continue;
    TraceRecord r;
    if (!parse_trace_chunk(line, r, why))
      return error = "line " + std::to_string(number) + ": " + why, false;
    // The line number counts every line read, notes and blank lines included, so it matches the
    // file.
    r.line = number;
    r.text = line;
    trace.records.push_back(std::move(r));
  }
  // This is reached only when the input has no lines at all; a first line that is not a header has
  // already failed above.
  if (!header_seen) return error = "empty trace", false;
  return true;
}

bool read_trace_file(const std::string& path, TraceFile& trace, std::string& error) {
  // Binary mode passes the carriage return through to read_trace, which strips it the same way on
  // every platform.
  std::ifstream in(path, std::ios::binary);
  if (!in) return error = "cannot read " + path, false;
  return read_trace(in, trace, error);
}

}  // namespace vorn
