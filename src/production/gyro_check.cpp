// The rate gyro frequency check (see gyro_check.h).
#include "production/gyro_check.h"

#include <cstdio>
#include <fstream>

#include "console/file_helpers.h"
#include "console/number_text.h"
#include "session/paths.h"

namespace vorn {

namespace {

// Sensor codes counted as MRG modules. All three rate sensors must be one of these, or the check
// answers -1 before opening the file.
constexpr int kMrgModels[] = {5, 8, 15};
constexpr size_t kLineCap = 255;
// Frequency differences below these bring the modules too close (Hz).
constexpr double kPitchRollMin = 11;
constexpr double kPitchYawMin = 22;
constexpr double kRollYawMin = 11;

bool is_mrg(int code) {
  for (int m : kMrgModels)
    if (m == code) return true;
  return false;
}

// The result digit follows '^' in the text: '5' for a difference below its minimum, '3' for one at
// or above it.
char colour(double difference, double minimum) { return difference < minimum ? '5' : '3'; }

}  // namespace

std::string mrg_frequency_text(const GyroFrequencies& f) {
  // The differences are signed, so a negative one is always below its minimum and marked. For
  // example, pitch 30 and roll 25 give P-R 5.0, which is below 11 and gets '5'.
  const double pr = f.pitch - f.roll, py = f.pitch - f.yaw, ry = f.roll - f.yaw;
  return format_text("Mrg freq:^1 %5.1f %5.1f %5.1f   ^%cP-R: %4.1f   ^%cP-Y: %4.1f   ^%cR-Y: %4.1f",
                     f.roll, f.pitch, f.yaw, colour(pr, kPitchRollMin), pr,
                     colour(py, kPitchYawMin), py, colour(ry, kRollYawMin), ry);
}

bool read_mrg_frequencies(std::istream& in, const long serials[3], GyroFrequencies& out) {
  double* slots[3] = {&out.roll, &out.pitch, &out.yaw};
  bool found[3] = {};
  std::string line;
  // Reading stops once all three serials are found or the lines run out. Lines that are not three
  // comma-separated numbers are skipped.
  while (!(found[0] && found[1] && found[2]) && read_text_line(in, line, kLineCap)) {
    long serial = 0;
    double unused = 0, frequency = 0;
    if (std::sscanf(line.c_str(), "%ld,%lf,%lf", &serial, &unused, &frequency) != 3) continue;
    // There is no break: equal serials let one line fill several slots. A later line with a found
    // serial overwrites it while others are still missing.
    for (int i = 0; i < 3; ++i) {
      if (serial != serials[i]) continue;
      *slots[i] = frequency;
      found[i] = true;
    }
  }
  return found[0] && found[1] && found[2];
}

int mrg_frequency_check(UnitSession& session) {
  const UnitInfo& info = session.info;
  long serials[3];
  for (int i = 0; i < 3; ++i) {
    if (!is_mrg(info.sensors[i].code)) return -1;
    serials[i] = static_cast<long>(info.sensors[i].serial);
  }
  std::ifstream in(site_path(session.production.options.mrg_frequency_file));
  if (!in) return -1;
  GyroFrequencies f;
  if (!read_mrg_frequencies(in, serials, f)) return -1;
  session.production.gyro_text = mrg_frequency_text(f);
  return 1;
}

}  // namespace vorn
