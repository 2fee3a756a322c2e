// The PPS and time information view: polls the unit's PPS state every
// 200 ms and draws its pulse picture, duty, count and status bits.
//
// Kept true: the receiver's silence limit is short only while the view
// polls and is the caller's again on every way out; every poll ends within
// its period; only the answer to this request is drawn.
#include "service/pps_info.h"

#include "protocol/answer_wait.h"
#include "protocol/catalogue.h"
#include "service/service_screen.h"

namespace vorn {

namespace {

using namespace cat;

constexpr int kPollPeriodMs = 200;
// The unit answers within a few milliseconds; a longer silence is a miss,
// and the period still holds (the rest of it is paused).
constexpr int kPollLimitMs = 150;
constexpr int kMissLimit = 10;  // more misses than this in a row are reported
constexpr int kDutyAt = 4, kStatusAt = 8;
constexpr int kPictureRow = 3, kDutyRow = 5, kStatusFirstRow = 6, kTurnRow = 16;
constexpr int kCountShift = 16;
constexpr uint32_t kCountMask = 0x7FFF;
constexpr char kTurnMarks[] = {'-', '\\', '|', '/'};

// The status rows: the bit, its text when set and when clear (the other
// being blanks of the row's width).
struct StatusRow {
  uint32_t bit;
  const char* set;
  const char* clear;
};
constexpr StatusRow kRows[kPpsStatusRows] = {
    {0x001, "           ", "no PPS used"},
    {0x002, "LOW level", "           "},
    {0x004, "Inversion supported", "                    "},
    {0x008, "Inversion used", "              "},
    {0x010, "Time Sync", "           "},
    {0x020, "Clock Sync", "           "},
    {0x040, "NTP used", "           "},
    {0x100, "NTP Brakven", "           "},
    {0x080, "           ", "PPS OK"},
};

uint32_t be32_at(const RxFrame& f, int at) {
  return uint32_t{f[at]} << 24 | uint32_t{f[at + 1]} << 16 | uint32_t{f[at + 2]} << 8 | f[at + 3];
}

void draw(Console& con, const PpsReport& r, int turn) {
  console_print_at(con, 1, kPictureRow, "%s", pps_picture(r.duty));
  console_print_at(con, 1, kDutyRow, "duty %4d    pps %4d ", r.duty, pps_count(r.status));
  for (int row = 0; row < kPpsStatusRows; ++row) {
    console_goto(con, 1, kStatusFirstRow + row);
    console_puts_plain(con, pps_status_text(r.status, row));
  }
  console_print_at(con, 1, kTurnRow, "%c", kTurnMarks[turn % sizeof kTurnMarks]);
}

// One request and one item read: true with the report for the answer.
bool poll_once(UnitSession& s, PpsReport& report) {
  CommandFrame f = command_frame({kCmdRead, kReadPpsInfo, 0});
  send_frame(*s.link, f);
  RxFrame answer{};
  const int result = rx_receive(s.rx, *s.link, answer);
  return pps_report(result, answer, report);
}

}  // namespace

bool pps_report(int result, const RxFrame& answer, PpsReport& report) {
  if (result != kRxBinary || answer[0] != kKindData || answer[2] != kCmdRead ||
      answer[3] != kReadPpsInfo)
    return false;
  report.duty = static_cast<int32_t>(be32_at(answer, kDutyAt));
  report.status = be32_at(answer, kStatusAt);
  return true;
}

const char* pps_picture(int32_t duty) {
  if (duty >= 998) return ": ---------------------";
  if (duty > 500) return ": -------___-----------";
  if (duty > 2) return ": _______---___________";
  return ": _____________________";
}

int pps_count(uint32_t status) { return static_cast<int>((status >> kCountShift) & kCountMask); }

const char* pps_status_text(uint32_t status, int row) {
  const StatusRow& r = kRows[row];
  return (status & r.bit) != 0 ? r.set : r.clear;
}

int pps_info(UnitSession& s) {
  Console& con = s.con;
  link_purge(*s.link);
  service_header_note(con, 2, 1, "PPS info                    ");
  ScopedPollLimit limit(s.rx, kPollLimitMs);
  int misses = 0;
  int turn = 0;
  while (!key_poll(con)) {
    const int64_t started = s.clock->monotonic_ms();
    PpsReport report;
    if (poll_once(s, report)) {
      misses = 0;
      draw(con, report, turn++);
    } else if (++misses > kMissLimit) {
      console_print(con, "\nNo answer from Unit");
      key_wait(con);
      misses = 0;
    }
    const int64_t spent = s.clock->monotonic_ms() - started;
    if (spent < kPollPeriodMs) pause_ms(*s.link, static_cast<int>(kPollPeriodMs - spent));
  }
  return key_wait(con);
}

}  // namespace vorn
