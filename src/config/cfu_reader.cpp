// The .cfu keyword reader (see cfu_reader.h).
#include "config/cfu_reader.h"

#include <cmath>
#include <fstream>
#include <string_view>

#include "config/text_io.h"

namespace vorn {

namespace {

// The old variable numbering: numbers below 140 through this table, 140..349
// moved up by 50, the rest gone.
constexpr int kV1MapSize = 140;
// Indexed by an old number below 140. A zero entry sends that number to 0, the same as old numbers
// 350 and up.
constexpr int16_t kV1Map[kV1MapSize] = {
    0,   0,   0,   168, 169, 176, 177, 0,   0,   0,    // 0..9
    150, 151, 152, 153, 154, 155, 31,  32,  0,   156,  // 10..19
    157, 158, 0,   0,   0,   0,   0,   0,   0,   0,    // 20..29
    129, 0,   0,   0,   0,   0,   0,   0,   0,   0,    // 30..39
    160, 161, 180, 181, 163, 162, 182, 183, 184, 185,  // 40..49
    0,   0,   0,   0,   164, 165, 166, 172, 0,   0,    // 50..59
    170, 11,  12,  13,  24,  25,  26,  0,   0,   0,    // 60..69
    57,  58,  59,  34,  35,  36,  37,  38,  39,  0,    // 70..79
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 80..89
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,    // 90..99
    49,  50,  51,  52,  40,  41,  42,  43,  44,  45,   // 100..109
    46,  47,  48,  63,  64,  65,  120, 121, 122, 123,  // 110..119
    124, 125, 126, 127, 128, 1,   2,   3,   83,  84,   // 120..129
    85,  60,  61,  62,  80,  81,  82,  0,   0,   0,    // 130..139
};
// Old numbers 140..349 move up by kV1Shift: old 200 becomes 250, old 349 becomes 399, and old 350
// becomes 0.
constexpr int kV1ShiftedBelow = 350;
constexpr int kV1Shift = 50;

// Worked: an interval of 3 is stored as 0, 5 stays 5, and 40000 is held at kIntervalMax, 32767.
constexpr int kMinInterval = 5;  // shorter intervals mean "only when polled" (0)
constexpr long kIntervalMax = INT16_MAX;
constexpr size_t kSourceWordCap = 20;
constexpr int kMeasurementPoints = 4;  // 0 unit, 1 CG, 2 MP1, 3 MP2
constexpr int kDefaultMeasurementPoint = 2;
// A point-bound variable is shifted by this times the point: at point 2, P(226) becomes 326.
constexpr int kPointStep = 50;  // the variable block of one measurement point
// Gain and offset beyond ±1000 become 0. Modes outside 0..3 and sources outside 0..500 become 0
// too.
constexpr double kAnalogLimit = 1000.0;
constexpr int kAnalogModes = 4;
constexpr long kAnalogSourceMax = 500;
// An ANNOTATION containing this text marks the record kConfigUnitBuild instead of kConfigRead.
constexpr const char* kBuildAnnotation = "MRU Default Lab";

// A framing text and its code. The text is matched as a substring anywhere in the line, trailing
// "#" comment included.
struct Framing {
  const char* text;
  int16_t code;
};
// Searched in this order; the last one found decides.
constexpr Framing kFramings[] = {{"8n1", cfg::kFraming8n1},
                                 {"N81", cfg::kFraming8n1},
                                 {"8e1", cfg::kFraming8e1},
                                 {"8o1", cfg::kFraming8o1},
                                 {"FRM", cfg::kFramingFrm}};

// NMEAN lines: the sentence mask bits and the channel's fixed variables.
constexpr const char* kNmeaSentences[] = {"GGA", "HDT", "RMC", "VTG"};
constexpr int kNmeanProtocol = 11;
// Every NMEAN channel gets these four, whatever sentences it names.
constexpr int16_t kNmeanVariables[] = {65, 188, 189, 160};

// The fixed variable sets of the other protocols: each entry a number, plus
// 50 times the measurement point when `at_point`.
struct FixedVar {
  int16_t number;
  // True means the number is shifted by kPointStep times the measurement point.
  bool at_point;
  int16_t type;
};
// P is a variable at the measurement point with the default type; F is an unshifted variable,
// optionally typed.
constexpr FixedVar P(int16_t n) { return {n, true, cfg::kTypeDefault}; }
constexpr FixedVar F(int16_t n, int16_t type = cfg::kTypeDefault) { return {n, false, type}; }

// One protocol's fixed variables; vars is sized for the largest set, BIN26's twelve.
struct FixedSet {
  int protocol;
  int count;
  FixedVar vars[12];
  bool fills = true;  // false: the count is set, the entries are left as they are
};
// P23 lines are filled like the others, then turned into DAZOZA channels with token 23.
constexpr int kP23Protocol = 23;
constexpr int16_t kP23Token = 23;
const FixedSet kFixedSets[] = {
    {2, 5, {P(226), P(204), P(205), F(63), F(64)}},                                    // SOUND
    {3, 5, {P(226), P(204), P(205), F(63), F(64)}},                                    // TSS1
    {4, 4, {P(226), F(63), F(64), F(65)}},                                             // XT9000
    {5, 3, {F(63), F(64), P(226)}},                                                    // ATLAS
    {6, 10, {P(226), P(218), P(219), P(220), F(63), F(64), F(65), F(1), F(2), F(3)}},  // BIN23
    {7, 9, {}, false},                                                                 // BIN25
    {8,
     12,
     {P(226), P(218), P(219), P(220), F(63), F(64), F(65), F(1), F(2), F(3), P(236),
      P(237)}},                                                              // BIN26
    {9, 2, {{236, true, cfg::kTypeDouble}, {237, true, cfg::kTypeDouble}}},  // PFREE
    {10, 3, {F(63), F(64), F(68)}},                                          // RDID
    {kP23Protocol,
     10,
     {F(24), F(25), F(26), F(21), F(22), F(23), F(70, cfg::kTypeLong), F(168, cfg::kTypeLong),
      F(169, cfg::kTypeLong), F(173, cfg::kTypeLong)}},  // P23
    {24, 3, {F(34), F(35), F(36)}},                      // P24
};

// Saturates instead of wrapping: 40000 gives 32767 and -40000 gives -32768.
int16_t clamp16(long v) {
  if (v > INT16_MAX) return INT16_MAX;
  if (v < INT16_MIN) return INT16_MIN;
  return static_cast<int16_t>(v);
}

int32_t clamp32(long v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

// "a.b.c.d" with four octets of at most 255 (anything may follow d).
bool dotted_address(const std::string& word, uint32_t& address) {
  uint32_t value = 0;
  size_t pos = 0;
  for (int octet = 0; octet < 4; ++octet) {
    if (octet > 0) {
      if (pos >= word.size() || word[pos] != '.') return false;
      ++pos;
    }
    const size_t start = pos;
    uint32_t part = 0;
    // Digits stop once part passes 255, so "2560" stops at 256 and fails instead of growing
    // without bound.
    while (pos < word.size() && word[pos] >= '0' && word[pos] <= '9' && part <= 255) {
      part = part * 10 + static_cast<uint32_t>(word[pos] - '0');
      ++pos;
    }
    if (pos == start || part > 255) return false;
    value = value << 8 | part;
  }
  address = value;
  return true;
}

int16_t framing_of(const std::string& line) {
  // The search starts from 8n1, and each table entry found replaces the choice, so a line holding
  // both "8n1" and "8e1" gets 8e1.
  int16_t framing = cfg::kFraming8n1;
  for (const Framing& f : kFramings)
    if (line.find(f.text) != std::string::npos) framing = f.code;
  return framing;
}

// The first protocol keyword, in table order, anywhere in the line.
int protocol_of(const std::string& line, size_t& at) {
  // Table order wins over position: a lower index found late in the line beats a higher one found
  // earlier. at gets the match position, or npos when nothing matched.
  for (int i = 0; i < cfg::kProtocolCount; ++i) {
    at = line.find(cfg::kProtocolNames[i]);
    if (at != std::string::npos) return i;
  }
  return cfg::kProtocolOff;
}

// The letter right after a variable number picks its type: "65D" is a double, and plain "65" gets
// the default type.
int16_t value_type_of(char letter) {
  switch (letter) {
    case 'W':
      return cfg::kTypeWord;
    case 'L':
      return cfg::kTypeLong;
    case 'D':
      return cfg::kTypeDouble;
    default:
      return cfg::kTypeDefault;
  }
}

// DAZOZA and NMEAP: token, then the variable list as written.
void parse_variable_list(ChannelConfig& ch, TextScan& scan, const std::string& line,
                         int numbering) {
  long token = 0;
  // Without a token the channel keeps the zero count the caller set.
  if (!scan.integer(token)) return;
  ch.token = clamp16(token);
  scan.skip_blanks();
  // The list is taken from the line at the scanner's position and cut at "#". var_text keeps it as
  // written, up to its capacity.
  std::string_view rest = std::string_view(line).substr(scan.pos());
  rest = rest.substr(0, rest.find('#'));
  ch.var_text = cut_to(std::string(rest), cfg::kVarTextCap);
  TextScan words(rest);
  std::string word;
  int count = 0;
  // At most kChannelVars entries. A word that does not start with a number is skipped and takes no
  // slot.
  while (count < cfg::kChannelVars && words.word(word)) {
    long n = 0;
    size_t used = 0;
    if (!leading_integer(word, n, used)) continue;
    const char after = used < word.size() ? word[used] : '\0';
    // Under the old numbering an unmapped number lands as variable 0 but still counts.
    ch.vars[count++] = {static_cast<int16_t>(map_v1_variable(n, numbering)), value_type_of(after)};
  }
  ch.var_count = static_cast<int16_t>(count);
}

void parse_nmean(ChannelConfig& ch, std::string_view after_interval) {
  // Bit 0 is GGA, 1 HDT, 2 RMC and 3 VTG, each found anywhere after the interval: "GGA VTG" gives
  // mask 9, stored as the token.
  int mask = 0;
  for (int bit = 0; bit < 4; ++bit)
    if (after_interval.find(kNmeaSentences[bit]) != std::string_view::npos) mask |= 1 << bit;
  ch.token = static_cast<int16_t>(mask);
  ch.var_count = 4;
  for (int j = 0; j < 4; ++j) ch.vars[j] = {kNmeanVariables[j], cfg::kTypeDefault};
  ch.protocol = cfg::kProtocolOff;  // the tool does not decode this channel
}

void parse_fixed_set(ChannelConfig& ch, TextScan& scan) {
  // A missing point, or one outside 0..3, falls back to point 2.
  long point = kDefaultMeasurementPoint;
  if (!scan.integer(point) || point < 0 || point >= kMeasurementPoints)
    point = kDefaultMeasurementPoint;
  const int16_t b = static_cast<int16_t>(kPointStep * point);
  // Only the first set for the channel's protocol applies. A protocol with no set keeps the zero
  // count the caller set.
  for (const FixedSet& set : kFixedSets) {
    if (set.protocol != ch.protocol) continue;
    ch.var_count = static_cast<int16_t>(set.count);
    // A set that does not fill changes only the count, and the entries keep whatever the channel
    // already held.
    for (int j = 0; set.fills && j < set.count; ++j) {
      const FixedVar& v = set.vars[j];
      ch.vars[j] = {static_cast<int16_t>(v.number + (v.at_point ? b : 0)), v.type};
    }
    if (set.protocol == kP23Protocol) {
      ch.protocol = cfg::kProtocolDazoza;
      ch.token = kP23Token;
    }
    return;
  }
}

}  // namespace

int map_v1_variable(long n, int numbering) {
  // The range test applies under both numberings; the current numbering then passes the number
  // through unchanged.
  if (n < 0 || n >= cfg::kVariableCount) return 0;
  if (numbering != cfg::kNumberingOld) return static_cast<int>(n);
  if (n < kV1MapSize) return kV1Map[n];
  if (n < kV1ShiftedBelow) return static_cast<int>(n + kV1Shift);
  return 0;
}

void config_parse_channel(ChannelConfig& ch, const std::string& line, int numbering) {
  TextScan scan(line);
  std::string keyword, word;
  long number = 0;
  // Without a keyword, a number and a third word, the channel is left untouched.
  if (!scan.word(keyword, kCfuKeywordCap) || !scan.integer(number) ||
      !scan.word(word, cfg::kChannelAddressCap))
    return;
  // One number gives both fields: 9600 gives rate 96 and port 9600. The port keeps only the low 16
  // bits, so 70000 gives port 4464.
  ch.rate = clamp16(number / 100);
  ch.port = static_cast<uint16_t>(number);
  ch.framing = framing_of(line);
  // A third word that is not a dotted address gives the default address.
  if (dotted_address(word, ch.address)) {
    ch.address_text = word;
  } else {
    ch.address_text = cfg::kDefaultChannelAddress;
    ch.address = cfg::kDefaultChannelAddressValue;
  }
  size_t at = 0;
  // Rate, port, framing and address are already set, so a channel switched off here keeps them.
  ch.protocol = static_cast<int16_t>(protocol_of(line, at));
  if (ch.protocol == cfg::kProtocolOff) return;  // "OFF" switches a channel off this way
  TextScan rest(line, at);
  long interval = 0;
  // The protocol word must be followed by an interval; otherwise the channel is switched off with
  // interval 0.
  if (!rest.skip_word() || !rest.integer(interval)) {
    ch.interval = 0;
    ch.protocol = cfg::kProtocolOff;
    return;
  }
  ch.interval = interval < kMinInterval ? 0 : clamp16(std::min(interval, kIntervalMax));
  // Token and count are reset before the protocol's own parser runs, so a line that parser rejects
  // leaves no variables counted.
  ch.token = 0;
  ch.var_count = 0;
  ch.var_text.clear();
  if (ch.protocol == cfg::kProtocolDazoza || ch.protocol == cfg::kProtocolNmeap) {
    parse_variable_list(ch, rest, line, numbering);
  } else if (ch.protocol == kNmeanProtocol) {
    parse_nmean(ch, rest.rest());
  } else {
    parse_fixed_set(ch, rest);
  }
}

void config_parse_analog(AnalogOutConfig& out, const std::string& line, int numbering) {
  TextScan scan(line);
  std::string keyword;
  long mode = 0, source = 0;
  double gain = 0, offset = 0;
  // All five fields are needed; a short line leaves the output untouched.
  if (!scan.word(keyword, kCfuKeywordCap) || !scan.integer(mode) || !scan.integer(source) ||
      !scan.real(gain) || !scan.real(offset))
    return;
  // Mapping comes before the range test, so an old source the map sends to 0 ends as source 0.
  if (numbering == cfg::kNumberingOld) source = map_v1_variable(source, numbering);
  // Out-of-range values become 0 rather than being clamped: mode 7, source 600 and gain 1500 each
  // give 0.
  out.mode = static_cast<int16_t>(mode >= 0 && mode < kAnalogModes ? mode : 0);
  out.source = static_cast<int16_t>(source >= 0 && source <= kAnalogSourceMax ? source : 0);
  out.gain = std::fabs(gain) <= kAnalogLimit ? gain : 0;  // NaN fails the test too
  out.offset = std::fabs(offset) <= kAnalogLimit ? offset : 0;
}

std::vector<std::string> config_read_lines(std::istream& in) {
  std::vector<std::string> lines;
  std::string line;
  // Reading stops at kCfuMaxLines or when read_text_line gives no more. Everything from the first
  // line feed on is dropped.
  while (static_cast<int>(lines.size()) < kCfuMaxLines && read_text_line(in, line, kCfuLineChars)) {
    const size_t end = line.find('\n');
    if (end != std::string::npos) line.erase(end);
    lines.push_back(line);
  }
  return lines;
}

const std::string* config_find_keyword(const std::vector<std::string>& lines, const char* keyword) {
  std::string first;
  for (const std::string& line : lines) {
    // The first word must match exactly, so the first matching line wins and later duplicates are
    // never seen. The returned pointer points into lines and is valid only while lines is.
    if (TextScan(line).word(first, kCfuKeywordCap) && first == keyword) return &line;
  }
  return nullptr;
}

namespace {

// One read in progress: the record, the program-wide state and the numbering.
struct Read {
  UnitConfig& c;
  ConfigState& state;
  // Copied once, after VERSION is handled, so one numbering holds for every line of the read.
  int numbering;
};

// A keyword's line after the keyword itself.
TextScan after_keyword(const std::string& line) {
  // Returned by value and positioned after the first word, so each handler scans its own copy.
  TextScan scan(line);
  scan.skip_word();
  return scan;
}

// ANNOTATION and VINFO: the rest after the keyword and its blanks, up to the
// capacity, stopping before CR, LF or "^".
std::string text_field(const std::string& line, size_t cap) {
  // Worked: "ANNOTATION   lab one^x" gives "lab one". The cut to cap comes after the stop at the
  // first stop character.
  TextScan scan = after_keyword(line);
  scan.skip_blanks();
  std::string_view rest = scan.rest();
  rest = rest.substr(0, rest.find_first_of("\r\n^"));
  return std::string(rest.substr(0, cap));
}

// All or nothing: values go into a local array first, so a line with fewer numbers leaves the
// field unchanged. count may be at most 3, the array's size.
bool reals(TextScan scan, double* out, int count) {
  double v[3];
  for (int i = 0; i < count; ++i)
    if (!scan.real(v[i])) return false;
  for (int i = 0; i < count; ++i) out[i] = v[i];
  return true;
}

void one_real(const std::string& line, double& field) { reals(after_keyword(line), &field, 1); }
void three_reals(const std::string& line, std::array<double, 3>& field) {
  reals(after_keyword(line), field.data(), 3);
}

template <typename T>
void one_integer(const std::string& line, T& field, T (*narrow)(long)) {
  long v = 0;
  // narrow saturates into the field's width, so clamp16 turns 70000 into 32767.
  if (after_keyword(line).integer(v)) field = narrow(v);
}

void motion_filter(const std::string& line, MotionFilter& f) {
  TextScan scan = after_keyword(line);
  long type = 0;
  double period = 0, damping = 0;
  // All three numbers are needed, or the filter stays as it was.
  if (!scan.integer(type) || !scan.real(period) || !scan.real(damping)) return;
  f = {clamp32(type), period, damping};
}

void source_word(const std::string& line, int16_t& field) {
  std::string word;
  if (!after_keyword(line).word(word, kSourceWordCap)) return;
  // The first source name contained in the word wins, in table order; no match leaves the field as
  // it was.
  for (int i = 0; i < cfg::kSourceCount; ++i) {
    if (word.find(cfg::kSourceNames[i]) != std::string::npos) {
      field = static_cast<int16_t>(i);
      return;
    }
  }
}

void unit_ip(Read& r, const std::string& line) {
  TextScan scan = after_keyword(line);
  std::string address, mask;
  // Both words or neither: a line with only an address clears both the address and the mask.
  const bool both =
      scan.word(address, cfg::kAddressWordCap) && scan.word(mask, cfg::kAddressWordCap);
  r.c.unit_address = both ? address : "";
  r.c.net_mask = both ? mask : "";
}

void annotation(Read& r, const std::string& line) {
  r.c.annotation = text_field(line, cfg::kAnnotationCap);
  // The origin is decided on the annotation as cut to its capacity.
  r.c.origin =
      r.c.annotation.find(kBuildAnnotation) != std::string::npos ? kConfigUnitBuild : kConfigRead;
}

void verbose(Read& r, const std::string& line) {
  TextScan scan = after_keyword(line);
  long first = 0, mask = 0;
  // The first integer is read only to reach the mask. The mask goes to the program-wide state, not
  // to the record.
  if (scan.integer(first) && scan.integer(mask)) r.state.verbose_mask = clamp32(mask);
}

void angle_filters(Read& r, const std::string& line) {
  double period = 0;
  if (!after_keyword(line).real(period)) return;
  // One period is given to every angle filter.
  for (FilterCut& f : r.c.angle_filters) f.period = period;
}

using Handler = void (*)(Read&, const std::string&);
struct Keyword {
  const char* name;
  Handler run;
};

// The slot is fixed at compile time. The UDP lines use slots 9 to 14, so slot 8 gets no line from
// the keyword table.
template <int Slot>
void channel_line(Read& r, const std::string& line) {
  config_parse_channel(r.c.channels[Slot], line, r.numbering);
}
template <int Output>
void analog_line(Read& r, const std::string& line) {
  config_parse_analog(r.c.analog[Output], line, r.numbering);
}
// Used for keywords that are recognized but change nothing.
void ignored(Read&, const std::string&) {}

// In the order the reader applies them.
const Keyword kKeywords[] = {
    {"ANNOTATION", annotation},
    {"VINFO",
     [](Read& r, const std::string& l) { r.c.vessel_info = text_field(l, cfg::kVesselInfoCap); }},
    {"VDIM", [](Read& r, const std::string& l) { three_reals(l, r.c.vessel_dim); }},
    {"VREF", [](Read& r, const std::string& l) { one_real(l, r.c.vessel_ref); }},
    {"VTYPE", ignored},
    {"MRU_LOC", [](Read& r, const std::string& l) { three_reals(l, r.c.unit_location); }},
    {"COM1", channel_line<0>},
    {"COM2", channel_line<1>},
    {"COM3", channel_line<2>},
    {"COM4", channel_line<3>},
    {"COM5", channel_line<4>},
    {"COM6", channel_line<5>},
    {"COM7", channel_line<6>},
    {"COM8", channel_line<7>},
    {"UDP1", channel_line<9>},
    {"UDP2", channel_line<10>},
    {"UDP3", channel_line<11>},
    {"UDP4", channel_line<12>},
    {"UDP5", channel_line<13>},
    {"UDP6", channel_line<14>},
    {"MRU_IP", unit_ip},
    {"PPS_SRC", [](Read& r, const std::string& l) { source_word(l, r.c.pps_source); }},
    {"SPEED_SRC", [](Read& r, const std::string& l) { source_word(l, r.c.speed_source); }},
    {"LATITUDE", [](Read& r, const std::string& l) { one_real(l, r.c.latitude); }},
    {"R_CG", [](Read& r, const std::string& l) { three_reals(l, r.c.lever_cg); }},
    {"R_MP1", [](Read& r, const std::string& l) { three_reals(l, r.c.lever_mp1); }},
    {"R_MP2", [](Read& r, const std::string& l) { three_reals(l, r.c.lever_mp2); }},
    {"MOUNT_ANG", [](Read& r, const std::string& l) { three_reals(l, r.c.mount_angles); }},
    {"SURGE_FILTER", [](Read& r, const std::string& l) { motion_filter(l, r.c.surge_filter); }},
    {"SWAY_FILTER", [](Read& r, const std::string& l) { motion_filter(l, r.c.sway_filter); }},
    {"HEAVE_FILTER", [](Read& r, const std::string& l) { motion_filter(l, r.c.heave_filter); }},
    {"WFILT_CUT", [](Read& r, const std::string& l) { one_real(l, r.c.wave_filter.period); }},
    {"EXT_HEAD_AGE",
     [](Read& r, const std::string& l) { one_integer(l, r.c.ext_head_age, clamp32); }},
    {"AFILT_CUT", angle_filters},
    {"EXT_TF", [](Read& r, const std::string& l) { one_real(l, r.c.ext_tf); }},
    {"MAX_VEL", [](Read& r, const std::string& l) { one_real(l, r.c.max_velocity); }},
    {"MAX_POS", [](Read& r, const std::string& l) { one_real(l, r.c.max_position); }},
    {"HPFILT_ON", [](Read& r, const std::string& l) { one_integer(l, r.c.hp_filter_on, clamp16); }},
    {"COG_ON", [](Read& r, const std::string& l) { one_integer(l, r.c.cog_on, clamp16); }},
    {"STATUS_BIT", [](Read& r, const std::string& l) { one_integer(l, r.c.status_bit, clamp32); }},
    {"ANA1", analog_line<0>},
    {"ANA2", analog_line<1>},
    {"ANA3", analog_line<2>},
    {"ANA4", analog_line<3>},
    {"WEBSERV", ignored},
    {"VERBOSE", verbose},
};

// Starting point of every read: the defaults, no channel variables, the time.
void begin_read(UnitConfig& c, int64_t now_seconds) {
  config_defaults(c);
  // Defaults first, then every channel's variables are cleared, so a channel whose line gives none
  // has none.
  for (ChannelConfig& ch : c.channels) {
    ch.var_count = 0;
    ch.vars.fill(ChannelVar{0, cfg::kTypeDefault});
  }
  // The time is truncated to 32 bits.
  c.read_time = static_cast<int32_t>(now_seconds);
}

int read_table(UnitConfig& c, const std::vector<std::string>& lines, ConfigState& state,
               SessionOptions& settings) {
  // The magic may be the first word of any line. An early return leaves the record at the defaults
  // begin_read set.
  if (config_find_keyword(lines, kCfuMagic) == nullptr) return kCfuNoMagic;
  // Without VERSION, state.numbering keeps the value from an earlier read. A VERSION that is not
  // an integer, or is neither numbering, fails the read.
  if (const std::string* version = config_find_keyword(lines, "VERSION")) {
    long v = 0;
    if (!after_keyword(*version).integer(v) ||
        (v != cfg::kNumberingOld && v != cfg::kNumberingCurrent))
      return kCfuBadVersion;
    state.numbering = static_cast<int>(v);
  }
  Read r{c, state, state.numbering};
  // Keywords run in table order, not file order, and each at most once.
  for (const Keyword& k : kKeywords)
    if (const std::string* line = config_find_keyword(lines, k.name)) k.run(r, *line);
  // The auxiliary-address rule runs on the finished record.
  config_apply_aux_address(c, settings);
  return kCfuRead;
}

}  // namespace

int config_read_stream(UnitConfig& config, std::istream& in, ConfigState& state,
                       SessionOptions& settings, int64_t now_seconds) {
  // Defaults are set before the table is read, so a read that fails still leaves a reset record.
  begin_read(config, now_seconds);
  return read_table(config, config_read_lines(in), state, settings);
}

int config_read_cfu(UnitConfig& config, ConfigState& state, SessionOptions& settings,
                    int64_t now_seconds) {
  std::ifstream in(config.file_name, std::ios::binary);
  // A file that cannot be opened still resets the record to defaults with the time, the same state
  // a failed read leaves.
  if (in) return config_read_stream(config, in, state, settings, now_seconds);
  begin_read(config, now_seconds);
  return kCfuCannotOpen;
}

}  // namespace vorn
