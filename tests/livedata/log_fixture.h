// Shared pieces of the log and ring tests: a unit session on a virtual
// clock with the live-data record, the prompts answered from a key script,
// a scratch directory that is the working directory while a test runs (log
// names are relative, as the operator types them), and a channel made in
// the session's configuration.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "lib/session_stack.h"
#include "livedata/live_data.h"
#include "livedata/log_file.h"
#include "livedata/telegrams.h"

namespace vorn::testing {

// Thrown when the key script runs out: a prompt the test did not expect.
struct ScriptSpent {};

// A scratch directory that is the working directory while it lives.
class ScratchDir {
 public:
  ScratchDir() {
    char pattern[] = "/tmp/vorn-log-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
      ADD_FAILURE() << "no scratch directory";
      return;
    }
    path = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path);
  }
  ~ScratchDir() {
    if (path.empty()) return;
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  std::string path;

 private:
  std::filesystem::path previous_;
};

class LogBench : public ::testing::Test {
 protected:
  void SetUp() override {
    live_data_reset(live);
    con().on_script_end = [] { throw ScriptSpent{}; };
    console_layout(con());
  }
  void TearDown() override { live.log = LogState{}; }

  Console& con() { return stack.session.con; }
  UnitSession& session() { return stack.session; }

  // The answers, each followed by Return, as the keys of the prompts.
  void answers(std::initializer_list<std::string> list) {
    std::string text;
    for (const std::string& a : list) text += (a.empty() ? "" : a + "\n") + "<Return>\n";
    script = KeyScript::parse(text);
    con().script = &script;
  }

  // A channel of the variables in slot 2 (COM3), its description built.
  void channel(std::initializer_list<ChannelVar> vars, int16_t interval = 10) {
    ChannelConfig ch;
    ch.protocol = cfg::kProtocolDazoza;
    ch.token = 7;
    ch.interval = interval;
    ch.var_count = static_cast<int16_t>(vars.size());
    int i = 0;
    for (const ChannelVar& v : vars) ch.vars[i++] = v;
    stack.session.config.channels[2] = ch;
    telegram_spec_from_channel(stack.session.config, 2, desc);
  }

  int open_log(long max_first = kLiveLogFirstMax) {
    return log_open(session(), live, desc, 2, max_first);
  }

  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static std::string golden(const std::string& name) {
    return read(std::string(VORN_SOURCE_DIR) + "/tests/livedata/golden/" + name);
  }
  static std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
      out.push_back(text.substr(start, end - start));
    return out;
  }
  bool screen_has(const std::string& text) const {
    for (int r = 1; r <= stack.session.con.rows; ++r)
      if (console_row_text(stack.session.con, r).find(text) != std::string::npos) return true;
    return false;
  }

  VirtualClock clock;
  SessionStack stack{clock};
  LiveData live;
  KeyScript script;
  TelegramSpec desc;
  ValueSlots slots;
  ScratchDir dir;
};

}  // namespace vorn::testing
