// The rate gyro frequency check: a unit built with three MRG gyro modules
// (models 005, 008, 015) needs modules whose resonance frequencies lie far
// enough apart. The frequencies come from the production file that lists
// every module by serial number.
#pragma once

#include <istream>
#include <string>

#include "session/unit_session.h"

namespace vorn {

// The three frequencies found, and the result line built from them.
struct GyroFrequencies {
  double roll = 0, pitch = 0, yaw = 0;
};
std::string mrg_frequency_text(const GyroFrequencies& f);
// Reads the frequencies of the three serial numbers from the file's lines
// "%ld,%lf,%lf"; false unless all three were found.
bool read_mrg_frequencies(std::istream& in, const long serials[3], GyroFrequencies& out);

// 1 with session.production.gyro_text set, or -1 (not three MRG modules, no
// file, a module missing from it).
int mrg_frequency_check(UnitSession& session);

}  // namespace vorn
