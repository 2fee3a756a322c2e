// Running a site program with posix_spawn and a bounded wait (see process.h).
#include "platform/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>

// The spawned program inherits this process's environment through environ.
extern char** environ;

namespace vorn {

namespace {

void sleep_real_ms(int ms) {
  timespec t{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  nanosleep(&t, nullptr);
}

// A normal exit answers its exit code. Any other end seen here, a death by signal, answers
// kRunSignalled.
int status_result(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return kRunSignalled;
}

}  // namespace

// A path that is not executable answers kRunNotStarted without spawning. Otherwise the child is
// polled every kRunPollMs, with between called each time, until it exits or limit_ms passes. On
// time-out it is killed with SIGKILL and reaped, so no zombie remains, and the call answers
// kRunTimedOut.
int run_program(const std::string& path, const std::vector<std::string>& args, int limit_ms,
                const std::function<void()>& between) {
  if (access(path.c_str(), X_OK) != 0) return kRunNotStarted;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ) != 0)
    return kRunNotStarted;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status_result(status);
    // A waitpid failure also answers kRunNotStarted.
    if (done < 0) return kRunNotStarted;
    const auto spent = std::chrono::steady_clock::now() - start;
    // A limit_ms of 0 or less ends the wait after the first check, killing a child that has not
    // already exited.
    if (spent >= std::chrono::milliseconds(limit_ms)) break;
    if (between) between();
    sleep_real_ms(kRunPollMs);
  }
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  return kRunTimedOut;
}

}  // namespace vorn
