// A whole App on a virtual clock and a window-less front end, with keys
// played from a script text. A spent script ends the run like a headless
// program run: ProgramExit{0}.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "console/frontend.h"
#include "console/key_script.h"
#include "frame/app.h"
#include "platform/clock.h"

namespace vorn::testing {

class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    app_ = std::make_unique<App>();
    app_reset(*app_, clock_, frontend_);
    app_->con.on_script_end = [] { throw ProgramExit{0}; };
    console_open(app_->con, 0);
    apply_style(app_->con, 5);
    console_layout(app_->con);
  }
  // Plays the script text (one item per line) as the keys of the run.
  void keys(const std::string& text) {
    script_ = KeyScript::parse(text);
    app_->con.script = &script_;
  }
  // The text of a console row (1-based).
  std::string row(int r) const { return console_row_text(app_->con, r); }
  // True when some row of the screen holds the text.
  bool screen_has(const std::string& text) const {
    for (int r = 1; r <= app_->con.rows; ++r)
      if (row(r).find(text) != std::string::npos) return true;
    return false;
  }
  App& app() { return *app_; }

  VirtualClock clock_;
  NullFrontend frontend_;
  KeyScript script_;
  std::unique_ptr<App> app_;
};

}  // namespace vorn::testing
