// The injected sentence submenu of the test menu (Alt+T): raw test
// sentences, a position (GGA), the computer's date and time (ZDA), the
// "$PQDV,?" pacing, and a stream of speed (VTG) and heading (HDT).
//
// Kept true: bytes written one at a time leave over UDP as one datagram per
// sentence (the gather mode sends on the last byte); the heading stays in
// 0..359 and the speed in 0..just over kSpeedTop knots.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/keycodes.h"
#include "protocol/catalogue.h"
#include "service/inject_menu.h"
#include "service/service_commands.h"

namespace vorn {

namespace {

// The heading starts just above 0; a first 'h' takes it to -0.99999, which speed_key wraps to 359.
constexpr double kHeadingStart = 0.00001;
constexpr int kStepPeriodStartMs = 250;
constexpr double kSpeedStep = 0.01;
constexpr double kSpeedTop = 3.0;
constexpr double kKnotKmh = 1.852;
constexpr int kHeadingTop = 359;
constexpr int kPacingPauseMs = 43;

constexpr const char kGga[] = "$--GGA,063630.00,5925.00,N,1028.00,E,1,08,0.0,0.0,M,0.0,M,0.0,0000";
constexpr const char kPacing[] = "$PQDV,?";
constexpr const char kHints[] =
    "\n + or - to change speed increment,  > or < to change time, h or H for head\n\n";

// The catalogue text goes out as it stands through link_write, not through send_sentence.
void write_raw(UnitSession& s, const char* text) {
  link_write(*s.link, reinterpret_cast<const uint8_t*>(text), static_cast<int>(std::strlen(text)));
}

void send_gga(UnitSession& s) {
  console_print(s.con,
                "\nSend $--GGA,063630.00,5925.00,N,1028.00,E,1,08,0.0,0.0,M,0.0,M,0.0,0000*5D to "
                "MRU");
  console_print(s.con, "%s", kHints);
  console_print(s.con, "%s", kGga);
  send_sentence(*s.proto, kGga);
}

// The clock's seconds are read as UTC; the time field is hhmmss with a fixed fraction, so 06:36:30
// gives 063630.123, and the month is counted from 1.
void send_zda(UnitSession& s) {
  const std::time_t now = static_cast<std::time_t>(s.clock->calendar_seconds());
  std::tm t{};
  gmtime_r(&now, &t);
  char text[64];
  std::snprintf(text, sizeof text, "$EBZDA,%06ld.123,%d,%d,%d,0,0",
                static_cast<long>(t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec), t.tm_mday,
                t.tm_mon + 1, t.tm_year + 1900);
  console_print(s.con, "%s", text);
  send_sentence(*s.proto, text);
}

// The sentence goes out every 43 ms until a key waits; key_wait then takes that key so the submenu
// does not see it.
void pacing(UnitSession& s) {
  while (key_poll(s.con) == 0) {
    write_one_datagram(*s.link, kPacing);
    pause_ms(s.con, kPacingPauseMs);
  }
  key_wait(s.con);
}

}  // namespace

void write_one_datagram(UnitLink& link, const char* text) {
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n; ++i) {
    // Setting the gather mode just before the last byte makes that byte send the whole sentence at
    // once; empty text writes nothing.
    if (i + 1 == n) link_set_gather_mode(link, kGatherSendNext);
    link_write_byte(link, static_cast<uint8_t>(text[i]));
  }
}

void speed_step(SpeedStream& st) {
  st.speed += st.step;
  // The top is checked only after adding, so the speed passes kSpeedTop by up to one step before
  // it turns (3.00 to 3.01 with a 0.01 step).
  if (st.speed > kSpeedTop) st.step = -st.step;
  if (st.speed < 0) {
    st.step = -st.step;
    st.speed = 0;
  }
}

bool speed_key(SpeedStream& st, int key) {
  switch (key) {
    case '+': st.step *= 2; break;
    case '-': st.step /= 2; break;
    case '>': st.period_ms *= 2; break;
    case '<': st.period_ms /= 2; break;
    case 'H': st.heading += 1; break;
    case 'h': st.heading -= 1; break;
    // '.' returns before the heading wrap; other unlisted keys leave the stream unchanged.
    case '.': return false;
    default: break;
  }
  if (st.heading > kHeadingTop) st.heading = 0;
  if (st.heading < 0) st.heading = kHeadingTop;
  return true;
}

void speed_stream(UnitSession& s, SpeedStream& st) {
  console_print(s.con, "\nSend $EBVTG,0,T,0,M,x.xx,N,y.yy,K  and $EBHDT,h.hh,T to MRU");
  console_print(s.con, "%s", kHints);
  for (;;) {
    char line[160];
    // Each period sends the VTG and the HDT sentences, each ending in CR LF, as one datagram.
    std::snprintf(line, sizeof line, "$EBVTG,0,T,0,M,%6.4f,N,%6.4f,K\r\n$EBHDT,%6.4f,T\r\n",
                  st.speed, st.speed * kKnotKmh, st.heading);
    console_print(s.con, "\r$EBVTG,0,T,0,M,%6.4f,N,%6.4f,K  $EBHDT,%6.4f,T   ", st.speed,
                  st.speed * kKnotKmh, st.heading);
    write_one_datagram(*s.link, line);
    pause_ms(s.con, static_cast<int>(st.period_ms));
    speed_step(st);
    // The key is read only after the pause and the speed step, so it takes effect from the next
    // period.
    if (key_poll(s.con) != 0 && !speed_key(st, key_wait(s.con))) return;
  }
}

void cmd_inject_menu(UnitSession& s) {
  console_clear(s.con);
  SpeedStream st;
  st.heading = kHeadingStart;
  st.period_ms = kStepPeriodStartMs;
  for (;;) {
    console_print(s.con, "\n    - eh ? ");
    int key = key_wait(s.con);
    // Upper-case letters are folded to lower case, so 'G' acts as 'g'.
    if (key >= 'A' && key <= 'Z') key = key - 'A' + 'a';
    console_clear(s.con);
    // Speed and step restart with every choice, while the heading and period carry over from the
    // last stream.
    st.speed = 0;
    st.step = kSpeedStep;
    switch (key) {
      case 'g': write_raw(s, cat::kRawTest9); break;
      case 'l': send_gga(s); break;
      case 'n': speed_stream(s, st); break;
      case 'p': pacing(s); break;
      case 't':
        write_raw(s, cat::kRawTest21);
        write_raw(s, cat::kRawTest28);
        break;
      case 'u': write_raw(s, cat::kRawTest28); break;
      case 'z': send_zda(s); break;
      case '.': return;
      default: break;
    }
  }
}

}  // namespace vorn
