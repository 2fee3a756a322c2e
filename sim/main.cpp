// vorn-sim: plays one or more units on UDP and pseudo-terminals, from unit
// description files, until SIGINT or SIGTERM. It says on standard output, one
// flushed line each, where it listens; its log lines go to standard error.
#include <cstdio>
#include <string>
#include <vector>

#include "replay.h"
#include "server.h"

int main(int argc, char** argv) {
  using namespace vorn::sim;
  Options options;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (auto e = parse_options(args, options)) {
    std::fprintf(stderr, "vorn-sim: %s\n%s", e->c_str(), usage_text().c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(version_text().c_str(), stdout);
    return 0;
  }
  const auto listen = [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  };
  if (!options.replay.empty())
    return run_replay(options.replay, options.units[0].udp, options.units[0].pty, listen,
                      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  vorn::SystemClock clock;
  Server server(clock);
  server.on_listen = listen;
  if (!options.quiet)
    server.on_log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
  for (const UnitSetup& setup : options.units) {
    if (auto e = server.add_unit(setup)) {
      std::fprintf(stderr, "vorn-sim: %s\n", e->c_str());
      return 1;
    }
  }
  if (!options.scanner.empty()) {
    if (auto e = server.add_scanner(options.scanner, options.scan_file)) {
      std::fprintf(stderr, "vorn-sim: %s\n", e->c_str());
      return 1;
    }
  }
  if (auto e = server.open_bench(options.bench)) {
    std::fprintf(stderr, "vorn-sim: %s\n", e->c_str());
    return 1;
  }
  if (!options.record.empty()) {
    if (auto e = server.record(options.record, options.words)) {
      std::fprintf(stderr, "vorn-sim: %s\n", e->c_str());
      return 1;
    }
  }
  return server.run();
}
