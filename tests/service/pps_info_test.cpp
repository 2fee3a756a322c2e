// The PPS view against the simulated unit: the pulse pictures, the status
// rows, the turning mark, the report of a silent unit and the receiver's
// silence limit around the view.
#include <cstring>

#include "service/pps_info.h"
#include "channel_fixture.h"

namespace vorn::channel_test {
namespace {

struct PictureCase {
  int32_t duty;
  const char* picture;
};

TEST(PpsInfo, DutyValuesGiveTheFourPictures) {
  const PictureCase cases[] = {{998, ": ---------------------"},
                               {501, ": -------___-----------"},
                               {3, ": _______---___________"},
                               {2, ": _____________________"}};
  for (const PictureCase& c : cases) {
    sim::UnitDescription d = sample("current.unit");
    d.service_sim.pps_duty = c.duty;
    d.service_sim.pps_status = 0x002A0001;  // count 42
    MemoryBench b(d);
    b.keys("<wait 500>\nk\n");
    EXPECT_EQ(pps_info(b.s), 'k');
    EXPECT_EQ(b.work_row(3).substr(0, 23), c.picture) << c.duty;
    char duty[32];
    std::snprintf(duty, sizeof duty, "duty %4d    pps   42 ", c.duty);
    EXPECT_EQ(b.work_row(5).substr(0, 22), duty);
  }
}

struct StatusCase {
  uint32_t status;
  std::vector<const char*> rows;  // rows 6..14 as shown
};

TEST(PpsInfo, StatusBitsShowTheirTexts) {
  const StatusCase cases[] = {
      {0x80,
       {"no PPS used", "           ", "                    ", "              ", "           ",
        "           ", "           ", "           ", "           "}},
      {0x01,
       {"           ", "           ", "                    ", "              ", "           ",
        "           ", "           ", "           ", "PPS OK"}},
      {0x17E,
       {"no PPS used", "LOW level", "Inversion supported", "Inversion used", "Time Sync",
        "Clock Sync", "NTP used", "NTP Brakven", "PPS OK"}},
  };
  for (const StatusCase& c : cases) {
    sim::UnitDescription d = sample("current.unit");
    d.service_sim.pps_status = c.status;
    MemoryBench b(d);
    b.keys("<wait 300>\nq\n");
    pps_info(b.s);
    for (int i = 0; i < kPpsStatusRows; ++i) {
      const std::string expected = std::string(c.rows[i]) + std::string(80 - std::strlen(c.rows[i]), ' ');
      EXPECT_EQ(b.work_row(6 + i), expected) << std::hex << c.status << " row " << i;
    }
  }
}

TEST(PpsInfo, HeaderAndTurningMark) {
  MemoryBench b(sample("current.unit"));
  b.keys("<wait 700>\nq\n");  // four answers: the mark turned to "/"
  EXPECT_EQ(pps_info(b.s), 'q');
  EXPECT_EQ(b.row(1).substr(1, 28), "PPS info                    ");
  EXPECT_EQ(b.work_row(16)[0], '/');
}

// Eleven misses in a row, 200 ms each, before the report; a key, and the count starts again.
TEST(PpsInfo, SilentUnitIsReportedAfterElevenPolls) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.silent = true;
  {
    MemoryBench b(d);
    b.keys("<wait 1900>\nk\n");  // before the eleventh poll begins (2000 ms)
    EXPECT_EQ(pps_info(b.s), 'k');
    EXPECT_FALSE(b.shows("No answer from Unit"));
  }
  MemoryBench b(d);
  b.s.rx.poll_limit = 777;
  b.keys("<wait 2300>\nk\n<wait 1500>\nq\n");
  EXPECT_EQ(pps_info(b.s), 'q');
  int shown = 0;
  for (int r = 1; r <= 40; ++r) shown += b.row(r).find("No answer from Unit") != std::string::npos;
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(b.s.rx.poll_limit, 777);
}

}  // namespace
}  // namespace vorn::channel_test
