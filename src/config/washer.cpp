// The .cfu washer (see washer.h).
#include "config/washer.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

#include "config/text_io.h"
#include "console/prompts.h"

namespace vorn {

namespace {

constexpr size_t kKeywordLineCap = 199;  // a keyword line is cut to this after its comment goes
constexpr int kKeywordColumn = 15;       // "%-15s": the keyword padded to this width
constexpr const char* kMagic = "T051008";
constexpr const char* kMagicLine = "T051008        # FILE MAGIC NUMBER\n";

// Header rules: a line holding both words (the second may be empty) becomes
// the text; an empty text removes the line.
struct FixedText {
  const char* first;
  const char* second;
  const char* text;
};
constexpr FixedText kHeaders[] = {
    {"#CH", "baud", "#CH            baud   par  Z  exp protocol interval token  var....\n"},
    {"#CH", "port", "#CH            port  IP adress       exp protocol interval token  var....\n"},
    {"gain", "src", "#CH            op src exp   gain     offset\n"},
    {"Net", "mask", "#              IP adress       Net mask\n"},
    {"#Filter", "type", "#Filter        type periode damping\n"},
    {kMagic, "", kMagicLine},
    {"file", "written", ""},
    {"version", "was", ""},
};
constexpr FixedText kFurtherTexts[] = {
    {"|-------", "",
     "    #         "
     "|--------------------------------------------------------------------------------|\n"},
    {"#           IP adress", "", "#              IP adress        port\n"},
    {"Configuration", "",
     "               # Configuration file for 5th generation MRU instruments\n"},
};

// Columns of a channel line (COM and UDP) and of an analogue line.
struct ChannelColumns {
  int baud_or_port, par_or_ip, z, exp, protocol, interval, token, tail;
};
constexpr int kNoColumn = -1;
constexpr ChannelColumns kComColumns{15, 22, 26, 30, 34, 44, 54, 59};
constexpr ChannelColumns kUdpColumns{15, 21, kNoColumn, 37, 41, 51, 61, 66};
constexpr int kIntervalWidth = 6;
constexpr int kTokenWidth = 2;
constexpr int kAnaOp = 15, kAnaSrc = 18, kAnaExp = 22, kAnaGain = 26, kAnaOffset = 35;

bool has(std::string_view line, const char* text) {
  return line.find(text) != std::string_view::npos;
}

void apply_fixed(std::string& line, const FixedText* table, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (has(line, table[i].first) && has(line, table[i].second)) line = table[i].text;
}

// A line of blanks that fields are written into at their columns; a longer
// field runs on and the next one overwrites it.
class Columns {
 public:
  void put(int column, std::string_view field) {
    if (column < 0) return;
    const size_t end = static_cast<size_t>(column) + field.size();
    if (line_.size() < end) line_.resize(end, ' ');
    line_.replace(static_cast<size_t>(column), field.size(), field);
  }
  void put_right(int column, int width, const std::string& field) {
    const size_t pad = field.size() < static_cast<size_t>(width) ? width - field.size() : 0;
    put(column, std::string(pad, ' ') + field);
  }
  std::string text() const { return line_; }

 private:
  std::string line_;
};

// Blanks the first occurrence of a marker word in the line; answers the
// marker when it was there.
std::string take_marker(std::string& line, const char* marker) {
  const size_t at = line.find(marker);
  if (at == std::string::npos) return "";
  line.replace(at, std::string_view(marker).size(), std::string_view(marker).size(), ' ');
  return marker;
}

// "%-15s": the keyword padded to its column; a longer keyword keeps one
// blank after it, so it never runs into what follows.
std::string padded(const std::string& keyword) {
  std::string out = keyword;
  out.resize(std::max<size_t>(out.size() + 1, kKeywordColumn), ' ');
  return out;
}

// Step a: the keyword padded, the rest after it; comment and line end gone.
std::string keyword_line(const std::string& line, std::string& keyword) {
  std::string cut = line.substr(0, line.find_first_of("#\r\n"));
  if (cut.size() > kKeywordLineCap) cut.resize(kKeywordLineCap);
  TextScan scan(cut);
  scan.word(keyword);
  scan.skip_blanks();
  const std::string rest(scan.rest());
  if (rest.empty()) return keyword + "\n";
  return padded(keyword) + rest + "\n";
}

// Steps c and d: a COM or UDP line in its columns; unchanged with fewer than
// four words.
std::string channel_line(const std::string& line, const ChannelColumns& col) {
  std::string work = line;
  const std::string z = col.z == kNoColumn ? "" : take_marker(work, "RZ0");
  const std::string exp = take_marker(work, "EXP");
  TextScan scan(work);
  std::string words[6];
  int count = 0;
  while (count < 6 && scan.word(words[count])) ++count;
  if (count < 4) return line;
  scan.skip_blanks();
  const std::string tail = scan.rest().empty() ? "\n" : std::string(scan.rest());
  Columns out;
  out.put(0, words[0]);
  out.put(col.baud_or_port, words[1]);
  out.put(col.par_or_ip, words[2]);
  out.put(col.z, z);
  out.put(col.exp, exp);
  out.put(col.protocol, words[3]);
  out.put_right(col.interval, kIntervalWidth, words[4]);
  out.put_right(col.token, kTokenWidth, words[5]);
  out.put(col.tail, tail);
  return out.text();
}

// Step e: "%-15s%d %9.2lf %5.2lf\n" when the line reads as keyword, integer,
// real, real.
std::string filter_line(const std::string& line) {
  TextScan scan(line);
  std::string keyword;
  long type = 0;
  double period = 0, damping = 0;
  if (!scan.word(keyword) || !scan.integer(type) || !scan.real(period) || !scan.real(damping))
    return line;
  char text[96];
  std::snprintf(text, sizeof text, "%d %9.2lf %5.2lf\n", static_cast<int>(type), period, damping);
  return padded(keyword) + text;
}

// Step f: an analogue line in its columns when it reads as keyword, op,
// source, gain and offset.
std::string analog_line(const std::string& line) {
  std::string work = line;
  const std::string exp = take_marker(work, "EXP");
  TextScan scan(work);
  std::string keyword, op, source;
  double gain = 0, offset = 0;
  if (!scan.word(keyword) || !scan.word(op) || !scan.word(source) || !scan.real(gain) ||
      !scan.real(offset))
    return line;
  char text[64];
  Columns out;
  out.put(0, keyword);
  out.put(kAnaOp, op);
  out.put(kAnaSrc, source);
  out.put(kAnaExp, exp);
  std::snprintf(text, sizeof text, "%7.3lf", gain);
  out.put(kAnaGain, text);
  std::snprintf(text, sizeof text, "%7.3lf\n", offset);
  out.put(kAnaOffset, text);
  return out.text();
}

bool is_keyword_line(const std::string& line) {
  return !line.empty() && line[0] >= 'A' && line[0] <= 'Z';
}

}  // namespace

std::string wash_cfu_line(const std::string& line) {
  if (!is_keyword_line(line)) {
    std::string out = line;
    apply_fixed(out, kHeaders, std::size(kHeaders));
    apply_fixed(out, kFurtherTexts, std::size(kFurtherTexts));
    return out;
  }
  std::string keyword;
  std::string out = keyword_line(line, keyword);
  if (keyword == kMagic) return kMagicLine;
  if (has(keyword, "COM")) out = channel_line(out, kComColumns);
  if (has(keyword, "UDP")) out = channel_line(out, kUdpColumns);
  if (has(keyword, "_FILTER")) out = filter_line(out);
  if (has(keyword, "ANA")) out = analog_line(out);
  return out;
}

void wash_cfu_stream(std::istream& in, std::ostream& out) {
  std::string line;
  while (read_text_line(in, line, kWashReadLimit)) out << crlf_text(wash_cfu_line(line));
}

namespace {

bool same_file(const std::string& a, const std::string& b) {
  std::error_code error_a, error_b;
  if (std::filesystem::equivalent(a, b, error_a)) return true;
  const auto path_a = std::filesystem::weakly_canonical(a, error_a);
  const auto path_b = std::filesystem::weakly_canonical(b, error_b);
  return !error_a && !error_b && path_a == path_b;
}

}  // namespace

int wash_cfu(Console& con) {
  console_clear(con);
  console_print(con, "\nwashing cfu file\n");
  std::string input, output;
  prompt_string(con, "\ninput  cfu file : ", "tmp.cfu", input, kWashNameMax);
  if (con.prompt.escape_flag) return kWashEscaped;
  prompt_string(con, "\noutput cfu file : ", "tmp.cff", output, kWashNameMax);
  if (con.prompt.escape_flag) return kWashEscaped;
  std::ifstream in(input, std::ios::binary);
  if (!in) return kWashCannotOpen;
  if (same_file(input, output)) return kWashSameFile;
  ReplaceFile out(output);
  if (!out.is_open()) return kWashCannotOpen;
  wash_cfu_stream(in, out.out());
  return out.commit() ? kWashDone : kWashCannotOpen;
}

}  // namespace vorn
