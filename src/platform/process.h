// Running a site program: an executable file started directly with its
// arguments (posix_spawn, never a command interpreter), waited for within a
// time limit. The arguments reach the program as they are, each one word,
// whatever characters they hold.
//
// Kept true: no command string is ever built; the wait ends by the limit at
// the latest, a program still running then is stopped and reaped.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vorn {

// Results of run_program besides an exit status 0..255.
constexpr int kRunNotStarted = -1;  // missing, not executable, or the start failed
constexpr int kRunTimedOut = -2;    // still running at the limit: stopped
constexpr int kRunSignalled = -3;   // ended by a signal

// How often the wait looks at the program, and so how often `between` runs.
constexpr int kRunPollMs = 20;

// Starts path with args (argv[0] is path) and waits for it, up to limit_ms
// of real time, calling between (the caller keeps its screen alive there)
// once per look. Answers the exit status or a kRun code.
int run_program(const std::string& path, const std::vector<std::string>& args, int limit_ms,
                const std::function<void()>& between);

}  // namespace vorn
