// Starts the run's link trace when -W or VORN_TRACE names a file: the
// header names the program version, the option words (access codes hidden,
// as on the screen) and the link the options chose.
#pragma once

#include <string>

#include "frame/app.h"

namespace vorn {

// The link as the options give it: "serial COM<n> <bit/s>", "udp
// <address>:<port>", or "asked" when the COM port prompt decides.
std::string trace_link_text(const Settings& s);
// Opens the trace (-W wins over VORN_TRACE); a file that cannot be made is
// named on the console and the run goes on without a trace.
void start_link_trace(App& app);

}  // namespace vorn
