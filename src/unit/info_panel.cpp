// The information panel, the status-bit texts and the window caption (see
// info_panel.h).
//
// The panel is drawn in the text window of rows 1..11; every section of the
// full layout hands the work area (rows 11..40, scrolling) back with the
// cursor where it was. Texts that come from the unit are cut to their field,
// shown through the console's data_text filter, and printed with
// console_puts_plain.
#include "unit/info_panel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console/prompts.h"
#include "link/link_state.h"
#include "session/unit_session.h"
#include "unit/unit_info.h"

namespace vorn {

namespace {

constexpr uint32_t kPanelFg = 0x80FFFF;
constexpr uint32_t kMarkFg = 0xFFFFFF;
constexpr uint32_t kMarkGoodBg = 0x007F00;
constexpr uint32_t kMarkBadBg = 0x7F0000;
constexpr int kBell = 7;

// The screen spans rows 1..40. The panel window covers rows 1..11 and the work area rows 11..40,
// so row 11 belongs to both.
constexpr int kLastRow = 40;
constexpr int kPanelWindowRows = 11;
constexpr int kWorkAreaTop = 11;
constexpr int kDividerColumn = 50;
constexpr int kFieldColumn = 10;     // values after "Annot : " and its kind
constexpr int kLeftLastColumn = 49;  // the left half ends before the divider
constexpr int kUnitFieldWidth = 38;  // up to the spinner's column
// 49 - 10 + 1 = 40 cells, from the value column to the last column before the divider.
constexpr int kLeftFieldWidth = kLeftLastColumn - kFieldColumn + 1;
constexpr int kPortFieldColumn = 62;
constexpr int kPortFieldWidth = 18;  // up to the box's right edge
constexpr int kCompactIdentityColumn = 38;
constexpr int kMarkColumn = 68;
// Width of the blank written at row 4, column 52 over the verbose line when the verbose mask is 0.
constexpr int kVerboseBlank = 14;
constexpr int kSpinnerColumn = 48;
constexpr int kSpinnerRow = 3;
constexpr int kStatusRow = 4;
constexpr int kStatusSecondRow = 5;
constexpr int kStatusSecondColumn = 9;
constexpr size_t kStatusFirstWidth = 30;  // the status text breaks at a comma before this

// Rows used by each layout. In the compact one the configuration and message lines share row 6,
// where the divider also ends.
struct Layout {
  int bottom;       // the box's last row
  int divider_end;  // the vertical line's last row
  int config_row;   // configuration line
  int message_row;  // message line
};
constexpr Layout kFull = {10, 10, 8, 9};
constexpr Layout kCompact = {9, 6, 6, 6};
constexpr int kFullTeeRow = 7;
constexpr int kCompactCornerRow = 6;

// Indexed by the options' angle_unit; values outside 0..4 print four blanks instead.
const char* const kAngleNames[] = {"rad ", "deg ", "\370'\"", "mils", "ra2 "};
constexpr int kAngleNameCount = 5;
// Indexed by parity 0..2 after make_port_text clamps it.
const char kParityLetters[] = {'N', 'O', 'E'};

// Configuration line per origin: text and colour pair (0: show nothing).
struct OriginText {
  int origin;
  const char* text;
  int pair;
};
// An origin that is not in this table leaves the configuration line blank, since draw_config_line
// blanks the row first.
constexpr OriginText kOriginTexts[] = {
    {kConfigDefault, "Default configuration", 2},
    {kConfigReadFromFile, "Configuration read from file,not loaded to Unit", 4},
    {kConfigModified, "Configuration modified, not loaded to Unit", 3},
    {kConfigInvalid, "Configuration invalid", 4},
    {kConfigUnitBuild, "Unit Build Configuration", 2},
    {kConfigVirgin, "Virgin Configuration", 2},
    {kConfigDefaultIp, "Default IP", 2},
};

// Status bit texts. A heading row stands for a set of heading states h.
struct BitText {
  uint32_t bit;       // 0: a heading row
  unsigned headings;  // bit n set: shown when h == n
  const char* text;
};
// Mask of heading state a and, when given, state b; for example, heading(2, 6) is 0x44.
constexpr unsigned heading(int a, int b = -1) { return (1u << a) | (b < 0 ? 0u : 1u << b); }
// The row order here is the word order of the status text. HeadRed shows for heading states 1 and
// 5, HeadUnrel for 2 and 6, and HeadAid only for 4, that is, aided with neither reduced nor
// unreliable set.
constexpr BitText kOperatingTexts[] = {
    {0x10, 0, "Tsync,"},
    {0x20, 0, "Csync,"},
    {0x40, 0, "AnaOn,"},
    {0x100, 0, "KalInit,"},
    {0x200, 0, "HeadInit,"},
    {0x400, 0, "UnRel,"},
    {0x800, 0, "HoUnrel,"},
    {0x1000, 0, "HoRed,"},
    {0x2000, 0, "HeaveUnrel,"},
    {0x4000, 0, "HeaveRed,"},
    {0x8000, 0, "RP_Unrel,"},
    {0x10000, 0, "RP_Red,"},
    {0, heading(1, 5), "HeadRed,"},
    {0, heading(2, 6), "HeadUnrel,"},
    {0, heading(4), "HeadAid,"},
    {0x80000, 0, "SpeedAid,"},
    {0x200000, 0, "ExtPos,"},
    {0x400000, 0, "ExtVel,"},
    {0x800000, 0, "ExtYaw,"},
    {0x1000000, 0, "PosAid,"},
    {0x2000000, 0, "HeightAid,"},
    {0x40000000, 0, "ExtSurgeSway"},
    {0x4000000, 0, "SurgeSwayAided"},
    {0x8000000, 0, "BadEnv,"},
    {0x10000000, 0, "HighLoad,"},
    {0x80, 0, "SensErr,"},
};
// Used in place of the operating texts whenever the abnormal bit is set, for every kind of unit.
constexpr BitText kHardwareTexts[] = {
    {0x100, 0, "HWerr,"},    {0x200, 0, "HWconf"},      {0x400, 0, "BoardE,"},
    {0x800, 0, "SWlev,"},    {0x1000, 0, "ConfigErr,"}, {0x2000, 0, "CalErr,"},
    {0x4000, 0, "SensErr,"}, {0x10000, 0, "FileErr,"},  {0x20000, 0, "NetErr,"},
    {0x40000, 0, "SWtype,"}, {0x80000, 0, "MC8ZE6,"},
};
// IMU units in normal mode report only the two sync bits.
constexpr BitText kImuOperatingTexts[] = {{0x10, 0, "Tsync,"}, {0x20, 0, "Csync,"}};
constexpr uint32_t kAbnormalBit = 0x2;
// Pairs of bits that cancel each other when both are set.
constexpr uint32_t kExclusivePairs[] = {0x60000, 0x6000, 0x1800, 0x18000};
constexpr uint32_t kHeadingRed = 0x40000;
constexpr uint32_t kHeadingUnrel = 0x20000;
constexpr uint32_t kHeadingAided = 0x100000;

// When both bits of a contradictory pair are set, both are cleared; for example, 0x6000 drops out
// entirely. A single set bit is kept.
uint32_t normalised(uint32_t word) {
  for (uint32_t pair : kExclusivePairs)
    if ((word & pair) == pair) word &= ~pair;
  return word;
}

// Gives 1 for reduced and 2 for unreliable, which overrides reduced, plus 4 when aided, so
// unreliable and aided give 6. It runs on the normalised word, where reduced and unreliable are
// never both left set.
int heading_state(uint32_t word) {
  int h = 0;
  if (word & kHeadingRed) h = 1;
  if (word & kHeadingUnrel) h = 2;
  if (word & kHeadingAided) h += 4;
  return h;
}

template <size_t N>
void append_texts(const BitText (&list)[N], uint32_t word, int h, char* out, size_t size) {
  for (const BitText& row : list) {
    const bool set = row.bit ? (word & row.bit) != 0 : (row.headings & (1u << h)) != 0;
    if (set) std::strncat(out, row.text, size - 1 - std::strlen(out));
  }
}

// The text as exactly width cells: cut or padded, shown as data_text.
std::string field(const std::string& text, size_t width) {
  // The text is cut before filtering and resized after it, so the field is exactly width
  // characters whatever length data_text returns.
  std::string s = data_text(text.substr(0, width));
  s.resize(width, ' ');
  return s;
}

void plain_at(Console& con, int col, int row, const std::string& text) {
  console_goto(con, col, row);
  console_puts_plain(con, text.c_str());
}

void label_colours(Console& con) { console_colours(con, kPanelFg, con.style[1]); }

void pair_colours(Console& con, int pair) {
  switch (pair) {
    case 2:
      colour_pair2(con, 1);
      break;
    case 3:
      colour_pair3(con, 1);
      break;
    case 4:
      colour_pair4(con, 1);
      break;
    default:
      colour_pair1(con, 1);
      break;
  }
}

// Each section draws in the panel window and gives the work area back.
class PanelWindow {
 public:
  // Saves the cursor before narrowing output to rows 1..11, so the destructor can put it back in
  // the work area.
  PanelWindow(Console& con, bool compact) : con_(con), compact_(compact) {
    console_save_pos(con_);
    console_set_window(con_, 1, 1, 80, kPanelWindowRows);
  }
  // In compact mode the window stays on the panel rows; panel_update resets it to the whole screen
  // instead.
  ~PanelWindow() {
    if (compact_) return;
    console_set_window(con_, 1, kWorkAreaTop, 80, kLastRow);
    console_scrolling(con_, true);
    colour_pair1(con_, 1);
    console_restore_pos(con_);
  }
  PanelWindow(const PanelWindow&) = delete;
  PanelWindow& operator=(const PanelWindow&) = delete;

 private:
  Console& con_;
  bool compact_;
};

// Remote modules are recognised by the prefix of their identity text.
bool unit_is_remote_module(const UnitSession& session) {
  return session.contact.unit_identity.rfind("DeRu", 0) == 0;
}

// Only a live contact shows the unit: remote modules by serial number, other units by their title.
std::string unit_line(const UnitSession& session) {
  if (session.link_state == kLinkMonitorContact) return "monitor contact";
  if (session.link_state != kLinkContact) return "no contact";
  if (unit_is_remote_module(session)) return "Deru: " + std::to_string(session.info.serial);
  return session.info.title;
}

std::string make_port_text(const UnitSession& session) {
  const SessionOptions& s = *session.options;
  char text[96];
  // A negative port gives no port text. Port 0 gives the network address, then "a" and the UDP
  // port. A positive port gives the serial settings with the baud and parity indices clamped into
  // their tables, so COM1 at 96 hundreds with parity 0 reads "COM1,  9600, N".
  if (s.com_port < 0) return "port not used ";
  if (s.com_port == 0) {
    std::snprintf(text, sizeof text, "%sa%d", s.unit_address_text.c_str(), s.udp_port);
  } else {
    const int index = std::clamp(s.baud_index, 0, kBaudCount - 1);
    const int parity = std::clamp(s.parity, 0, 2);
    std::snprintf(text, sizeof text, "COM%1d, %5ld, %c", s.com_port,
                  static_cast<long>(kBaudTable[index].hundreds) * 100, kParityLetters[parity]);
  }
  // Cut to kPortTextCap, because both the panel field and the caption show this text.
  return std::string(text).substr(0, kPortTextCap);
}

void draw_frame(Console& con, bool compact) {
  const Layout& l = compact ? kCompact : kFull;
  draw_box(con, 1, 1, 80, l.bottom);
  draw_vertical_line(con, kDividerColumn, 1, kDividerColumn, l.divider_end);
  if (compact)
    draw_corner_line(con, kDividerColumn, kCompactCornerRow, 80, kCompactCornerRow);
  else
    draw_tee_line(con, 1, kFullTeeRow, kDividerColumn, kFullTeeRow);
  console_print_at(con, 20, 1, " Unit info ");
  console_print_at(con, 61, 1, " VORN info ");
}

// State 0 draws nothing; a positive state draws the good text and a negative state the bad text,
// each on its own background.
void draw_mark(Console& con, int row, int state, const char* good, const char* bad) {
  if (state == 0) return;
  console_colours(con, kMarkFg, state > 0 ? kMarkGoodBg : kMarkBadBg);
  console_print_at(con, kMarkColumn, row, "%s", state > 0 ? good : bad);
}

void draw_unit_fields(UnitSession& session) {
  Console& con = session.con;
  label_colours(con);
  console_print_at(con, 2, 2, "Annot : ");
  colour_pair3(con, 1);
  console_puts_plain(con, field(session.config.annotation, kLeftFieldWidth).c_str());
  label_colours(con);
  console_print_at(con, 2, 3, "Unit  : ");
  colour_pair2(con, 1);
  console_puts_plain(con, field(unit_line(session), kUnitFieldWidth).c_str());
  label_colours(con);
  console_print_at(con, 52, 2, "Ang mode: ");
  colour_pair3(con, 1);
  const int angle = session.options->angle_unit;
  console_print_at(con, 62, 2, "%s",
                   angle >= 0 && angle < kAngleNameCount ? kAngleNames[angle] : "    ");
  draw_mark(con, 2, session.info.certificate_state, " CERT FOUND ", " CERT OLD   ");
  draw_mark(con, 3, session.info.calibration_state, " CALIB OK   ", "CALIB NOT OK");
  label_colours(con);
  // With no verbose mask the verbose line is blanked and nothing else is drawn there.
  if (session.config_state.verbose_mask == 0) {
    console_print_at(con, 52, 4, "%*s", kVerboseBlank, "");
    return;
  }
  console_print_at(con, 52, 4, "Verbose : ");
  colour_pair3(con, 1);
  console_print_at(con, 62, 4, "%d", session.config_state.verbose_mask);
}

void draw_identity_and_port(UnitSession& session, bool compact) {
  Console& con = session.con;
  const std::string& identity = session.contact.unit_identity;
  // The compact layout shows only 12 cells of the identity on row 3 and has no port line.
  if (compact) {
    colour_pair2(con, 1);
    plain_at(con, kCompactIdentityColumn, 3, field(identity, 12));
    return;
  }
  label_colours(con);
  console_print_at(con, 2, 6, "Progr.: ");
  colour_pair2(con, 1);
  console_puts_plain(con, field(identity, kLeftFieldWidth).c_str());
  label_colours(con);
  console_print_at(con, 52, 7, "Port    : ");
  colour_pair2(con, 1);
  plain_at(con, kPortFieldColumn, 7, field(session.panel.port_text, kPortFieldWidth));
}

void draw_config_line(UnitSession& session, bool compact) {
  Console& con = session.con;
  const int row = (compact ? kCompact : kFull).config_row;
  label_colours(con);
  // The left half of the row is blanked first, so a shorter or unknown origin leaves no old text
  // behind.
  console_blank(con, 2, row, kLeftLastColumn);
  for (const OriginText& o : kOriginTexts) {
    if (o.origin != session.config.origin) continue;
    pair_colours(con, o.pair);
    console_print_at(con, 2, row, "%s", o.text);
  }
}

// The unit's last text on the message line, once, when verbose is set.
void draw_frame_text(UnitSession& session, int row) {
  ProtocolContext& proto = *session.proto;
  // The text is shown once: frame_text is cleared afterwards, so a later redraw does not repeat
  // it.
  if (!session.options->verbose || proto.frame_text[0] == 0) return;
  char text[64];
  std::snprintf(text, sizeof text, "From Unit: %-37.37s", proto.frame_text);
  colour_pair3(session.con, 1);
  plain_at(session.con, 2, row, field(text, std::strlen(text)));
  proto.frame_text[0] = 0;
}

void draw_message_line(UnitSession& session, bool compact) {
  Console& con = session.con;
  PanelState& panel = session.panel;
  const int row = (compact ? kCompact : kFull).message_row;
  // Errors and warnings take the line instead of the unit's frame text, with the bell sent first.
  // message_kind is reset afterwards, so each message is drawn only once.
  if (panel.message_kind == kPanelMessageError || panel.message_kind == kPanelMessageWarning) {
    char text[64];
    const bool error = panel.message_kind == kPanelMessageError;
    const int width = static_cast<int>(kPanelMessageCap);
    std::snprintf(text, sizeof text, "%c:%-*.*s", error ? 'E' : 'W', width, width,
                  panel.message.c_str());
    console_goto(con, 2, row);
    console_putc(con, kBell);
    pair_colours(con, error ? 4 : 3);
    console_puts_plain(con, field(text, std::strlen(text)).c_str());
  } else {
    draw_frame_text(session, row);
  }
  panel.message_kind = kPanelMessageNone;
}

// Redraws every part of the panel. The port text has to be built before caption_update, which
// reads it.
void whole_section(UnitSession& session, bool compact) {
  Console& con = session.con;
  PanelWindow window(con, compact);
  console_clear(con);
  label_colours(con);
  console_goto(con, 12, 1);
  draw_frame(con, compact);
  draw_unit_fields(session);
  session.panel.port_text = make_port_text(session);
  caption_update(session);
  draw_identity_and_port(session, compact);
  draw_config_line(session, compact);
  draw_message_line(session, compact);
}

// Draws the message line only in verbose mode; panel_update calls this only when the whole panel
// is not being redrawn.
void message_section(UnitSession& session, bool compact) {
  if (!session.options->verbose) return;
  PanelWindow window(session.con, compact);
  const int row = (compact ? kCompact : kFull).message_row;
  label_colours(session.con);
  console_blank(session.con, 2, row, kLeftLastColumn);
  draw_frame_text(session, row);
}

// The status text split at the last comma at or before position 30.
void split_status(char* text, const char*& second) {
  second = nullptr;
  if (std::strlen(text) <= kStatusFirstWidth) return;
  for (size_t i = kStatusFirstWidth; i >= 1; --i) {
    if (text[i] != ',') continue;
    text[i] = 0;
    second = text + i + 1;
    return;
  }
}

// Mode 0 is printed in pair 2 and any other mode in pair 4. Row 5 is blanked each time, so a
// shorter status leaves nothing behind.
void status_section(UnitSession& session, bool compact) {
  Console& con = session.con;
  PanelWindow window(con, compact);
  const int mode = session.info.unit_mode;
  label_colours(con);
  console_blank(con, 2, kStatusRow, kLeftLastColumn);
  console_print(con, "Status: ");
  pair_colours(con, mode != 0 ? 4 : 2);
  console_print(con, "%s", mode_name(mode));
  char text[kStatusTextSize];
  status_bits_text(session.info.unit_status_word, session.contact.imu_unit, text, sizeof text);
  const char* second = nullptr;
  split_status(text, second);
  label_colours(con);
  console_print(con, "  %-30.30s", text);
  console_blank(con, 2, kStatusSecondRow, kLeftLastColumn);
  console_goto(con, kStatusSecondColumn, kStatusSecondRow);
  if (second) console_print(con, "  %-39.39s", second);
}

void spinner_section(UnitSession& session, bool compact) {
  PanelWindow window(session.con, compact);
  label_colours(session.con);
  console_goto(session.con, kSpinnerColumn, kSpinnerRow);
  console_putc(session.con, static_cast<unsigned char>(spinner_char(session.con)));
}

}  // namespace

char* status_bits_text(uint32_t word, bool imu_unit, char* out, size_t size) {
  if (size == 0) return out;
  out[0] = 0;
  const bool abnormal = (word & kAbnormalBit) != 0;
  if (imu_unit) {
    if (abnormal)
      append_texts(kHardwareTexts, word, 0, out, size);
    else
      append_texts(kImuOperatingTexts, word, 0, out, size);
    return out;
  }
  // Only non-IMU units drop contradictory pairs and use heading states. IMU units read the raw
  // word.
  const uint32_t copy = normalised(word);
  if (abnormal)
    append_texts(kHardwareTexts, copy, 0, out, size);
  else
    append_texts(kOperatingTexts, copy, heading_state(copy), out, size);
  return out;
}

// The flags passed in join those already pending, such as the ones set by on_unasked_item, and all
// are cleared after drawing. The message section is skipped when the whole panel is drawn, because
// that draws the message line itself. The return value is only the flags passed in.
int panel_update(UnitSession& session, int compact, int flags) {
  PanelState& panel = session.panel;
  panel.flags |= flags;
  const int pending = panel.flags;
  const bool c = compact != 0;
  if (pending & kPanelClearScreen) {
    console_set_window(session.con, 1, 1, 80, kLastRow);
    console_clear(session.con);
  }
  if (pending & kPanelWhole) whole_section(session, c);
  if ((pending & kPanelMessageLine) && !(pending & kPanelWhole)) message_section(session, c);
  // The whole panel clears the status rows: they come back from the last word known.
  if (pending & (kPanelStatusLine | kPanelWhole)) status_section(session, c);
  if (pending & kPanelSpinner) spinner_section(session, c);
  panel.flags = 0;
  // The compact layout leaves output on the whole screen, because its PanelWindow does not restore
  // the work area.
  if (c) console_set_window(session.con, 1, 1, 80, kLastRow);
  return flags;
}

void panel_error(UnitSession& session, const std::string& text) {
  session.panel.message = text;
  session.panel.message_kind = kPanelMessageError;
}

void panel_warning(UnitSession& session, const std::string& text) {
  session.panel.message = text;
  session.panel.message_kind = kPanelMessageWarning;
}

// The caption shows the panel label, the version, the filtered title and the port. A mark is added
// only while the caption is shorter than 80 characters, with the certificate state checked before
// the calibration state.
void caption_update(UnitSession& session) {
  constexpr size_t kCaptionMarkBelow = 80;
  const std::string port = session.panel.port_text.substr(0, kPortTextCap);
  char text[256];
  std::snprintf(text, sizeof text, "%s %s   %s  @ %s", session.options->panel_label.c_str(),
                kVersionText, data_text(session.info.title).c_str(), port.c_str());
  std::string caption = text;
  if (caption.size() < kCaptionMarkBelow) {
    if (session.info.certificate_state == 1)
      caption += "   CERTIFICATE OK";
    else if (session.info.calibration_state == 1)
      caption += "   CALIBRATE OK";
    else if (session.info.calibration_state == -1)
      caption += " CALIBBRATE NOT OK";
  }
  console_set_caption(session.con, caption);
}

// The callbacks hold a reference to session, so session has to outlive proto's use of them. Every
// redraw started from these hooks uses the full layout.
void panel_attach(UnitSession& session) {
  session.panel_update = [](UnitSession& a, int code) { panel_update(a, 0, code); };
  session.proto->on_unasked_frame = [&session](const char*, int code) {
    panel_update(session, 0, code);
  };
  // A status or event message met while a command waits for its answer
  // updates the unit record now and the panel at the next redraw, so a
  // command's output is never drawn over.
  session.proto->on_unasked_item = [&session](int result, const RxFrame& item) {
    // Only binary items are handled. describe_frame's flags stay pending in panel.flags until the
    // next panel_update.
    if (result != kRxBinary) return;
    session.panel.flags |= describe_frame(*session.proto, item);
  };
}

}  // namespace vorn
