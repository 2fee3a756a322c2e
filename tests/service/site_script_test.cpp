// The site's tool scripts and the main menu's service keys: Alt-q runs
// tlsvorn.sh from the share with its argument as data (no shell reads it),
// reports its exit status, says so when the script is missing, and asks for
// the service right; Alt-F of the test menu runs FtpMruSw.sh; T opens the
// test menu, Alt-t the terminal, and the help has the test menu's page.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "console/keycodes.h"
#include "frame/commands.h"
#include "frame/main_menu.h"
#include "service_fixture.h"

namespace vorn::service_test {
namespace {

class SiteScript : public ServiceFixture {
 protected:
  // Writes an executable script under the share's tools/vorn/.
  void script(const std::string& name, const std::string& body) {
    const std::string dir = share_ + "/tools/vorn";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    ::chmod(path.c_str(), 0755);
  }
  void main_key(int key) {
    MenuState state;
    bind_main_menu(app(), state);
    menu_dispatch(app(), state, key);
  }
  // The address the tool hands the script: shell syntax that must stay data.
  const std::string address_ = "127.0.0.1 $(touch pwned); echo `id`";
};

TEST_F(SiteScript, AltQRunsTheToolScriptWithItsArgumentAsData) {
  script("tlsvorn.sh", "printf '%s\\n' \"$#\" \"$@\" > \"$VORN_SHARE/args.txt\"\n");
  app().settings.access_level = 2;
  app().settings.unit_address_text = address_;
  keys(kQuiet);
  main_key(key::alt('q'));
  EXPECT_TRUE(screen_has("run vorn tool script: " + share_.substr(0, 40)));
  EXPECT_TRUE(screen_has("OK"));
  EXPECT_FALSE(screen_has("NOT OK"));
  EXPECT_EQ(file_text(share_ + "/args.txt"), "1\n" + address_ + "\n");
  EXPECT_FALSE(std::filesystem::exists(share_ + "/pwned"));
}

TEST_F(SiteScript, FailingOrMissingScriptIsNotOk) {
  app().settings.access_level = 2;
  keys(kQuiet);
  main_key(key::alt('q'));
  EXPECT_TRUE(screen_has(" - cannot run "));
  EXPECT_TRUE(screen_has("NOT OK"));
  console_clear(app().con);
  script("tlsvorn.sh", "exit 3\n");
  main_key(key::alt('q'));
  EXPECT_TRUE(screen_has("NOT OK"));
}

TEST_F(SiteScript, AltQNeedsTheServiceRight) {
  script("tlsvorn.sh", "touch \"$VORN_SHARE/ran\"\n");
  app().settings.access_level = 1;
  keys("x\n" + kQuiet);
  main_key(key::alt('q'));
  EXPECT_TRUE(screen_has("Wrong authorization level"));
  EXPECT_FALSE(std::filesystem::exists(share_ + "/ran"));
}

// On a UDP link Alt-F of the test menu runs FtpMruSw.sh with the unit's address.
TEST_F(SiteScript, TestMenuAltFRunsTheFtpScript) {
  connect(sample("current.unit"));
  script("FtpMruSw.sh", "printf '%s\\n' \"$@\" > \"$VORN_SHARE/ftp.txt\"\n");
  app().settings.access_level = 2;
  run_test_menu("<Alt-f>\n<Return>\n");
  EXPECT_EQ(file_text(share_ + "/ftp.txt"), "127.0.0.1\n");
}

TEST_F(SiteScript, MainMenuOpensTheTestMenuAndTheTerminal) {
  connect(sample("current.unit"));
  play("<screen>\n<Esc>\n" + kQuiet);
  main_key('T');
  EXPECT_TRUE(dumped(" 0  Supply Power Off"));
  EXPECT_TRUE(dumped(" aY Binary enable"));
  EXPECT_TRUE(dumped(" -eh ?"));
  std::filesystem::remove(dumps_path());
  play("<screen>\n<Esc>\n" + kQuiet);
  main_key(key::alt('t'));
  EXPECT_TRUE(dumped("Transp MRU "));
  EXPECT_TRUE(dumped(" - Transparent mode. Toggle HEX:altH.  Log2file: ctrlL.  Quit: 'ESC'"));
  EXPECT_FALSE(unit().output_on());
}

TEST_F(SiteScript, HelpHasTheTestMenuAsPageFour) {
  play("<PgDn>\n<PgDn>\n<PgDn>\n<screen>\n<Esc>\n" + kQuiet);
  console_set_window(app().con, 1, 1, 80, 40);
  help_pager(app());
  EXPECT_TRUE(dumped("Vorn test menu:"));
  EXPECT_TRUE(dumped("Quit or Esc to leave        4 "));
}

}  // namespace
}  // namespace vorn::service_test
