// The reader of unit description files (see description.h and sim/README.md).
//
// One keyword per line, "#" at the start of a line begins a comment, blank
// lines are skipped, an unknown keyword or a bad value stops the reading with
// the line number. A table maps each keyword to the function that reads its
// values; each function checks its values against their width on the wire.
#include "description.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/serial_port.h"

namespace vorn::sim {
namespace {

using Words = std::vector<std::string>;
using Error = std::optional<std::string>;

constexpr size_t kFileSizeMax = 1 << 20;  // a description is a page of text, never this long
constexpr int kDelayMax = 60000;
constexpr int kGarbageMax = 64;
constexpr int kNmeapVarsMax = 24;     // keeps a sentence well inside the 450-character line
constexpr int kDazozaBytesMax = 248;  // payload 249 less the id byte
constexpr double kVoltMax = 32.767;   // thousandths of a volt in 16 signed bits
constexpr double kTempMax = 65.534;   // 1/500 degree in 16 signed bits

// What separates words: every blank the word split (">>") skips, so a line
// that holds words never looks blank, nor a blank one like a keyword.
constexpr const char* kBlanks = " \t\v\f\r";

// Filled by split: the blank-separated words of one line, plus the value text with its inner
// blanks kept.
struct Line {
  Words words;       // words[0] is the keyword
  std::string rest;  // the text after the keyword, for text values
};

// Borrowed state for the keyword readers: the description being filled and the directory that
// relative file paths resolve against. Both are references, so a Ctx must not outlive the objects
// that parse_description passes to it.
struct Ctx {
  UnitDescription& d;
  const std::string& base_dir;
};

// An empty Error means success. A filled one holds the message that parse_description prefixes
// with the line number.
Error fail(const std::string& what) { return what; }

// Accepts an optional sign and an optional 0x prefix, so "-0x10" gives -16. The length test keeps
// a bare "0x" in base 10, where parsing stops at the "x" and the word is refused. A magnitude
// above 2^62 is refused, so the negation can never overflow int64_t.
bool to_int(const std::string& s, int64_t& v) {
  const char* p = s.data();
  const char* end = p + s.size();
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int base = 10;
  if (end - p > 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  }
  uint64_t u = 0;
  auto r = std::from_chars(p, end, u, base);
  // Refuses a word with no digits, one with characters after the number, or one whose magnitude is
  // too large.
  if (r.ec != std::errc() || r.ptr != end || p == end || u > (uint64_t{1} << 62)) return false;
  v = negative ? -static_cast<int64_t>(u) : static_cast<int64_t>(u);
  return true;
}

// The classic locale makes "." the decimal point whatever the process locale is. The eof test
// refuses trailing characters, and isfinite refuses infinities and NaN.
bool to_real(const std::string& s, double& v) {
  std::istringstream in(s);
  in.imbue(std::locale::classic());
  in >> v;
  return !in.fail() && in.eof() && std::isfinite(v);
}

// Word i of the line as an integer in lo..hi.
Error int_at(const Line& l, size_t i, int64_t lo, int64_t hi, int64_t& out) {
  if (i >= l.words.size()) return fail("missing value");
  if (!to_int(l.words[i], out)) return fail("not a number: " + l.words[i]);
  if (out < lo || out > hi) return fail("out of range: " + l.words[i]);
  return {};
}

template <typename T>
Error set_int(const Line& l, size_t i, int64_t lo, int64_t hi, T& field) {
  int64_t v = 0;
  if (Error e = int_at(l, i, lo, hi, v)) return e;
  field = static_cast<T>(v);
  return {};
}

// The value must be a word of exactly one character.
Error char_at(const Line& l, size_t i, char& out) {
  if (i >= l.words.size()) return fail("missing character");
  if (l.words[i].size() != 1) return fail("not one character: " + l.words[i]);
  out = l.words[i][0];
  return {};
}

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

// Seconds since 1970: a plain number or "YYYY-MM-DDThh:mm:ss" (UTC).
Error time_at(const Line& l, size_t i, int64_t& out) {
  if (i >= l.words.size()) return fail("missing time");
  const std::string& w = l.words[i];
  // A plain integer is read first, so "0x10" gives 16 seconds; only values that fit 32 unsigned
  // bits pass.
  if (to_int(w, out)) return out >= 0 && out <= UINT32_MAX ? Error{} : fail("out of range: " + w);
  int y, mo, d, h, mi, s;
  char tail;
  // The trailing %c catches any character after the seconds. Such a word fills 7 fields instead of
  // 6 and is refused. The year cap of 2105 comes from 32-bit seconds, which run out early in 2106.
  if (std::sscanf(w.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail) != 6 ||
      y < 1970 || y > 2105 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
    return fail("not a time (seconds or YYYY-MM-DDThh:mm:ss): " + w);
  // For example, 1970-01-02T00:00:10 gives 1*86400+10 = 86410.
  out = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
  return out <= UINT32_MAX ? Error{} : fail("out of range: " + w);
}

// The text after the keyword; surrounding double quotes keep blanks at its ends.
Error text_of(const Line& l, size_t max, std::string& out) {
  // The quotes are stripped only when they sit at both ends. The length limit counts the text
  // without them.
  std::string t = l.rest;
  if (t.size() >= 2 && t.front() == '"' && t.back() == '"') t = t.substr(1, t.size() - 2);
  if (t.size() > max) return fail("text longer than " + std::to_string(max) + " characters");
  out = t;
  return {};
}

// Reads words 1.. into out in order. Fewer than N values leave the remaining elements as they
// were. Real values must lie within ±limit before the cast to T; integer values must lie in
// 0..UINT32_MAX.
template <size_t N, typename T>
Error list_of(const Line& l, std::array<T, N>& out, bool real, double limit = 0) {
  // words always holds the keyword, so size()-1 cannot wrap.
  if (l.words.size() - 1 > N) return fail("more than " + std::to_string(N) + " values");
  for (size_t i = 1; i < l.words.size(); ++i) {
    if (real) {
      double v;
      if (!to_real(l.words[i], v) || std::fabs(v) > limit) return fail("bad value: " + l.words[i]);
      out[i - 1] = static_cast<T>(v);
    } else if (Error e = set_int(l, i, 0, UINT32_MAX, out[i - 1])) {
      return e;
    }
  }
  return {};
}

// Keyword readers -----------------------------------------------------------

Error k_identity(const Line& l, Ctx& c) { return text_of(l, kIdentityMax, c.d.identity); }
// The simple readers below each take word 1. Its range is the field's width, and extra words after
// it are ignored.
Error k_serial(const Line& l, Ctx& c) { return set_int(l, 1, 0, UINT32_MAX, c.d.serial); }
Error k_type(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.type_code); }
Error k_variant(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.variant); }
Error k_letter(const Line& l, Ctx& c) { return char_at(l, 1, c.d.version_letter); }
Error k_kvs(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.kvs_variant); }
Error k_sw_version(const Line& l, Ctx& c) { return set_int(l, 1, 0, 32767, c.d.sw_version); }
Error k_sw_level(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.sw_level); }
Error k_options(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.options); }
Error k_build(const Line& l, Ctx& c) { return time_at(l, 1, c.d.build_date); }
Error k_status(const Line& l, Ctx& c) { return set_int(l, 1, 0, UINT32_MAX, c.d.status_word); }
Error k_run_time(const Line& l, Ctx& c) { return set_int(l, 1, 0, UINT32_MAX, c.d.run_time); }
Error k_starts(const Line& l, Ctx& c) { return set_int(l, 1, 0, UINT32_MAX, c.d.starts); }
Error k_flags(const Line& l, Ctx& c) { return set_int(l, 1, 0, UINT32_MAX, c.d.flag_word); }
Error k_channel_no(const Line& l, Ctx& c) { return set_int(l, 1, 0, 255, c.d.data_channel); }
Error k_annotation(const Line& l, Ctx& c) { return text_of(l, kPageTextMax, c.d.annotation); }
Error k_vessel(const Line& l, Ctx& c) { return text_of(l, kPageTextMax, c.d.vessel_info); }
Error k_unit_text(const Line& l, Ctx& c) { return text_of(l, kPageTextMax, c.d.unit_text); }
Error k_volts(const Line& l, Ctx& c) { return list_of(l, c.d.volts, true, kVoltMax); }
Error k_temps(const Line& l, Ctx& c) { return list_of(l, c.d.temps, true, kTempMax); }
Error k_errors(const Line& l, Ctx& c) { return list_of(l, c.d.error_words, false); }
Error k_hw_errors(const Line& l, Ctx& c) { return list_of(l, c.d.hw_errors, false); }
Error k_saved(const Line& l, Ctx& c) { return list_of(l, c.d.saved_data, false); }
Error k_silence_ms(const Line& l, Ctx& c) {
  return set_int(l, 1, 0, kIntervalMaxMs, c.d.restart_silence_ms);
}
Error k_status_interval(const Line& l, Ctx& c) {
  return set_int(l, 1, 0, kIntervalMaxMs, c.d.status_interval_ms);
}

// "host" empties the optional unit_time; any other value must be a time as time_at reads it.
Error k_unit_time(const Line& l, Ctx& c) {
  if (l.words.size() > 1 && l.words[1] == "host") {
    c.d.unit_time.reset();
    return {};
  }
  int64_t t = 0;
  if (Error e = time_at(l, 1, t)) return e;
  c.d.unit_time = t;
  return {};
}

// board <slot 1..8> <code> <version> <revision> <number> <serial>
Error k_board(const Line& l, Ctx& c) {
  int64_t slot = 0;
  if (Error e = int_at(l, 1, 1, kBoardSlots, slot)) return e;
  // The file numbers board slots from 1; the array is indexed from 0.
  Board& b = c.d.boards[slot - 1];
  if (Error e = set_int(l, 2, -128, 127, b.code)) return e;
  if (Error e = char_at(l, 3, b.version)) return e;
  if (Error e = char_at(l, 4, b.revision)) return e;
  if (Error e = set_int(l, 5, 0, 255, b.number)) return e;
  return set_int(l, 6, 0, UINT32_MAX, b.serial);
}

// junction_box <type> <code> <serial> [<letter> <version> <revision>]
Error k_junction_box(const Line& l, Ctx& c) {
  JunctionBox& j = c.d.junction_box;
  if (Error e = set_int(l, 1, -32768, 32767, j.type)) return e;
  if (Error e = set_int(l, 2, -32768, 32767, j.code)) return e;
  if (Error e = set_int(l, 3, 0, UINT32_MAX, j.serial)) return e;
  // The three trailing characters are optional only as a group. With 5 or 6 words, char_at reports
  // a missing character.
  if (l.words.size() <= 4) return {};
  if (Error e = char_at(l, 4, j.letter)) return e;
  if (Error e = char_at(l, 5, j.version)) return e;
  return char_at(l, 6, j.revision);
}

// sensor <slot 0..8> <code> <serial>
Error k_sensor(const Line& l, Ctx& c) {
  int64_t slot = 0;
  // Sensor slots are numbered from 0, unlike board slots.
  if (Error e = int_at(l, 1, 0, kSensorSlots - 1, slot)) return e;
  if (Error e = set_int(l, 2, 0, 65535, c.d.sensors[slot].code)) return e;
  return set_int(l, 3, 0, UINT32_MAX, c.d.sensors[slot].serial);
}

// event <block> <time> <code> <number>
Error k_event(const Line& l, Ctx& c) {
  // All four values are parsed before the time-zero test. The first bad word is therefore reported
  // ahead of a zero time.
  int64_t block = 0, time = 0;
  Event ev;
  if (Error e = int_at(l, 1, 0, kEventBlocks - 1, block)) return e;
  if (Error e = time_at(l, 2, time)) return e;
  if (Error e = set_int(l, 3, 0, 65535, ev.code)) return e;
  if (Error e = set_int(l, 4, 0, 65535, ev.number)) return e;
  if (time == 0) return fail("an event needs a time above 0");
  ev.time = static_cast<uint32_t>(time);
  auto& entries = c.d.events[block];
  // Each event block holds at most kEventsPerBlock entries. Events are kept in file order, and
  // duplicates are kept as well.
  if (entries.size() >= kEventsPerBlock) return fail("more than 32 events of one type");
  entries.push_back(ev);
  return {};
}

// status_item <item> <value>: items 3 and 4 follow starts and run_time, 0 the status word.
Error k_status_item(const Line& l, Ctx& c) {
  int64_t item = 0, value = 0;
  // Item 0 is below the range, so the status word can only be set with status_word. A later line
  // for the same item overwrites the earlier one.
  if (Error e = int_at(l, 1, 1, 255, item)) return e;
  if (item == 3 || item == 4) return fail("items 3 and 4 are starts and run_time");
  if (Error e = int_at(l, 2, 0, UINT32_MAX, value)) return e;
  c.d.status_items[static_cast<int>(item)] = static_cast<uint32_t>(value);
  return {};
}

// file <name> <path>
Error k_file(const Line& l, Ctx& c) {
  // A relative path resolves against the description file's directory. Files are kept in file
  // order, and a repeated name adds a second entry.
  if (l.words.size() != 3) return fail("file needs a name and a path");
  std::filesystem::path p(l.words[2]);
  if (p.is_relative()) p = std::filesystem::path(c.base_dir) / p;
  std::error_code ec;
  // The error_code overload reports failure through ec instead of throwing. A missing path, a
  // directory and an unreadable path all give "no such file".
  if (!std::filesystem::is_regular_file(p, ec)) return fail("no such file: " + p.string());
  c.d.files.push_back({l.words[1], p.string()});
  return {};
}

// file_block <bytes>
Error k_file_block(const Line& l, Ctx& c) {
  return set_int(l, 1, 1, kFileBlockMax, c.d.file_block);
}

// config_image <latitude> <size_comp> <decone>
Error k_config_image(const Line& l, Ctx& c) {
  // The word count is checked first, so set_int can then rely on words 2 and 3 being present.
  if (l.words.size() != 4 || !to_real(l.words[1], c.d.config_image.latitude))
    return fail("config_image needs a latitude, size_comp and decone");
  if (Error e = set_int(l, 2, 0, UINT16_MAX, c.d.config_image.size_comp)) return e;
  return set_int(l, 3, 0, UINT16_MAX, c.d.config_image.decone);
}

// params <format word> <image word>
Error k_params(const Line& l, Ctx& c) {
  if (Error e = set_int(l, 1, 0, UINT16_MAX, c.d.params.format)) return e;
  return set_int(l, 2, 0, UINT32_MAX, c.d.params.word);
}

// Reads "N" or "N:T". Without a type the value is type 3, a 4-byte float in value_type_bytes. So
// "226:7" gives variable 226 as an 8-byte value, and "226" gives variable 226 as type 3. Type 6
// has no width and is refused.
Error channel_var(const std::string& w, ChannelVar& v) {
  const size_t colon = w.find(':');
  int64_t number = 0, type = 3;
  if (!to_int(w.substr(0, colon), number) || number < 0 || number > 499)
    return fail("bad variable: " + w);
  if (colon != std::string::npos &&
      (!to_int(w.substr(colon + 1), type) || type < 0 || type > 7 || type == 6))
    return fail("bad value type: " + w);
  v.number = static_cast<int>(number);
  v.type = static_cast<int>(type);
  return {};
}

struct FormatName {
  const char* name;
  Protocol protocol;
};
// Maps each protocol keyword to its Protocol. Matching is exact and case-sensitive, and the word
// "P24" selects Protocol::kStim.
constexpr FormatName kFormats[] = {
    {"DAZOZA", Protocol::kDazoza}, {"NMEAP", Protocol::kNmeap},   {"SOUND", Protocol::kSound},
    {"TSS1", Protocol::kTss1},     {"XT9000", Protocol::kXt9000}, {"ATLAS", Protocol::kAtlas},
    {"BIN23", Protocol::kBin23},   {"PFREE", Protocol::kPfree},   {"P24", Protocol::kStim},
};
constexpr unsigned kLoopbackFirstOctet = 127;

// Only these two protocols name their own token and variables. All the others take a measurement
// point.
bool has_own_vars(Protocol p) { return p == Protocol::kDazoza || p == Protocol::kNmeap; }

// "<a.b.c.d>:<port>", loopback addresses only; the address in network order.
Error destination(const std::string& w, Channel& ch) {
  unsigned a[4] = {}, port = 0;
  char tail = 0;
  // Exactly 5 conversions are needed: a sixth means text follows the port. The first octet is not
  // range-checked here, because the next test requires it to be 127.
  if (std::sscanf(w.c_str(), "%3u.%3u.%3u.%3u:%5u%c", &a[0], &a[1], &a[2], &a[3], &port, &tail) !=
          5 ||
      a[1] > 255 || a[2] > 255 || a[3] > 255 || port == 0 || port > 65535)
    return fail("not <a.b.c.d>:<port>: " + w);
  if (a[0] != kLoopbackFirstOctet) return fail("telegram datagrams go to 127.0.0.0/8 only: " + w);
  const uint8_t octets[4] = {static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]),
                             static_cast<uint8_t>(a[2]), static_cast<uint8_t>(a[3])};
  std::memcpy(&ch.to_address, octets, sizeof ch.to_address);
  ch.to_port = static_cast<int>(port);
  return {};
}

// channel <slot> <format> <token | point> <interval ms> [<var[:type]>...] [to <a.b.c.d>:<port>]
// DAZOZA and NMEAP name their token and variables; the fixed formats a
// measurement point, which chooses their variables.
Error k_channel(const Line& l, Ctx& c) {
  // Checks run in order: slot, protocol, token or point, interval, variables, destination, then
  // variable count, frame size and a repeated slot. The first failure is the one reported.
  Channel ch;
  if (Error e = set_int(l, 1, 0, kChannelSlots - 1, ch.slot)) return e;
  if (l.words.size() < 3) return fail("missing protocol");
  const auto format = std::find_if(std::begin(kFormats), std::end(kFormats),
                                   [&](const FormatName& f) { return l.words[2] == f.name; });
  if (format == std::end(kFormats))
    return fail("protocol is DAZOZA, NMEAP, SOUND, TSS1, XT9000, ATLAS, BIN23, PFREE or P24: " +
                l.words[2]);
  ch.protocol = format->protocol;
  const bool own_vars = has_own_vars(ch.protocol);
  if (Error e = own_vars ? set_int(l, 3, 0, 255, ch.token)
                         : set_int(l, 3, 0, kMeasurementPoints - 1, ch.point))
    return e;
  if (Error e = set_int(l, 4, 0, kIntervalMaxMs, ch.interval_ms)) return e;
  // An interval of 0 means the channel is polled. Any other interval must be at least
  // kIntervalMinMs.
  if (ch.interval_ms > 0 && ch.interval_ms < kIntervalMinMs)
    return fail("an interval is 0 (polled) or 5 ms and more");
  size_t i = 5;
  int bytes = 0;
  // Variables run up to the word "to" or the end of the line. A fixed-format channel fails on its
  // first extra word.
  for (; i < l.words.size() && l.words[i] != "to"; ++i) {
    ChannelVar v;
    if (!own_vars) return fail("a fixed format takes no variables: " + l.words[i]);
    if (Error e = channel_var(l.words[i], v)) return e;
    // Only named variables count toward the frame. For example, "1:7 2:7 3" adds 8+8+4 = 20 bytes.
    bytes += value_type_bytes(v.type);
    ch.vars.push_back(v);
  }
  if (i < l.words.size()) {
    // After "to" exactly one word must follow: the destination.
    if (i + 2 != l.words.size()) return fail("\"to\" takes one <a.b.c.d>:<port>");
    if (Error e = destination(l.words[i + 1], ch)) return e;
  }
  // Fixed formats get their variables from the measurement point and never count toward the byte
  // total.
  if (!own_vars) ch.vars = fixed_format_vars(ch.protocol, ch.point);
  const size_t max_vars = ch.protocol == Protocol::kNmeap ? kNmeapVarsMax : kChannelVarsMax;
  if (ch.vars.empty() || ch.vars.size() > max_vars)
    return fail("a channel has 1 to " + std::to_string(max_vars) + " variables");
  if (bytes > kDazozaBytesMax) return fail("telegram longer than one frame");
  // The slot clash is tested last, after the whole line has been validated.
  for (const Channel& other : c.d.channels)
    if (other.slot == ch.slot) return fail("channel slot given twice");
  c.d.channels.push_back(ch);
  return {};
}

// motion roll|pitch|heave <amplitude> <period s>: degrees for roll and
// pitch, metres for heave.
Error k_motion(const Line& l, Ctx& c) {
  // Roll and pitch are stored in radians, so 10 degrees becomes about 0.1745. The 90 cap applies
  // to heave metres as well.
  constexpr double kAmplitudeMax = 90.0;
  constexpr double kPeriodMin = 0.1, kPeriodMax = 3600.0;
  constexpr double kRadiansPerDegree = 3.14159265358979 / 180.0;
  double amplitude = 0, period = 0;
  if (l.words.size() != 4 || !to_real(l.words[2], amplitude) || !to_real(l.words[3], period) ||
      std::fabs(amplitude) > kAmplitudeMax || period < kPeriodMin || period > kPeriodMax)
    return fail("motion <roll|pitch|heave> <amplitude up to 90> <period 0.1..3600 s>");
  if (l.words[1] == "roll")
    c.d.motion.roll = {amplitude * kRadiansPerDegree, period};
  else if (l.words[1] == "pitch")
    c.d.motion.pitch = {amplitude * kRadiansPerDegree, period};
  else if (l.words[1] == "heave")
    c.d.motion.heave = {amplitude, period};
  else
    return fail("motion is roll, pitch or heave: " + l.words[1]);
  return {};
}

// test_telegram [<r0> ... <r5>]
Error k_test_telegram(const Line& l, Ctx& c) {
  // Either the bare keyword or exactly kTestReferences values. A bare keyword turns the telegram
  // on and leaves the references as they were.
  constexpr double kReferenceMax = 100.0;
  if (l.words.size() != 1 && l.words.size() != 1 + kTestReferences)
    return fail("test_telegram takes no values or six references");
  c.d.test_telegram.on = true;
  if (l.words.size() == 1) return {};
  return list_of(l, c.d.test_telegram.reference, true, kReferenceMax);
}

Error k_mix_messages(const Line& l, Ctx& c) { return set_int(l, 1, 0, 1000000, c.d.mix_messages); }

// serial_line <baud> <none|odd|even> [strict] [paced]
Error k_serial_line(const Line& l, Ctx& c) {
  // The baud must lie in 1200..921600 and also appear in the serial speed table. The parity code
  // is the index 0, 1 or 2 from parity_code.
  int64_t baud = 0;
  if (Error e = int_at(l, 1, 1200, 921600, baud)) return e;
  if (!is_unit_baud(static_cast<int>(baud)))
    return fail("not a rate of the baud table: " + l.words[1]);
  if (l.words.size() < 3) return fail("missing parity");
  const int parity = parity_code(l.words[2]);
  if (parity < 0) return fail("parity is none, odd or even: " + l.words[2]);
  c.d.baud = static_cast<int>(baud);
  c.d.parity = parity;
  // The optional words only ever set their flags to true, so repeating one has no further effect.
  for (size_t i = 3; i < l.words.size(); ++i) {
    if (l.words[i] == "strict")
      c.d.strict_line = true;
    else if (l.words[i] == "paced")
      c.d.paced_line = true;
    else
      return fail("serial_line ends in strict and/or paced: " + l.words[i]);
  }
  return {};
}

Error k_binary_gate(const Line& l, Ctx& c) {
  // Only the exact words "on" and "off" are accepted, each as the sole value.
  if (l.words.size() != 2 || (l.words[1] != "on" && l.words[1] != "off"))
    return fail("binary_gate is on or off");
  c.d.binary_gate = l.words[1] == "on";
  return {};
}

Error k_echo(const Line& l, Ctx& c) {
  // Same rule as binary_gate: the sole value must be exactly "on" or "off".
  if (l.words.size() != 2 || (l.words[1] != "on" && l.words[1] != "off"))
    return fail("echo is on or off");
  c.d.echo = l.words[1] == "on";
  return {};
}

// gyro_module <index 0..2> <serial> <status> <type> <version> <time>
Error k_gyro_module(const Line& l, Ctx& c) {
  int64_t index = 0;
  if (Error e = int_at(l, 1, 0, kGyroModules - 1, index)) return e;
  GyroModule& m = c.d.gyro_modules[static_cast<size_t>(index)];
  // Serials are limited to 24 bits.
  if (Error e = set_int(l, 2, 0, 0xFFFFFF, m.serial)) return e;
  if (Error e = set_int(l, 3, 0, 255, m.status)) return e;
  if (Error e = set_int(l, 4, 0, 255, m.type)) return e;
  if (Error e = set_int(l, 5, 0, 255, m.version)) return e;
  return set_int(l, 6, 0, 0xFFFFFFFF, m.time);
}

// announce <20|35> [delay ms]
Error k_announce(const Line& l, Ctx& c) {
  int64_t format = 0;
  // The range check runs first for the message. Then only the two endpoint values, 20 and 35, are
  // allowed.
  if (Error e = int_at(l, 1, 20, 35, format)) return e;
  if (format != 20 && format != 35) return fail("announce format is 20 or 35");
  c.d.announce_format = static_cast<int>(format);
  if (l.words.size() > 2) return set_int(l, 2, 0, kDelayMax, c.d.announce_delay_ms);
  return {};
}

Error k_service(const Line& l, Ctx& c) {
  // Three keywords share this reader and pass the whole line, keyword included. A returned empty
  // string counts as success.
  const Error e = read_service_keyword(l.words, c.d.service_sim, c.d.module);
  return e && !e->empty() ? e : Error{};
}

Error k_fault(const Line& l, Ctx& c) {
  // The keyword is dropped, so apply_fault sees the switch name as words[0].
  return apply_fault(Words(l.words.begin() + 1, l.words.end()), c.d.faults);
}

struct Keyword {
  const char* name;
  Error (*read)(const Line&, Ctx&);
};

// Searched linearly with exact string comparison, so "channel" never matches "channel_counters".
// Adding a keyword needs an entry here.
constexpr Keyword kKeywords[] = {
    {"identity", k_identity},
    {"serial", k_serial},
    {"type", k_type},
    {"variant", k_variant},
    {"version_letter", k_letter},
    {"kvs_variant", k_kvs},
    {"sw_version", k_sw_version},
    {"sw_level", k_sw_level},
    {"options", k_options},
    {"build_date", k_build},
    {"status_word", k_status},
    {"unit_time", k_unit_time},
    {"run_time", k_run_time},
    {"starts", k_starts},
    {"flag_word", k_flags},
    {"board", k_board},
    {"junction_box", k_junction_box},
    {"sensor", k_sensor},
    {"volts", k_volts},
    {"temps", k_temps},
    {"error_words", k_errors},
    {"data_channel", k_channel_no},
    {"annotation", k_annotation},
    {"vessel_info", k_vessel},
    {"unit_text", k_unit_text},
    {"event", k_event},
    {"hw_errors", k_hw_errors},
    {"saved_data", k_saved},
    {"status_item", k_status_item},
    {"file", k_file},
    {"file_block", k_file_block},
    {"config_image", k_config_image},
    {"params", k_params},
    {"channel", k_channel},
    {"motion", k_motion},
    {"test_telegram", k_test_telegram},
    {"mix_messages", k_mix_messages},
    {"serial_line", k_serial_line},
    {"binary_gate", k_binary_gate},
    {"status_interval", k_status_interval},
    {"restart_silence", k_silence_ms},
    {"announce", k_announce},
    {"fault", k_fault},
    {"echo", k_echo},
    {"gyro_module", k_gyro_module},
    {"channel_counters", k_service},
    {"pps", k_service},
    {"module", k_service},
};

// words comes from the stream split. rest runs from the first non-blank after the keyword to the
// last non-blank, so `identity  "  A B "  ` gives rest `"  A B "`. A line with only a keyword has
// an empty rest.
Line split(const std::string& text) {
  Line l;
  std::istringstream in(text);
  std::string w;
  while (in >> w) l.words.push_back(w);
  const size_t start = text.find_first_not_of(kBlanks);
  const size_t after_key = text.find_first_of(kBlanks, start);
  const size_t value = after_key == std::string::npos ? std::string::npos
                                                      : text.find_first_not_of(kBlanks, after_key);
  if (value != std::string::npos)
    l.rest = text.substr(value, text.find_last_not_of(kBlanks) + 1 - value);
  return l;
}

Error read_line(const std::string& raw, Ctx& c) {
  const Line l = split(raw);
  for (const Keyword& k : kKeywords)
    if (l.words[0] == k.name) return k.read(l, c);
  return fail("unknown keyword: " + l.words[0]);
}

// A sw_version of 0 counts as missing, so "sw_version 0" fails here, not at its line.
Error check_complete(const UnitDescription& d) {
  if (d.identity.empty()) return fail("no identity");
  if (d.sw_version == 0) return fail("no sw_version");
  return {};
}

}  // namespace

// Reads lines of the form "UDPn port a.b.c.d", where n counts from 1. Lines that don't match or
// aren't loopback are skipped without an error. Text after the address is not checked. A later
// line for the same n overwrites the earlier one, and slots with no line stay value-initialised.
std::array<UdpDestination, kUdpChannelSlots> udp_destinations(const std::string& config_text) {
  std::array<UdpDestination, kUdpChannelSlots> out{};
  std::istringstream lines(config_text);
  for (std::string line; std::getline(lines, line);) {
    int n = 0;
    unsigned port = 0, a[4] = {};
    if (std::sscanf(line.c_str(), "UDP%d %5u %3u.%3u.%3u.%3u", &n, &port, &a[0], &a[1], &a[2],
                    &a[3]) != 6 ||
        n < 1 || n > kUdpChannelSlots || port == 0 || port > 65535 || a[0] != kLoopbackFirstOctet ||
        a[1] > 255 || a[2] > 255 || a[3] > 255)
      continue;
    const uint8_t octets[4] = {static_cast<uint8_t>(a[0]), static_cast<uint8_t>(a[1]),
                               static_cast<uint8_t>(a[2]), static_cast<uint8_t>(a[3])};
    UdpDestination& to = out[static_cast<size_t>(n - 1)];
    std::memcpy(&to.address, octets, sizeof to.address);
    to.port = static_cast<int>(port);
  }
  return out;
}

int value_type_bytes(int type) {
  // Type 6 maps to width 0. That is why channel_var refuses it.
  constexpr int kWidths[] = {1, 2, 4, 4, 1, 2, 0, 8};  // i8 i16 i32 f32 u8 u16 - f64
  return type >= 0 && type < 8 ? kWidths[type] : 0;
}

// Each measurement point owns a block of 50 variable numbers. For point 2, b is 100, so SOUND's
// first variable is 326. Variables 63..65, 1..3 and 34..36 are the same for every point. Protocols
// that name their own variables get an empty list.
std::vector<ChannelVar> fixed_format_vars(Protocol protocol, int point) {
  const int b = 50 * point;  // the measurement point's block of variable numbers
  switch (protocol) {
    case Protocol::kSound:
    case Protocol::kTss1:
      return {{226 + b, 3}, {204 + b, 3}, {205 + b, 3}, {63, 3}, {64, 3}};
    case Protocol::kXt9000:
      return {{226 + b, 3}, {63, 3}, {64, 3}, {65, 3}};
    case Protocol::kAtlas:
      return {{63, 3}, {64, 3}, {226 + b, 3}};
    case Protocol::kBin23:
      return {{226 + b, 3}, {218 + b, 3}, {219 + b, 3}, {220 + b, 3}, {63, 3},
              {64, 3},      {65, 3},      {1, 3},       {2, 3},       {3, 3}};
    case Protocol::kPfree:
      return {{236 + b, 7}, {237 + b, 7}};
    case Protocol::kStim:
      return {{34, 3}, {35, 3}, {36, 3}};
    default:
      return {};
  }
}

bool is_unit_baud(int baud) {
  // The speed code that serial_speed_code fills in is discarded. Only the lookup result matters.
  unsigned code = 0;
  return serial_speed_code(baud, code);
}

// The returned index is the parity code stored in the description, with -1 for an unknown name.
int parity_code(const std::string& name) {
  const std::string kNames[] = {"none", "odd", "even"};
  for (int p = 0; p < 3; ++p)
    if (name == kNames[p]) return p;
  return -1;
}

// rfind with position 0 tests only for a prefix at the start of identity.
bool is_imu(const UnitDescription& d) { return d.identity.rfind("Duv6", 0) == 0; }
bool is_remote_module(const UnitDescription& d) { return d.identity.rfind("DeRu", 0) == 0; }

std::optional<std::string> apply_fault(const std::vector<std::string>& words, Faults& f) {
  if (words.empty()) return fail("missing fault switch");
  // A Line is built so that set_int can read the switch's value as word 1.
  Line l;
  l.words = words;
  const std::string& name = words[0];
  // "silence" alone silences everything. With a value it takes a command code, optionally "/sub".
  // A sub of -1 means no argument was given.
  if (name == "silence") {
    if (words.size() == 1) {
      f.silent = true;
      return {};
    }
    const size_t slash = words[1].find('/');
    int64_t code = 0, sub = -1;
    if (!to_int(words[1].substr(0, slash), code) || code < 0 || code > 255 ||
        (slash != std::string::npos &&
         (!to_int(words[1].substr(slash + 1), sub) || sub < 0 || sub > 255)))
      return fail("silence takes a command code, optionally /argument: " + words[1]);
    f.silent_command = static_cast<int>(code);
    f.silent_sub = static_cast<int>(sub);
    return {};
  }
  if (name == "drop_every") return set_int(l, 1, 1, 1000000, f.drop_every);
  if (name == "delay") return set_int(l, 1, 0, kDelayMax, f.delay_ms);
  if (name == "garbage") return set_int(l, 1, 0, kGarbageMax, f.garbage);
  if (name == "bad_checksum_every") return set_int(l, 1, 1, 1000000, f.bad_checksum_every);
  if (name == "file_silence_after") return set_int(l, 1, 0, 1000000, f.file_silence_after);
  if (name == "wrong_block") return set_int(l, 1, 0, kEventBlocks - 1, f.wrong_block);
  if (name == "lose_ack") return set_int(l, 1, 1, 1000000, f.file.lose_ack_of_block);
  if (name == "drop_block") return set_int(l, 1, 1, 1000000, f.file.drop_block);
  if (name == "refuse_write") return set_int(l, 1, 0, 255, f.file.refuse_sub);
  if (name == "slow_close") return set_int(l, 1, 0, kDelayMax, f.file.close_delay_ms);
  if (name == "frozen_slot") return set_int(l, 1, 0, kChannelVarsMax - 1, f.frozen_slot);
  if (name == "status_before_ack") {
    if (words.size() != 1) return fail("status_before_ack takes no value");
    f.file.status_before_ack = true;
    return {};
  }
  // The value must be exactly one of the four names, with no further words.
  if (name == "image") {
    constexpr std::pair<const char*, ImageFault> kImageFaults[] = {{"crc", ImageFault::kCrc},
                                                                   {"marker", ImageFault::kMarker},
                                                                   {"serial", ImageFault::kSerial},
                                                                   {"short", ImageFault::kShort}};
    for (const auto& [word, fault] : kImageFaults) {
      if (words.size() == 2 && words[1] == word) {
        f.image = fault;
        return {};
      }
    }
    return fail("image fault is crc, marker, serial or short");
  }
  if (name == "refuse") {
    // "all" maps to kRefuseAll; any other value must be a command code 0..255.
    if (words.size() > 1 && words[1] == "all") {
      f.refuse_command = kRefuseAll;
      return {};
    }
    return set_int(l, 1, 0, 255, f.refuse_command);
  }
  // Unknown names go to the service faults next. An empty string from there means the switch was
  // accepted.
  if (auto e = apply_service_fault(words, f.service)) return e->empty() ? Error{} : fail(*e);
  return fail("unknown fault switch: " + name);
}

std::optional<std::string> parse_description(const std::string& text, const std::string& base_dir,
                                             UnitDescription& out) {
  // Fills a local description and moves it into out only after every line and the completeness
  // check pass. On failure, out is left as it was.
  UnitDescription d;
  Ctx c{d, base_dir};
  std::istringstream in(text);
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    // Every line is counted, comments and blank lines included, so the numbers match an editor's.
    ++number;
    // Stripping the carriage return lets files with CRLF line ends read the same as LF files.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t first = raw.find_first_not_of(kBlanks);
    if (first == std::string::npos || raw[first] == '#') continue;
    if (Error e = read_line(raw, c)) return "line " + std::to_string(number) + ": " + *e;
  }
  // Completeness errors carry the number of the last line read.
  if (Error e = check_complete(d)) return "line " + std::to_string(number) + ": " + *e;
  out = std::move(d);
  return {};
}

std::optional<std::string> load_description(const std::string& path, UnitDescription& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "cannot read " + path;
  // Reads one byte beyond the limit. Getting that extra byte is how an oversized file is told
  // apart from one of exactly kFileSizeMax bytes.
  std::string text(kFileSizeMax + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (static_cast<size_t>(in.gcount()) > kFileSizeMax) return path + ": too long";
  text.resize(static_cast<size_t>(in.gcount()));
  // A bare file name has an empty parent, so "." becomes the base directory.
  const std::string dir = std::filesystem::path(path).parent_path().string();
  if (auto e = parse_description(text, dir.empty() ? "." : dir, out)) return path + ": " + *e;
  return {};
}

}  // namespace vorn::sim
