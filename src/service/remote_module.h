// The remote module panel: the module's reports, its commands and its log.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "session/unit_session.h"

namespace vorn {

// Runs the panel until Esc, "." or "q", or a snooze command in operation mode 2.
void remote_module_panel(UnitSession& session);

// The module's status report (sentence 31) as the panel keeps it.
constexpr size_t kModuleStateMax = 6;
constexpr size_t kModuleFlagsMax = 28;
constexpr int kModuleReals = 5;
constexpr int kModuleStatusValid = 8;  // fields up to the fifth real
constexpr double kModuleRealStart = 0.01;
struct ModuleStatus {
  std::string state;  // "SLEEP1" .. "SLEEP4", "SYSON"
  int counter = 0;
  std::string flags;  // "LED", "MBR", "ETH", "MRU", "SPT", "LOC", "CHG", "HEA" as substrings
  std::array<double, kModuleReals> reals{kModuleRealStart, kModuleRealStart, kModuleRealStart,
                                         kModuleRealStart, kModuleRealStart};
  int operation_mode = 0;
  int active = 1;
  int power = 0;
};
// Reads the fields after "$PQDV,31,": state, counter, flags, five reals,
// operation mode, active flag, power flag, split at commas (a "*hh" check
// and the line end are not part of the last field). The state and the flags
// are cut to their sizes. Fields are taken in order until one does not read;
// answers how many did (11 at most). Fields that did not read keep their value.
int parse_module_status(std::string_view text, ModuleStatus& status);
// Reads the fields after "$PQDV,30,": a value the panel ignores, then the
// three load cells; answers how many of the four read.
int parse_load_cells(std::string_view text, std::array<double, 3>& cells);

}  // namespace vorn
