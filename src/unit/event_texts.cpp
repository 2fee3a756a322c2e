// The words of the unit's status and event reports (see event_texts.h).
// Each event type with a decoding has one small function; a table maps the
// type to it.
#include "unit/event_texts.h"

#include <cstdio>

namespace vorn {

namespace {

// Names of event types 0..26, indexed by type; event_type_name reads this table only below
// kNamedEventTypes and builds "Warn <n>" for the other types.
constexpr const char* kEventNames[27] = {
    "Last warning",
    "Startup OK",
    "Startup error",
    "Last stop",
    "Parse error",
    "Observer",
    "Message error",
    "Warn 7",
    "Clock set",
    "Program change",
    "Info",
    "Model state",
    "Bad temp",
    "Alert",
    "Rate sensor clip",
    "Warn 15",
    "Sensor error",
    "High CPU load",
    "Heading error",
    "Improper power dwn",
    "Spurious NMI",
    "Kalman overrange",
    "Bad external data",
    "Internal system",
    "Sensor monitor",
    "Latitude",
    "Heave clamp",
};
// Must match the size of kEventNames, because event_type_name indexes that table for every type
// below this count.
constexpr int kNamedEventTypes = 27;  // types 27..47 are "Warn <n>"

// One word of the hardware error vector: its name and the names of its bits 0..7, read through
// hw_word_name and hw_bit_name.
struct HwWord {
  const char* name;
  const char* bits[kHwErrorBitsNamed];
};
// Indexed by word number 0..9. The sensor error word keeps empty bit names because it is read by
// its fields, not its bits.
constexpr HwWord kHwWords[kHwErrorWordsShown] = {
    {"HW init error",
     {"RTC set error", "RTC read error", "RTC bad", "HW_ini_err 3", "HW_ini_err 4", "HW_ini_err 5",
      "HW_ini_err 6", "HW_ini_err 7"}},
    {"HW config error",
     {"Bad SC7 EEPROM", "No SC7 block", "Bad SIB EEPROM", "No SIB block", "HW_conf_err 4",
      "HW_conf_err 5", "HW_conf_err 6", "HW_conf_err 7"}},
    {"Board error",
     {"Unknown SIB", "Dig Acce err", "Bad CPLD level", "MC8 ZE6 err", "4?", "5?", "6?", "7?"}},
    {"SW level error", {"Bad SW level", "Not Compass SW", "2?", "3?", "4?", "5?", "6?", "7?"}},
    {"Setup error",
     {"No file", "Bad magic", "Bad version", "Setup_err 3", "Setup_err 4", "Setup_err 5",
      "Setup_err 6", "Setup_err 7"}},
    {"Calibration error",
     {"No file", "Bad magic", "Bad version", "Bad serial no", "Setup_err 4", "Setup_err 5",
      "Setup_err 6", "Setup_err 7"}},
    {"Sensor error", {"", "", "", "", "", "", "", ""}},
    {"7", {"0?", "1?", "2?", "3?", "4?", "5?", "6?", "7?"}},
    {"File system error",
     {"File init err", "File_err 1", "File_err 2", "File_err 3", "File_err 4", "File_err 5",
      "File_err 6", "File_err 7"}},
    {"Net error",
     {"Bad IP", "No IP on file", "FTP err", "Webserv err", "Net_err 4", "Net_err 5", "Net_err 6",
      "Net_err 7"}},
};

// Indexed by status word bit. Bits 0..3 hold the mode, so their entries are empty and
// status_info_name gives "" for them.
constexpr const char* kStatusInfoNames[kStatusWordBits] = {
    "",
    "",
    "",
    "",
    "Time Sync",
    "Clock Sync",
    "Analog On",
    "Sens Err",
    "Kalman Init",
    "Head Init",
    "Model Unreliable",
    "Horiz Unreliable",
    "Horiz Reduced",
    "Heave Unreliable",
    "Heave Reduced",
    "RollPitch Unreliable",
    "RollPitch Reduced",
    "Heading Unreliable",
    "Heading Reduced",
    "Speed Aided",
    "Heading Aided",
    "External Position",
    "External Speed",
    "External Yaw",
    "Position Aided",
    "Height Aided",
    "SurgeSway Aided",
    "Bad environment",
    "High CPU load",
    "Lat unrel",
    "unknown",
    "GST Aided",
};

// Indexed by unit mode 0..7; mode 6 has an empty name.
constexpr const char* kStatusModeNameTexts[kStatusModeNames] = {
    "Normal", "ABNORMAL", "Calibrat", "Freerun", "Test", "Init", "", "Monitor"};

// Supply names for bits 0..6 in bit order. The observer and sensor error decoders share them
// through supply_names_text.
constexpr const char* kSupplyNames[7] = {"V1.5", "V1.8", "V2.5", "V3.3", "V5.1", "V+15", "V-15"};

// A bit and the words it adds.
struct BitWord {
  uint32_t bit;
  const char* word;
};

// Concatenates the word of every listed bit that is set in code, in the list's order rather than
// bit order; no set bit gives "".
template <size_t N>
std::string added_words(uint32_t code, const BitWord (&list)[N]) {
  std::string words;
  for (const BitWord& b : list)
    if (code & b.bit) words += b.word;
  return words;
}

// Formats in printf style into a 64-byte buffer. snprintf cuts a longer result to 63 characters,
// so each caller's text has to fit in that.
template <typename... Args>
std::string format(const char* f, Args... args) {
  char text[64];
  std::snprintf(text, sizeof text, f, args...);
  return text;
}

// Bounded lookup: any index outside 0..count-1 gives "" instead of a read past the table.
const char* pick(const char* const* list, int count, int i) {
  return i >= 0 && i < count ? list[i] : "";
}

// The four-bit field of code that starts at bit shift, 0..15; for example, code 0x39 with shift 4
// gives 3.
int nibble(uint32_t code, int shift) { return static_cast<int>((code >> shift) & 0xF); }

// Type 1 decoding. The highest set bit of 0..3 wins, so 0x5 gives "Calibr". Flags 0x40, 0x80 and
// 0x100 then add their words, so 0x41 gives "Normal,warm".
std::string mode_words(uint32_t& code) {
  constexpr const char* kModes[4] = {"Normal", "Abnorm", "Calibr", "FreeR "};
  std::string words;
  for (int b = 0; b < 4; ++b)
    if (code & (1u << b)) words = kModes[b];
  constexpr BitWord kExtra[] = {{0x40, ",warm"}, {0x80, ",defIP"}, {0x100, ",defCfu"}};
  return words + added_words(code, kExtra);
}

std::string startup_error_words(uint32_t& code) {
  // Without the 0x8000 flag the error bits sit in the high byte. The shift also changes the
  // caller's value, so event_text prints the shifted code: 0x0300 becomes 0x0003 and reads "HW_err
  // HW_conf ".
  if (!(code & 0x8000)) code >>= 8;
  constexpr BitWord kBits[] = {{0x1, "HW_err "},    {0x2, "HW_conf "},  {0x4, "Brd_err "},
                               {0x8, "SW_lev "},    {0x10, "Cfu_err "}, {0x20, "Cal_err "},
                               {0x100, "FileErr "}, {0x200, "Net_err "}};
  return added_words(code, kBits);
}

// Type 4 decoding: bits 4..7 give the channel and bits 0..3 the cause, which indexes all 16
// entries directly.
std::string parse_error_words(uint32_t& code) {
  constexpr const char* kCauses[16] = {
      "", "",        "",        "Bad Ucmd", "Bad Ulen", "",         "",         "",
      "", "Bad len", "Bad msg", "Bad Bchk", "Bad Nchk", "Bad Nchr", "Bad Nlen", ""};
  constexpr int kLastSerialChannel = 7;  // channels 8.. are the UDP ones
  const int c = nibble(code, 4);
  // Channel 3 prints "COM4 " and channel 10 prints "UDP2 ", so code 0x39 reads "COM4 Bad len".
  std::string words = c <= kLastSerialChannel ? format("COM%d ", c + 1) : format("UDP%d ", c - 8);
  return words + kCauses[nibble(code, 0)];
}

// Type 5: no words unless 0x8000 is set. A zero low byte then means every supply is fine;
// otherwise bits 0..6 name the supplies in error.
std::string observer_words(uint32_t& code) {
  if (!(code & 0x8000)) return "";
  if ((code & 0xFF) == 0) return "Volt OK ";
  return "Volt_err: " + supply_names_text(code);
}

// Type 6: the channel comes from bits 4..7 and the cause from bits 0..3. pick gives "" for causes
// 5..15.
std::string message_error_words(uint32_t& code) {
  constexpr const char* kCauses[5] = {"", "Bad cmd", "Bad par", "Bad all", "Bad head"};
  return format("ch%d ", nibble(code, 4)) + pick(kCauses, 5, nibble(code, 0));
}

std::string clock_words(uint32_t& code) {
  constexpr uint32_t kCodesFrom = 1000;  // codes below are clock changes in seconds
  constexpr int kChangeWrap = 512;       // changes of 256 and more are negative
  if (code == 1001 || code == 1002) return "Bad RTC";
  if (code == 1004) return "RTC err";
  if (code == 1005) return "RTC cmd";
  if (code >= kCodesFrom) return "";
  // Codes 0..255 are positive changes, and codes 256..999 have 512 taken off: 10 reads "RTC chg
  // 10s", 300 reads "RTC chg -212s".
  const int seconds = static_cast<int>(code) - (code >= 256 ? kChangeWrap : 0);
  return format("RTC chg %ds", seconds);
}

// Splits v into three numbers for f: v / major, then the remainder divided by minor_div, then v %
// minor_div. For example, 612 with 100 and 10 gives 6, 1 and 2.
std::string version_text(const char* f, uint32_t v, uint32_t major, uint32_t minor_div) {
  return format(f, static_cast<int>(v / major), static_cast<int>(v % major / minor_div),
                static_cast<int>(v % minor_div));
}

// Type 9. Codes 101..499 are deleted versions stored 400 below the version, so 150 reads "Del
// 5.05.00". Codes 501..899 are installed versions, so 612 reads "Prog 6.01.02". Codes above 1000
// are four-digit versions: 2103 reads "Prog 2.01.03". Above 0x8000 the flag marks a deletion, and
// a remainder below 1000 is scaled by ten, so 0x8000|215 reads "Del  2.01.50".
std::string program_change_words(uint32_t& code) {
  constexpr uint32_t kDeletedOffset = 400;
  constexpr uint32_t kDeletedFlag = 0x8000;
  if (code <= 1000) {
    if (code >= 101 && code <= 499)
      return version_text("Del  %d.0%d.0%d", code + kDeletedOffset, 100, 10);
    if (code >= 501 && code <= 899) return version_text("Prog %d.0%d.0%d", code, 100, 10);
    return "";
  }
  if (code <= kDeletedFlag) return version_text("Prog %d.0%d.%02d", code, 1000, 100);
  uint32_t v = code & ~kDeletedFlag;
  if (v < 1000) v *= 10;
  return version_text("Del  %d.0%d.%02d", v, 1000, 100);
}

// Type 10: four fixed codes have words. Other codes above 500 read as three-digit versions, the
// same way as in program_change_words.
std::string info_words(uint32_t& code) {
  switch (code) {
    case 3:
      return "New config";
    case 4:
      return "Def config";
    case 5:
      return "No cal file";
    case 11:
      return "New calibr";
    default:
      break;
  }
  return code > 500 ? version_text("Prog %d.0%d.0%d", code, 100, 10) : "";
}

// Type 11: "OK" only for code 0. Otherwise there is one letter per set flag, in the list's order.
std::string model_state_words(uint32_t& code) {
  constexpr BitWord kBits[] = {{0x100, "K "}, {0x200, "h "}, {0x8000, "R "}, {0x2000, "D "}};
  return (code == 0 ? "OK" : "") + added_words(code, kBits);
}

std::string temperature_words(uint32_t& code) { return format(" %d C", static_cast<int>(code)); }
// Type 13: code 0 ends the alert and any other code starts it.
std::string alert_words(uint32_t& code) { return code == 0 ? "End" : "Start"; }

// Type 16: no words when bits 0..9 are all clear. Bits 12..14 pick the kind, and the low bits then
// give the axes, the supplies or a value.
std::string sensor_error_words(uint32_t& code) {
  if ((code & 0x3FF) == 0) return "";
  switch ((code >> 12) & 0x7) {
    case 0:
      return "Comm: " + axis_mask_text(code);
    case 1:
      return "Clip: " + axis_mask_text(code);
    case 2:
      return "Temp: " + axis_mask_text(code);
    case 3:
      // Only bits 0..1 form the value here.
      return format("Accv %d", static_cast<int>(code & 0x3));
    case 4:
      return "Accbias ";
    case 5:
      return "Volt: " + supply_names_text(code);
    case 6:
      return "SysTemp ";
    default:
      return "";
  }
}

// Type 17: codes 1 and 2 name the load level; 0 and any other code give "".
std::string load_words(uint32_t& code) {
  constexpr const char* kLevels[3] = {"", "High", "Extreme"};
  return pick(kLevels, 3, static_cast<int>(code));
}

// Type 18: the words appear in this list's order, not in bit order.
std::string heading_error_words(uint32_t& code) {
  constexpr BitWord kBits[] = {
      {0x4, "KalDiff "}, {0x800, "FiltUnstb "}, {0x20, "BiasOver "}, {0x10, "YawBias "}};
  return added_words(code, kBits);
}

// Type 22: the channel comes from bits 4..7 and the input from bits 0..3. Only entries 0..9 are
// set and the rest are null, which the test below turns into "".
std::string external_input_words(uint32_t& code) {
  constexpr const char* kInputs[16] = {"Speed",  "Velocity", "Acce", "Yaw",       "",
                                       "Course", "Position", "",     "Date&Time", "PosAcu"};
  return format("ch%d %s", nibble(code, 4),
                kInputs[nibble(code, 0)] ? kInputs[nibble(code, 0)] : "");
}

// Axis letters for bits 0..2, in x, y, z order.
std::string axes_xyz(uint32_t code) {
  std::string words;
  if (code & 0x1) words += "x";
  if (code & 0x2) words += "y";
  if (code & 0x4) words += "z";
  return words;
}

// Type 23 checks its flags by priority, 0x200 first. With 0x200, bits 4..6 pick the cause, bit 3
// chooses "A" or "R", and bits 0..2 give the axes: 0x22B reads "AB:comm sns A xy".
std::string internal_system_words(uint32_t& code) {
  constexpr const char* kCauses[8] = {"", "miss sns", "comm sns", "acce vec", "", "", "", ""};
  if (code & 0x200)
    return std::string("AB:") + kCauses[(code >> 4) & 0x7] + ((code & 0x8) ? " A " : " R ") +
           axes_xyz(code);
  if (code & 0x1000) return "Internal";
  if (code & 0x800) return "AB:wrong SW";
  if (code & 0x400) return format("ErrVec %d change", nibble(code, 0));
  return "ABNORMAL";
}

// Type 25: 0 reads Internal, 1 reads Manual, and any other code gives "".
std::string latitude_words(uint32_t& code) {
  constexpr const char* kSources[2] = {"Internal", "Manual"};
  return pick(kSources, 2, static_cast<int>(code));
}

using Decoder = std::string (*)(uint32_t& code);
// Decoders cover types 0..25 only. Types 26..47 and the null entries print the code alone.
constexpr int kDecodedTypes = 26;
constexpr Decoder kDecoders[kDecodedTypes] = {
    nullptr,
    mode_words,
    startup_error_words,
    nullptr,
    parse_error_words,
    observer_words,
    message_error_words,
    nullptr,
    clock_words,
    program_change_words,
    info_words,
    model_state_words,
    temperature_words,
    alert_words,
    nullptr,
    nullptr,
    sensor_error_words,
    load_words,
    heading_error_words,
    nullptr,
    nullptr,
    nullptr,
    external_input_words,
    internal_system_words,
    nullptr,
    latitude_words,
};

}  // namespace

// resize pads short names with blanks and cuts longer ones, so every name is exactly
// kEventNameWidth characters.
std::string event_type_name(int type) {
  if (type < 0 || type >= kEventTypes) return "";
  std::string name = type < kNamedEventTypes ? kEventNames[type] : format("Warn %d", type);
  name.resize(kEventNameWidth, ' ');
  return name;
}

// The code is widened into a mutable value because a decoder may rewrite it (type 2 shifts it).
// The printed hex is the value after decoding.
std::string event_text(int type, uint16_t code) {
  uint32_t value = code;
  std::string words;
  if (type >= 0 && type < kDecodedTypes && kDecoders[type]) words = kDecoders[type](value);
  return format("%04x ", static_cast<unsigned>(value)) + words;
}

std::string axis_mask_text(uint32_t value) {
  constexpr const char kAxes[] = "zyxzyx";
  std::string text(6, '-');
  // Character i shows bit 5-i, so 0x21 gives "z----x".
  for (int i = 0; i < 6; ++i)
    if (value & (1u << (5 - i))) text[i] = kAxes[i];
  return text;
}

// Set bits in bit order, each name followed by a blank; for example, 0x9 gives "V1.5 V3.3 ".
std::string supply_names_text(uint32_t value) {
  std::string text;
  for (int b = 0; b < 7; ++b)
    if (value & (1u << b)) text += std::string(kSupplyNames[b]) + " ";
  return text;
}

const char* hw_word_name(int w) { return w >= 0 && w < kHwErrorWordsShown ? kHwWords[w].name : ""; }

// Both indices are bounded, word to 0..9 and bit to 0..7; anything else gives "".
const char* hw_bit_name(int w, int b) {
  if (w < 0 || w >= kHwErrorWordsShown) return "";
  return pick(kHwWords[w].bits, kHwErrorBitsNamed, b);
}

const char* status_info_name(int bit) { return pick(kStatusInfoNames, kStatusWordBits, bit); }

const char* status_mode_name(int mode) {
  return pick(kStatusModeNameTexts, kStatusModeNames, mode);
}

}  // namespace vorn
