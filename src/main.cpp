// vorn: the program entry. Builds the App with the real clock and the SDL
// front end, plays a key script when VORN_KEYS names one, and turns the
// end of the run into the exit code.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "frame/app.h"
#include "platform/clock.h"
#include "platform/sdl_frontend.h"

int main(int argc, char** argv) {
  vorn::SystemClock clock;
  std::unique_ptr<vorn::Frontend> frontend = vorn::make_sdl_frontend();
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
  if (keys) app.con.script = &script;
  bool script_ended = false;  // the console already wrote the final dump
  app.con.on_script_end = [&script_ended] {
    script_ended = true;
    throw vorn::ProgramExit{0};
  };
  app.program_name = argv[0];

  std::vector<std::string> args(argv + 1, argv + argc);
  const int code = vorn::program_run(app, args);
  if (!script.screen_path.empty() && !script_ended)
    vorn::write_screen_dump(app.con, script.screen_path);
  return code;
}
