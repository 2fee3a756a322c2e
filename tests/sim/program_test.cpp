// The vorn-sim program itself: it says where it listens, serves a unit on
// UDP loopback and a pseudo-terminal, refuses a bad command line, and ends
// cleanly (exit code 0, symlink removed) on SIGTERM.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "sim_fixture.h"

// Declared so that posix_spawn hands the child this process's environment, including
// VORN_NET_LOOPBACK_ONLY set by the first test.
extern char** environ;

namespace vorn::sim::test {
namespace {

using namespace cat;

// Each byte of a line waits up to this long, so a silent program gives a short or empty line
// instead of a hang.
constexpr int kLineWaitMs = 5000;

// A spawned vorn-sim with read ends of its standard output and error; the destructor kills and
// reaps a child still running.
struct Program {
  pid_t pid = -1;
  int out = -1;
  int err = -1;

  // The child gets the pipe write ends as descriptors 1 and 2; the parent closes its own write
  // ends so reads see end of file once the child exits.
  bool start(const std::vector<std::string>& args) {
    int o[2], e[2];
    if (::pipe(o) != 0 || ::pipe(e) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, o[1], 1);
    posix_spawn_file_actions_adddup2(&fa, e[1], 2);
    posix_spawn_file_actions_addclose(&fa, o[0]);
    posix_spawn_file_actions_addclose(&fa, e[0]);
    std::vector<std::string> all = {std::string(VORN_BIN_DIR) + "/vorn-sim"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv needs char*, so the strings in all must outlive posix_spawn.
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    ::close(o[1]);
    ::close(e[1]);
    out = o[0];
    err = e[0];
    return rc == 0;
  }
  // One line of standard output, waiting at most kLineWaitMs.
  std::string line() {
    std::string s;
    char c;
    pollfd p{out, POLLIN, 0};
    while (::poll(&p, 1, kLineWaitMs) > 0 && ::read(out, &c, 1) == 1 && c != '\n') s += c;
    return s;
  }
  // Resets pid so the destructor does not kill a reaped process; a death by signal gives -1.
  int wait_exit() {
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  ~Program() {
    if (pid > 0) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
  }
};

TEST(SimProgram, ServesAUnitAndStopsOnSigterm) {
  setenv("VORN_NET_LOOPBACK_ONLY", "1", 1);
  const std::string unit = std::string(VORN_SOURCE_DIR) + "/sim/units/current.unit";
  const std::string com =
      (std::filesystem::temp_directory_path() / ("vorn_sim_prog" + std::to_string(::getpid())))
          .string();
  Program p;
  ASSERT_TRUE(p.start(
      {"--unit", unit, "--udp", "127.0.0.1:0", "--pty", com, "--quiet", "--status-interval", "0"}));
  const std::string udp = p.line();
  const std::string pty = p.line();
  // rfind at position 0 is a prefix check.
  ASSERT_EQ(udp.rfind("udp 127.0.0.1:", 0), 0u) << udp;
  ASSERT_EQ(pty.rfind("pty " + com + " -> /dev/pts/", 0), 0u) << pty;
  EXPECT_EQ(std::filesystem::read_symlink(com).string(), pty.substr(pty.find("-> ") + 3));
  const int port = std::stoi(udp.substr(udp.rfind(':') + 1));

  SystemClock clock;
  vorn::testing::SessionStack stack{clock};
  stack.session.command_pause = kCommandPauseUdpMs;
  UnitLink& link = *stack.session.link;
  ProtocolContext& ctx = *stack.session.proto;
  link.udp.system_port = true;
  link_open(link, 0, 0, kUdpLinkPortSwitch);
  // The tool side connects to the port parsed from the program's first line.
  ASSERT_GT(udp_open(link.udp, kUdpLinkEndpoint, "127.0.0.1", port, 1), 0);
  send_text(link, kRawBinaryOn);
  set_unit_output(ctx, 0);  // the unit streams until told otherwise
  RxFrame answer{};
  CommandFrame f = command_frame({kCmdIdentity});
  ASSERT_EQ(exchange_frame(ctx, f, 1, answer), 2);
  EXPECT_EQ(answer[0], kKindIdentity);

  ::kill(p.pid, SIGTERM);
  EXPECT_EQ(p.wait_exit(), 0);
  // symlink_status counts even a link whose target is gone.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(com)));
}

TEST(SimProgram, BadCommandLineSaysWhy) {
  Program p;
  ASSERT_TRUE(p.start({"--udp", "127.0.0.1:0"}));
  // Exit code 2 is expected for --udp before any --unit; stderr is read after the child has ended.
  EXPECT_EQ(p.wait_exit(), 2);
  char text[512] = {};
  ASSERT_GT(::read(p.err, text, sizeof text - 1), 0);
  EXPECT_NE(std::string(text).find("before the first --unit"), std::string::npos);
}

}  // namespace
}  // namespace vorn::sim::test
