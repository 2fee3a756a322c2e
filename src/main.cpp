// vorn: the program entry. Builds the App with the real clock and the front
// end the environment asks for (a window or this terminal), opens the session
// transcript when one is asked for, plays a key script when VORN_KEYS names
// one, and turns the end of the run into the exit code.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "console/transcript.h"
#include "frame/app.h"
#include "frame/settings.h"
#include "platform/clock.h"
#include "platform/sdl_frontend.h"
#include "platform/term_frontend.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const vorn::LaunchOptions launch = vorn::launch_options(args);
  const char* transcript_path = std::getenv("VORN_TRANSCRIPT");
  if (!launch.transcript.empty()) transcript_path = launch.transcript.c_str();
  vorn::Transcript transcript;
  if (transcript_path && *transcript_path && !transcript.open(transcript_path)) {
    std::fprintf(stderr, "vorn: cannot open transcript %s\n", transcript_path);
    return 1;
  }
  vorn::SystemClock clock;
  const vorn::FrontendEnv env =
      vorn::process_frontend_env(launch.frontend.empty() ? nullptr : launch.frontend.c_str());
  std::unique_ptr<vorn::Frontend> frontend = vorn::choose_frontend(env) ==
                                                     vorn::FrontendKind::Terminal
                                                 ? vorn::make_term_frontend()
                                                 : vorn::make_sdl_frontend();
  auto owner = std::make_unique<vorn::App>();  // large; lives for the whole run
  vorn::App& app = *owner;
  vorn::KeyScript script;
  const char* keys = std::getenv("VORN_KEYS");
  const char* screen = std::getenv("VORN_SCREEN");
  if (keys && !vorn::KeyScript::load(keys, script)) {
    std::fprintf(stderr, "vorn: cannot read key script %s\n", keys);
    return 1;
  }
  script.screen_path = screen ? screen : "";
  vorn::app_reset(app, clock, *frontend);
  if (transcript.is_open()) app.con.transcript = &transcript;
  if (keys) app.con.script = &script;
  bool script_ended = false;  // the console already wrote the final dump
  app.con.on_script_end = [&script_ended] {
    script_ended = true;
    throw vorn::ProgramExit{0};
  };
  app.program_name = argv[0];

  const int code = vorn::program_run(app, args);
  if (!script.screen_path.empty() && !script_ended)
    vorn::write_screen_dump(app.con, script.screen_path);
  transcript.close();
  return code;
}
