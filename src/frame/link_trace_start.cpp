// The start of the run's link trace (see link_trace_start.h).
#include "frame/link_trace_start.h"

#include <cstdlib>

namespace vorn {
namespace {
// 1 << 20 = 1048576 bytes, so -L5 gives a limit of 5242880 bytes.
constexpr uint64_t kBytesPerMib = uint64_t{1} << 20;
}  // namespace

std::string trace_link_text(const Settings& s) {
  if (s.com_port < 0) return "asked";  // start-up's COM port prompt decides
  if (s.com_port == 0) return "udp " + s.unit_address_text + ":" + std::to_string(s.udp_port);
  // A baud_index outside the table, such as -1 before a rate was chosen, falls back to
  // kDefaultBaudIndex. The table holds hundreds of bit/s, so 96 gives "9600".
  const int row = s.baud_index >= 0 && s.baud_index < kBaudCount ? s.baud_index : kDefaultBaudIndex;
  return "serial COM" + std::to_string(s.com_port) + " " +
         std::to_string(kBaudTable[row].hundreds * 100);
}

void start_link_trace(App& app) {
  std::string path = app.settings.trace_file;
  // The environment variable is read only when -W left trace_file empty.
  if (path.empty())
    if (const char* env = std::getenv("VORN_TRACE")) path = env;
  if (path.empty()) return;
  TraceHeader header;
  header.program = kVersionText;
  header.link = trace_link_text(app.settings);
  for (const std::string& word : app.option_words) header.options.push_back(shown_option_word(word));
  // A limit of zero or less uses kTraceDefaultLimit.
  const uint64_t limit = app.settings.trace_limit_mib > 0
                             ? static_cast<uint64_t>(app.settings.trace_limit_mib) * kBytesPerMib
                             : kTraceDefaultLimit;
  if (!trace_open(app.link->trace, *app.clock, path, header, limit))
    console_print(app.con, "\n - cannot write the trace %s", path.c_str());
}

}  // namespace vorn
