// The rows of the text view (see text_view_parts.h): names with their type
// markers, the value of each row in its format (angles in the chosen unit,
// reals switching to exponent form after a run of out-of-range values, the
// status word, the time texts), the production test telegram's checks and
// colours, and the status bits.
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "console/angle_text.h"
#include "livedata/live_data.h"
#include "livedata/text_view.h"
#include "livedata/text_view_parts.h"
#include "session/panel_state.h"
#include "session/unit_files.h"
#include "session/unit_session.h"

namespace vorn {
namespace view {
namespace {

constexpr size_t kValueTextSize = 64;
constexpr int kNameWidth = 22;
// Type markers of a variable sent in another type than the unit computes it in.
constexpr char kTypeMarkers[] = "CSLFBW?D6";
constexpr int kTypeMarkerCount = sizeof kTypeMarkers - 1;
// Magnitudes shown in fixed-point form; a row outside them for
// kFormatCounterStart telegrams in a row changes to exponent form.
constexpr double kFixedMin = 0.0002;
constexpr double kFixedMax = 1000.0;

// Variables shown as more than a number.
constexpr int kVarStatus = 173;
constexpr int kVarTimeSec = 168;
constexpr int kVarTimeSecAlt = 174;
constexpr int kVarDateTime = 188;
constexpr int kVarDateDouble = 190;
constexpr int kTimeRow = 1;
constexpr int kLastColumn = 79;  // the work area's last column
// The shorter time texts of a field too narrow for the whole one, longest
// first: "Mar 26 12:30:00" and "26 12:30:00" of "Tue Mar 26 12:30:00 2024";
// with the milliseconds "26 12:30:00.250" and "12:30:00.250".
constexpr size_t kMonthAt = 4, kDayAt = 8, kTimeAt = 11;
constexpr size_t kMonthTimeLength = 15, kDayTimeLength = 11, kTimeLength = 8;
// The hexadecimal text that follows a real value in hex mode: "%12lxx".
constexpr size_t kHexTextLength = 13;
// A 64-bit real: "%19.12e ", or "%14.7e " in a field too narrow for it.
constexpr size_t kWideDoubleLength = 20;

// The production test telegram.
constexpr int kTestColourId = 44;  // also coloured, as the test telegram
constexpr int kTestSlots = 24;
constexpr int kFrozenLimit = 5;  // telegrams a slot may stay the same
constexpr int kFrozenCounter = 5;
constexpr int kAngleSlots = 3;  // slots 0..2: radians, checked in degrees
constexpr int kReferenceSlots = 6;
constexpr double kTestDegreesPerRadian = 57.29578;
constexpr double kAngleTolerance = 0.5;
constexpr double kSlot34Tolerance = 0.2;
constexpr double kSlot5Tolerance = 1.3;
constexpr int kTemperatureFirst = 6, kTemperatureLast = 12;
constexpr double kTemperature = 35, kTemperatureTolerance = 15;
constexpr int kLoadSlot = 13;
constexpr double kLoad = 0.07, kLoadTolerance = 0.4;
constexpr int kCountSlot = 14;
constexpr int32_t kCountMin = 10000;
constexpr int kBoardSc8 = 8, kBoardSc9 = 9;
constexpr double kReferenceSc8[kReferenceSlots] = {-4.95, -9.58, 19.17, -1.3, -1.9, -3.9};
constexpr double kReferenceSc9[kReferenceSlots] = {0, 0, 0, 0, 0, -9.82};
constexpr double kReferenceOther[kReferenceSlots] = {0, 0, 0, 0, 0, 9.82};
constexpr int kSc8FirstFrozenSlot = 3;  // its slots 0..2 may rest

constexpr const char* kStatusLegend = "gelh eshp yvph shhr rvvh hmhk -act fcan";

int row_column(int i) { return i < kRowsPerHalf ? kLeftColumn : kRightColumn; }
int row_line(int i) { return i < kRowsPerHalf ? i + kFirstValueRow : i - kRightRowOffset; }
int value_column(int i) { return row_column(i) + kValueOffset; }

// Columns a row's value may take: up to the name of the right half's row
// beside it, or to the end of the row when that row is not shown.
size_t value_room(const TextView& v, int i) {
  const bool right_beside = i < kRowsPerHalf && i + kRowsPerHalf < v.desc.shown;
  const int last = right_beside ? kRightColumn - 1 : kLastColumn;
  return static_cast<size_t>(last - value_column(i) + 1);
}

// An integer as the view shows it in hex: its low 32 bits, then "x".
std::string hex_text(int64_t value) {
  char text[kValueTextSize];
  std::snprintf(text, sizeof text, "%12lxx",
                static_cast<unsigned long>(static_cast<uint32_t>(value)));
  return text;
}

int64_t whole(double v) {
  constexpr double kLimit = 9.2e18;
  if (!std::isfinite(v) || std::fabs(v) > kLimit) return 0;
  return static_cast<int64_t>(v);
}

std::string real_text(TextView& v, int i, double value, size_t room) {
  char text[kValueTextSize];
  const uint8_t scale = v.live.catalogue.at(v.desc.vars[i].number).scale;
  if (scale & (kScaleAngle | kScaleRate))
    return angle_field(value, v.session.options->angle_unit, kAngleFieldWide);
  int& counter = v.format_counters[i];
  if (value == 0) {
    std::snprintf(text, sizeof text, "%12.5f ", value);
  } else if (v.desc.vars[i].type == tg::kTypeF64) {
    std::snprintf(text, sizeof text, room >= kWideDoubleLength ? "%19.12e " : "%14.7e ", value);
  } else {
    const double magnitude = std::fabs(value);
    if (magnitude >= kFixedMin && magnitude <= kFixedMax)
      counter = kFormatCounterStart;
    else if (counter > 0)
      --counter;
    std::snprintf(text, sizeof text, counter > 0 ? "%12.5f " : "%12.4e ", value);
  }
  return text;
}

// The time texts of variables 168, 174, 188 (seconds) and 190 (a real with
// the milliseconds), written at the value's place only when it changed: the
// longest of the forms (longest first) that the row has room for.
void draw_time(TextView& v, int i, int64_t key, std::initializer_list<std::string> forms) {
  if (v.time_drawn[i] && v.shown_times[i] == key) return;
  v.time_drawn[i] = true;
  v.shown_times[i] = key;
  const size_t room = value_room(v, i);
  std::string shown;
  for (const std::string& form : forms) {
    shown = form;
    if (form.size() <= room) break;
  }
  console_goto(v.session.con, value_column(i), row_line(i));
  console_puts_plain(v.session.con, shown.substr(0, room).c_str());
}

// Draws the variables shown in a form of their own (the status word, the
// time texts); false for every other variable.
bool draw_own_form(TextView& v, int i) {
  const ChannelVar var = v.desc.vars[i];
  Console& con = v.session.con;
  if (var.type == tg::kTypeI32 && var.number == kVarStatus) {
    const uint32_t word = static_cast<uint32_t>(v.slots.get<int32_t>(i));
    console_goto(con, value_column(i), row_line(i));
    console_puts_plain(con, hex_text(word).c_str());
    if (word != v.session.info.unit_status_word) {
      v.session.info.unit_status_word = word;
      v.status_redraw = true;
    }
    return true;
  }
  if (var.type == tg::kTypeI32 &&
      (var.number == kVarTimeSec || var.number == kVarTimeSecAlt || var.number == kVarDateTime)) {
    const int64_t seconds = v.slots.get<int32_t>(i);
    const std::string text = date_text(seconds);
    draw_time(v, i, seconds,
              {text, text.substr(kMonthAt, kMonthTimeLength), text.substr(kDayAt, kDayTimeLength)});
    if (var.number == kVarTimeSec && (!v.drawn_168 || v.shown_168 != seconds)) {
      v.drawn_168 = true;
      v.shown_168 = seconds;
      console_goto(con, kTimeColumn, kTimeRow);
      console_puts_plain(con, date_text(seconds).c_str());
    }
    return true;
  }
  if (var.type == tg::kTypeF64 && var.number == kVarDateDouble) {
    const double value = v.slots.get<double>(i);
    const double seconds = std::isfinite(value) ? std::floor(value) : 0;
    const int ms = static_cast<int>((std::isfinite(value) ? value - seconds : 0) * 1000);
    const std::string date = date_text(whole(seconds));
    char ms_text[16];
    std::snprintf(ms_text, sizeof ms_text, "%03d", ms);
    draw_time(v, i, whole(seconds) * 1000 + ms,
              {date + " " + ms_text, date.substr(kDayAt, kDayTimeLength) + "." + ms_text,
               date.substr(kTimeAt, kTimeLength) + "." + ms_text});
    return true;
  }
  return false;
}

std::string value_text(TextView& v, int i) {
  const VarEntry& entry = v.live.catalogue.at(v.desc.vars[i].number);
  if (entry.native_type == kNativeReal) {
    const double value = telegram_value_real(v.live.catalogue, v.desc, v.slots, i);
    const size_t room = value_room(v, i);
    std::string text = real_text(v, i, value, room);
    // The hexadecimal text follows where the row has room for it.
    if (v.live.hex_mode && text.size() + kHexTextLength <= room) text += hex_text(whole(value));
    return text;
  }
  const int64_t value = telegram_value_integer(v.desc, v.slots, i);
  if (v.live.hex_mode) return hex_text(value);
  char text[kValueTextSize];
  std::snprintf(text, sizeof text, "%12ld ", static_cast<long>(value));
  return text;
}

// The production test telegram's checks: slots that froze, values away
// from the references of the unit's processor board.
void check_test_telegram(TextView& v) {
  const int board = v.session.info.cpu_board_word;
  const double* reference = board == kBoardSc8   ? kReferenceSc8
                            : board == kBoardSc9 ? kReferenceSc9
                                                 : kReferenceOther;
  const int first_frozen = board == kBoardSc8 ? kSc8FirstFrozenSlot : 0;
  for (int i = 0; i < kTestSlots; ++i) {
    const uint32_t word = v.slots.word(i);
    v.same_counts[i] = word == v.last_words[i] ? v.same_counts[i] + 1 : 0;
    v.last_words[i] = word;
    if (i >= first_frozen && i < kReferenceSlots && v.same_counts[i] > kFrozenLimit)
      v.test_counters[i] = kFrozenCounter;
  }
  for (int& c : v.test_counters)
    if (c > 0) --c;
  auto off = [&](int i, double want, double tolerance, double factor = 1.0) {
    if (std::fabs(v.slots.get<float>(i) * factor - want) > tolerance) ++v.test_counters[i];
  };
  for (int i = 0; i < kAngleSlots; ++i)
    off(i, reference[i], kAngleTolerance, kTestDegreesPerRadian);
  off(3, reference[3], kSlot34Tolerance);
  off(4, reference[4], kSlot34Tolerance);
  off(5, reference[5], kSlot5Tolerance);
  for (int i = kTemperatureFirst; i <= kTemperatureLast; ++i)
    off(i, kTemperature, kTemperatureTolerance);
  off(kLoadSlot, kLoad, kLoadTolerance);
  if (v.slots.get<int32_t>(kCountSlot) < kCountMin) ++v.test_counters[kCountSlot];
}

void test_colour(Console& con, int counter) {
  if (counter == 0)
    colour_pair2(con, 1);
  else if (counter == 1)
    colour_pair3(con, 1);
  else
    colour_pair4(con, 1);
}

}  // namespace

void draw_row_names(TextView& v) {
  Console& con = v.session.con;
  for (int i = 0; i < v.desc.shown; ++i) {
    const ChannelVar var = v.desc.vars[i];
    const VarEntry& entry = v.live.catalogue.at(var.number);
    colour_pair1(con, 1);
    console_goto(con, row_column(i), row_line(i));
    char name[kValueTextSize];
    std::snprintf(name, sizeof name, "%-*.*s :", kNameWidth, kNameWidth,
                  v.live.catalogue.display_name(var.number));
    console_puts_plain(con, name);
    colour_pair3(con, 1);
    const bool native = var.type == entry.native_type;
    const char marker[2] = {
        native ? ' '
               : (var.type >= 0 && var.type < kTypeMarkerCount ? kTypeMarkers[var.type] : '?'),
        0};
    console_puts_plain(con, marker);
  }
  colour_pair1(con, 1);
}

void draw_telegram(TextView& v, int result) {
  Console& con = v.session.con;
  if (v.desc.id == tg::kTestTelegramId) check_test_telegram(v);
  const bool coloured = v.desc.id == tg::kTestTelegramId || v.desc.id == kTestColourId;
  for (int i = 0; i < v.desc.shown; ++i) {
    if (coloured)
      test_colour(con, v.test_counters[i]);
    else
      colour_pair1(con, 1);
    if (draw_own_form(v, i)) continue;
    console_goto(con, value_column(i), row_line(i));
    console_puts_plain(con, value_text(v, i).c_str());
  }
  colour_pair1(con, 1);
  console_print_at(con, kCounterColumn, kHeaderRow, "%6ld", v.counter);
  if (result == tg::kReduced) {
    console_print_at(con, kNoticeColumn, kHeaderRow, " Reduced accuracy ");
    v.reduced_shown = true;
  } else if (v.reduced_shown) {
    console_print_at(con, kNoticeColumn, kHeaderRow, "%*s", kNoticeWidth, "");
    v.reduced_shown = false;
  }
}

void draw_status(TextView& v) {
  v.status_redraw = false;
  if (v.session.panel_update) v.session.panel_update(v.session, kPanelStatusLine);
  if (!v.status_bits) return;
  char bits[40];
  console_print_at(v.session.con, kStatusBitsColumn, 1, "%s",
                   status_bits_line(v.session.info.unit_status_word, bits));
  console_print_at(v.session.con, kStatusBitsColumn, 2, "%s", kStatusLegend);
}

}  // namespace view

const char* status_bits_line(uint32_t word, char (&out)[40]) {
  constexpr int kBits = 32;
  constexpr int kGroup = 4;
  int n = 0;
  for (int bit = kBits - 1; bit >= 0; --bit) {
    out[n++] = (word >> bit) & 1u ? '1' : '0';
    if (bit % kGroup == 0 && bit > 0) out[n++] = ' ';
  }
  out[n] = 0;
  return out;
}

}  // namespace vorn
