// The unit's paths, the unit directory made in production, the date text,
// file times, and the backup check that contact runs in production.
#include <filesystem>
#include <fstream>

#include "contact_fixture.h"
#include "frame/contact.h"
#include "session/unit_files.h"

namespace vorn::contact_test {
namespace {

namespace fs = std::filesystem;

// One case of the date check: a count of seconds and the exact text date_text must give for it.
struct DateCase {
  int64_t seconds;
  const char* text;
};

// The cases cover a negative count (-5 gives the same text as 0), the last second before and the
// first second of a leap day, the end of a leap year, the leap day of 2000 and a date late in
// 2099. For example, 68169600 is 789 days of 86400 seconds: 1970 and 1971 take 730 days and
// January and February 1972 another 59, so the count lands on Tue Feb 29 1972.
TEST(DateText, OwnCalendar) {
  const DateCase cases[] = {
      {0, "Thu Jan 01 00:00:00 1970"},          {-5, "Thu Jan 01 00:00:00 1970"},
      {68169599, "Mon Feb 28 23:59:59 1972"},   {68169600, "Tue Feb 29 00:00:00 1972"},
      {94694399, "Sun Dec 31 23:59:59 1972"},   {951782400, "Tue Feb 29 00:00:00 2000"},
      {1711411200, "Tue Mar 26 00:00:00 2024"}, {1735689599, "Tue Dec 31 23:59:59 2024"},
      {4102444799, "Thu Dec 31 23:59:59 2099"},
  };
  // Streaming the seconds names the failing case in the test output.
  for (const DateCase& c : cases) EXPECT_EQ(date_text(c.seconds), c.text) << c.seconds;
}

class UnitFilesTest : public ContactFixture {
 protected:
  void SetUp() override {
    ContactFixture::SetUp();
    fs::create_directories(share_ + "/units");
    // The PathsOfTheUnitDirectory test shows this name resolving under share_ + "/units", which
    // this setup creates.
    app().settings.unit_dir = "P:\\units\\";
  }
  // Writes one byte, creating the parent directories first, and then sets the file's write time.
  static void touch(const fs::path& p, int64_t seconds) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
    set_time(p, seconds);
  }
  static void set_time(const fs::path& p, int64_t seconds) {
    // The seconds go through sys_seconds to file_clock, so file_time reads back the same count, as
    // FileTimeAndExistence checks.
    const auto t =
        std::chrono::file_clock::from_sys(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    fs::last_write_time(p, t);
  }
};

TEST_F(UnitFilesTest, PathsOfTheUnitDirectory) {
  const std::string dir = share_ + "/units/m0123";
  // The serial is written with four digits, so 123 becomes m0123 and mru0123. The call returns the
  // config path and also sets config.file_name to it.
  EXPECT_EQ(set_unit_files(app(), 123), dir + "/mru0123.cfu");
  const UnitFiles& f = app().unit_files;
  EXPECT_EQ(f.serial, 123);
  EXPECT_EQ(f.config, dir + "/mru0123.cfu");
  EXPECT_EQ(f.hw_report, dir + "/mru0123.cfg");
  EXPECT_EQ(f.system, dir + "/mru0123.sys");
  EXPECT_EQ(f.params, dir + "/mru0123.par");
  EXPECT_EQ(f.product_record, dir + "/mru0123.tvi");
  EXPECT_EQ(f.calibration_report, dir + "/mru0123c.pdf");
  EXPECT_EQ(f.backup_reference, dir + "/memstick.dir");
  EXPECT_EQ(app().config.file_name, dir + "/mru0123.cfu");
  // path_exists returns 0 for a path that exists and something else for one that does not.
  EXPECT_NE(path_exists(dir), 0);  // not in production: nothing is made
}

// keys is the script that answers the prompt, asked says whether the question must show, and made
// says whether the directory exists afterwards.
struct DirectoryCase {
  int serial;
  int production;
  std::string unit_dir;  // "" keeps the share's units directory
  std::string keys;
  bool asked;
  bool made;
};

TEST_F(UnitFilesTest, UnitDirectoryMadeOnlyForNewUnitsInProduction) {
  // Only 9301, answered y, gets a directory. 9302 is asked but answers n. 9300 is not asked even
  // in production, 9303 is not asked outside production, and 9304 is not asked with a unit_dir
  // other than the share's.
  const DirectoryCase cases[] = {
      {9301, 1, "", "y\n", true, true},
      {9302, 1, "", "n\n", true, false},
      {9300, 1, "", "", false, false},
      {9303, 0, "", "", false, false},
      {9304, 1, "local-units/", "", false, false},
  };
  for (const DirectoryCase& c : cases) {
    SCOPED_TRACE(c.serial);
    console_clear(app().con);
    app().settings.production_mode = c.production;
    // A non-empty unit_dir names a sibling of the share, share_ + "-" + the case's text.
    app().settings.unit_dir = c.unit_dir.empty() ? "P:\\units\\" : share_ + "-" + c.unit_dir;
    keys(c.keys);
    set_unit_files(app(), c.serial);
    char question[64];
    std::snprintf(question, sizeof question, " - create unit directory for mru %04d ? ", c.serial);
    EXPECT_EQ(screen_has(question), c.asked);
    EXPECT_EQ(path_exists(unit_directory(app().settings.unit_dir, c.serial)) == 0, c.made);
  }
  // An existing directory is not asked for again.
  app().settings.production_mode = 1;
  // Resets the directory that the last case pointed away from the share, so 9301's directory, made
  // by the first case, is found.
  app().settings.unit_dir = "P:\\units\\";
  console_clear(app().con);
  set_unit_files(app(), 9301);
  EXPECT_FALSE(screen_has("create unit directory"));
}

TEST_F(UnitFilesTest, FileTimeAndExistence) {
  const fs::path p = share_ + "/units/a.txt";
  touch(p, 1711411200);
  EXPECT_EQ(file_time(p.string()), 1711411200);
  EXPECT_EQ(path_exists(p.string()), 0);
  EXPECT_EQ(file_time(share_ + "/none"), 0);
  EXPECT_NE(path_exists(share_ + "/none"), 0);
}

// The expected values follow from the file times. The reference memstick.dir is at 1711400000.
// b2099_0101 is a plain file, not a directory, and a2024_0326 does not start with b, so neither
// counts. b2024_0301 at 1711300000 is older than the reference, so the result is 1. b2024_0326 at
// 1711411200 is newer, so the result becomes 2.
TEST_F(UnitFilesTest, BackupIsRecentLooksAtB2CataloguesOnly) {
  const fs::path dir = share_ + "/units/m0123";
  set_unit_files(app(), 123);
  EXPECT_EQ(backup_is_recent(app(), 123), 0);  // no reference file
  touch(dir / "mru0123.sys", 1711000000);      // the system file stands in
  EXPECT_EQ(backup_is_recent(app(), 123), 1);
  touch(dir / "memstick.dir", 1711400000);
  touch(dir / "b2099_0101", 1711500000);  // a plain file, not a catalogue
  fs::create_directories(dir / "a2024_0326");
  set_time(dir / "a2024_0326", 1711500000);
  fs::create_directories(dir / "b2024_0301");
  set_time(dir / "b2024_0301", 1711300000);
  EXPECT_EQ(backup_is_recent(app(), 123), 1);
  fs::create_directories(dir / "b2024_0326");
  set_time(dir / "b2024_0326", 1711411200);
  EXPECT_EQ(backup_is_recent(app(), 123), 2);
}

// In production with the backup check on, a contact with a unit whose
// backup is older than its reference file says so once per unit.
TEST_F(UnitFilesTest, ContactWarnsOfAMissingBackupOncePerUnit) {
  const int port = udp_unit(sample("current.unit"));
  tool_on_udp("127.0.0.1", port);
  Settings& s = app().settings;
  // Contact needs discovery to have succeeded first; 0 means the simulated unit was found at the
  // address and port kept in the settings.
  ASSERT_EQ(udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port), 0);
  s.production_mode = 1;
  s.backup_check = 1;
  // Only the reference file exists and there is no b catalogue, so the check finds no newer
  // backup.
  touch(fs::path(unit_directory(s.unit_dir, 24517)) / "memstick.dir", 1711400000);
  keys("x\n" + kQuiet);
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_TRUE(screen_has("New Backup folder not found  :("));
  // The serial of the unit already warned about is recorded, and a second contact with that unit
  // skips the warning.
  EXPECT_EQ(app().contact.backup_checked_unit, 24517);
  // Clearing the console makes the final screen check see only what the second contact printed.
  console_clear(app().con);
  ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
  EXPECT_FALSE(screen_has("New Backup folder not found"));
}

}  // namespace
}  // namespace vorn::contact_test
