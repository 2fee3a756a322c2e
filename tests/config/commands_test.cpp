// The configuration's main-menu commands and its start-up step, on a whole
// App whose link is an in-memory pipe to the simulated unit, all on the
// App's virtual clock; keys come from a script, the screen is read from the
// console's text grid.
#include "frame/config_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "config/cfu_reader.h"
#include "config_fixture.h"
#include "console/keycodes.h"
#include "frame/app_fixture.h"
#include "frame/contact_commands.h"
#include "frame/main_menu.h"

namespace vorn::test {
namespace {

// Each test runs in its own scratch directory, which is the working directory while it runs, so
// the relative names the App writes (tmp.cfu, tmp.sys, saved.cfu) land there and vanish with it.
class ConfigCommands : public vorn::testing::AppFixture {
 protected:
  void SetUp() override {
    // The process id and the test name keep concurrent runs and separate tests from sharing files.
    scratch_ = fs::temp_directory_path() /
               ("vorn_cfgcmd_" + std::to_string(getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(scratch_);
    old_cwd_ = fs::current_path();
    // The directory change comes before AppFixture::SetUp, so relative paths resolve inside the
    // scratch directory from the start.
    fs::current_path(scratch_);
    AppFixture::SetUp();
  }
  void TearDown() override {
    // The old directory is restored first, so remove_all does not delete the directory the process
    // stands in.
    fs::current_path(old_cwd_);
    fs::remove_all(scratch_);
  }
  // The unit on the App's link; every pause of the App lets it run.
  void attach(sim::UnitDescription d) {
    // attach may run twice in one test. Each call replaces unit_ and port_ on the same pipe, and
    // the lambdas below read unit_ when called, so they reach the newest unit.
    unit_ = std::make_unique<sim::SimUnit>(std::move(d), clock_);
    port_ = std::make_unique<sim::MemoryPort>(pipe_.unit());
    unit_->attach(*port_);
    link_attach(*app().link, pipe_.tool());
    // Every delivery to the unit's end polls the unit, so answers come without the clock moving.
    pipe_.unit().on_receive = [this](MemoryEnd&) { unit_->poll(); };
    app().link->pause_hook = [this](int ms) {
      pause_ms(app().con, ms);
      unit_->poll();
    };
    // The App takes the unit's serial number. A second unit with serial + 1 then counts as another
    // unit, whose local copies are not this one's.
    app().info.serial = static_cast<int32_t>(unit_->description().serial);
  }
  void run(int key) {
    // A fresh MenuState per key, so nothing from an earlier key carries over.
    MenuState menu;
    menu_dispatch(app(), menu, key);
  }

  fs::path scratch_, old_cwd_;
  MemoryPipe pipe_;
  std::unique_ptr<sim::MemoryPort> port_;
  std::unique_ptr<sim::SimUnit> unit_;
};

// O fetches mru.cfu and mru.sys, never the backup, and reads the fetched tmp.cfu into the App's
// configuration.
TEST_F(ConfigCommands, FetchesConfigurationAndSystemFileAndReads) {
  attach(store_unit());
  run('O');
  EXPECT_TRUE(screen_has("copy mru.cfu from Unit to tmp.cfu"));
  EXPECT_TRUE(screen_has("copy mru.sys from Unit to tmp.sys"));
  EXPECT_FALSE(screen_has("mrub.cfu"));
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data_path("store/one.cfu")));
  EXPECT_EQ(slurp("tmp.sys"), slurp(data_path("store/multi.sys")));
  EXPECT_EQ(app().config.file_name, "tmp.cfu");
  EXPECT_EQ(app().config.annotation, "from the unit's store");
  EXPECT_EQ(app().config.channels[cfg::kFirstUdpSlot].port, 5601);
}

// store_unit has no mrub.cfu, so Alt-o fails silently and leaves no tmpb.cfu, while tmp.sys is
// still fetched.
TEST_F(ConfigCommands, BackupFetchIsQuietWhenTheUnitHasNone) {
  attach(store_unit());
  run(key::alt('o'));
  EXPECT_TRUE(screen_has("copy mrub.cfu from Unit to tmpb.cfu"));
  EXPECT_FALSE(screen_has("error in file get"));
  EXPECT_FALSE(fs::exists("tmpb.cfu"));
  EXPECT_TRUE(fs::exists("tmp.sys"));
}

TEST_F(ConfigCommands, NoReadAfterAFailedFetchOrIntoAVirginRecord) {
  sim::UnitDescription d = store_unit();
  // store_unit lists mru.cfu first, so this removes exactly that file.
  d.files.erase(d.files.begin());  // no mru.cfu
  attach(std::move(d));
  std::ofstream("tmp.cfu") << "T051008\nANNOTATION stale local file\n";
  app().config.annotation = "as it was";
  run('O');
  // The stale local tmp.cfu was not read after the failed fetch.
  EXPECT_EQ(app().config.annotation, "as it was");

  attach(store_unit());
  // With a virgin record the fetch still writes tmp.cfu, but nothing is read into the
  // configuration.
  app().config.origin = kConfigVirgin;
  run('O');
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data_path("store/one.cfu")));
  EXPECT_EQ(app().config.annotation, "as it was");
}

TEST_F(ConfigCommands, StartupStepReadsTheFetchedFile) {
  attach(store_unit());
  startup_fetch_config(app());
  EXPECT_TRUE(screen_has(" - get config file from MRU.."));
  EXPECT_TRUE(screen_has(" - read config file.."));
  EXPECT_FALSE(screen_has("bad cfu file"));
  EXPECT_EQ(app().config.annotation, "from the unit's store");
  // After a good start-up read, reconnect_config reports 0.
  EXPECT_EQ(reconnect_config(app()), 0);
}

TEST_F(ConfigCommands, StartupStepSaysBadCfuFile) {
  sim::UnitDescription d = store_unit();
  d.files = {{"mru.cfu", data_path("no_magic.cfu").string()}};
  attach(std::move(d));
  startup_fetch_config(app());
  EXPECT_TRUE(screen_has("bad cfu file"));
  // A file without the magic line is refused at start-up, and reconnect_config gives kCfuNoMagic.
  EXPECT_EQ(reconnect_config(app()), kCfuNoMagic);
}

TEST_F(ConfigCommands, WritesTheConfigurationUnderANameAsked) {
  std::ofstream("tmp.cfu", std::ios::binary) << "T051008\nANNOTATION copied\n";
  app().config.file_name = "tmp.cfu";
  app().config.unit_number = 24517;
  // The copy to this path fails because m24517 does not exist in the scratch directory; the write
  // under the asked name still follows.
  app().unit_files.config = "m24517/mru24517.cfu";  // no such directory here
  keys("<Return>\n<PgDn>\nsaved\n<Return>\n");
  run('W');
  EXPECT_TRUE(screen_has("Writing configuration for MRU 24517 to file"));
  EXPECT_TRUE(screen_has("could not copy file"));
  EXPECT_FALSE(screen_has(".cfucould not copy file")) << "the error starts its own line";
  EXPECT_TRUE(screen_has(" - file 'saved.cfu' written"));
  // Line ends written as LF come out as CRLF in the saved copy.
  EXPECT_EQ(slurp("saved.cfu"), "T051008\r\nANNOTATION copied\r\n");
  keys("<Esc>\n");
  EXPECT_EQ(write_config_file(app()), 0);
}

TEST_F(ConfigCommands, CopyTextFileNeedsALine) {
  std::ofstream("empty.cfu");
  std::ofstream("dest.cfu") << "kept";
  // An empty source and a missing source both give 0; with the empty source the destination keeps
  // its old contents.
  EXPECT_EQ(copy_text_file("empty.cfu", "dest.cfu"), 0);
  EXPECT_EQ(slurp("dest.cfu"), "kept");
  EXPECT_EQ(copy_text_file("missing.cfu", "dest.cfu"), 0);
}

TEST_F(ConfigCommands, WasherNeedsServiceRights) {
  keys("x\n");
  run(key::fkey(12));
  EXPECT_TRUE(screen_has("Wrong authorization level"));
  // Below this level F12 only prints the refusal; at 3 it writes tmp.cff from tmp.cfu and keeps
  // the annotation in config_copy.
  app().settings.access_level = 3;
  fs::copy_file(data_path("wash_layout.cfu"), "tmp.cfu");
  app().config.annotation = "current";
  keys("<Return>\n<Return>\n");
  run(key::fkey(12));
  EXPECT_EQ(slurp("tmp.cff"), slurp(data_path("wash_layout.cff")));
  EXPECT_EQ(app().config_copy.annotation, "current");
}

TEST_F(ConfigCommands, CopyFromUnitAsksBothNames) {
  attach(store_unit());
  // F3 asks for the unit's file name first, then the local name.
  keys("<PgDn>\nmru.cfu\n<Return>\n<PgDn>\nunit.cfu\n<Return>\n");
  run(key::fkey(3));
  EXPECT_TRUE(screen_has("Copy file from Unit"));
  EXPECT_EQ(slurp("unit.cfu"), slurp(data_path("store/one.cfu")));
}

TEST_F(ConfigCommands, DataChannelIsRefusedOnASerialLink) {
  attach(store_unit());
  const int before = unit_->counters().commands;
  // The link here is the memory pipe, not UDP, so Alt-e sends no command and leaves the unit
  // without an output line.
  run(key::alt('e'));
  EXPECT_TRUE(screen_has(" - no UDP unit address"));
  EXPECT_EQ(unit_->counters().commands, before);
  EXPECT_FALSE(unit_->output_line());
}

// Unit A's files came; then the link is to unit B. Nothing of A passes for
// B's: Ctrl-R with its default file refuses A's tmp.cfu, and once B refused
// its own files O has left no tmp.cfu or tmp.sys at all.
TEST_F(ConfigCommands, AnotherUnitsLocalCopyIsNeverSentAsThisUnitsConfiguration) {
  attach(store_unit());
  run('O');
  ASSERT_TRUE(fs::exists("tmp.cfu"));
  sim::UnitDescription next = store_unit();
  // A new serial and no files make unit B refuse every fetch.
  next.serial += 1;
  next.files.clear();
  attach(std::move(next));
  keys("<Return>\nx\n");  // the file prompt, the refusal's key
  run(key::ctrl('r'));
  EXPECT_TRUE(screen_has(" - tmp.cfu was not fetched from this unit, not sent"));
  EXPECT_EQ(unit_->file_store().files().count("mru.cfu"), 0u);
  EXPECT_TRUE(unit_->output_on());

  // B's refusals remove unit A's tmp.cfu and tmp.sys instead of leaving them behind.
  run('O');
  EXPECT_FALSE(fs::exists("tmp.cfu"));
  EXPECT_FALSE(fs::exists("tmp.sys"));
  keys("<Return>\n<Esc>\n");
  // With tmp.cfu gone, Ctrl-R reports the missing file and sends nothing to the unit.
  run(key::ctrl('r'));
  EXPECT_TRUE(screen_has(" - file 'tmp.cfu' not found"));
  EXPECT_EQ(unit_->file_store().files().count("mru.cfu"), 0u);
}

}  // namespace
}  // namespace vorn::test
