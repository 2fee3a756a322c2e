// The unit directories in a temporary share: the paths of a unit, the
// backup catalogue of a simulated unit, the backup check, the copy tool with
// its .par rewrite, the variant rewrite of the report and the record log.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "frame/unit_dirs.h"
#include "lib/hostile_files.h"
#include "session/paths.h"
#include "session/unit_files.h"
#include "unit/unit_fixture.h"

namespace vorn::testing {
namespace {

namespace fs = std::filesystem;

constexpr rlim_t kDiskRoom = 64 * 1024;  // bytes a file may grow to under the "full disk"

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_all(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// Every line feed of the text comes after a carriage return.
bool crlf_only(const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  return true;
}

// A share and a working directory of their own for each test.
class DirsTest : public UnitFixture {
 protected:
  void SetUp() override {
    UnitFixture::SetUp();
    root_ = fs::temp_directory_path() /
            ("vorn-dirs-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "share" / "units");
    fs::create_directories(root_ / "work");
    ::setenv("VORN_SHARE", (root_ / "share").c_str(), 1);
    old_cwd_ = fs::current_path();
    fs::current_path(root_ / "work");
    app().settings.unit_dir = "P:\\units\\";
  }
  void TearDown() override {
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
    UnitFixture::TearDown();
  }
  fs::path unit_dir(int n) { return unit_directory(app().settings.unit_dir, n); }
  // No file of the folder is a partial copy left behind.
  static bool no_partial_files(const fs::path& dir) {
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".part") return false;
    return true;
  }

  fs::path root_, old_cwd_;
};

TEST_F(DirsTest, UnitPathsAndDates) {
  EXPECT_EQ(set_unit_files(app(), 123), (root_ / "share/units/m0123/mru0123.cfu").string());
  EXPECT_EQ(app().unit_files.system, (root_ / "share/units/m0123/mru0123.sys").string());
  EXPECT_EQ(app().config.file_name, app().unit_files.config);
  const int64_t march26 = 1711411200 + 13 * 3600;
  const std::string name = backup_catalogue_name(app().settings.unit_dir, 123, march26);
  EXPECT_EQ(name, (root_ / "share/units/m0123/b2024_0326").string());
  EXPECT_EQ(date_text(0), "Thu Jan 01 00:00:00 1970");
}

TEST_F(DirsTest, OnlyProductionUnitsAboveTheLimitGetADirectory) {
  app().settings.production_mode = 1;
  set_unit_files(app(), 9300);  // asks nothing: an empty key script would end the run
  EXPECT_FALSE(fs::exists(unit_dir(9300)));
  keys("y\n");
  set_unit_files(app(), 9301);
  EXPECT_TRUE(fs::is_directory(unit_dir(9301)));
  app().settings.unit_dir = (root_ / "elsewhere").string() + "/";
  set_unit_files(app(), 9302);
  EXPECT_FALSE(fs::exists(unit_dir(9302)));
}

TEST_F(DirsTest, BackupCheckLooksOnlyAtB2Folders) {
  set_unit_files(app(), 123);
  EXPECT_EQ(backup_is_recent(app(), 123), 0);
  const fs::path dir = unit_dir(123);
  write_all(dir / "memstick.dir", "ref");
  const auto ref_time = fs::last_write_time(dir / "memstick.dir");
  const auto later = ref_time + std::chrono::hours(1);
  fs::create_directories(dir / "b2024_0101");
  fs::last_write_time(dir / "b2024_0101", ref_time - std::chrono::hours(1));
  fs::create_directories(dir / "x2099_0101");
  fs::last_write_time(dir / "x2099_0101", later);
  write_all(dir / "b2099_plain", "file");
  fs::last_write_time(dir / "b2099_plain", later);
  EXPECT_EQ(backup_is_recent(app(), 123), 1);
  fs::create_directories(dir / "b2024_0327");
  fs::last_write_time(dir / "b2024_0327", later);
  EXPECT_EQ(backup_is_recent(app(), 123), 2);
}

// The backup of a simulated unit into a catalogue that is already there:
// it is used as it is and its files are overwritten.
TEST_F(DirsTest, BackupReusesAnExistingCatalogue) {
  connect(unit_file("current.unit"));
  set_unit_files(app(), 123);
  const fs::path dir = unit_dir(123);
  const fs::path catalogue = dir / "b2024_0326";
  write_all(dir / "mru0123.par", "params\n");
  write_all(dir / "mru0123c.pdf", "report\n");
  write_all(catalogue / "mru0123.par", "stale\n");
  keys("<Return>\n");
  EXPECT_EQ(backup_catalogue(app(), 123), 1);
  EXPECT_EQ(read_all(catalogue / "mru0123.par"), "params\n");
  EXPECT_EQ(read_all(catalogue / "mru0123c.pdf"), "report\n");
  EXPECT_EQ(read_all(catalogue / "usr" / "mru0123.cfu"), read_all("tmp.cfu"));
  EXPECT_EQ(read_all(dir / "mru0123.sys"), read_all("tmp.sys"));
  EXPECT_FALSE(read_all("tmp.sys").empty());
  EXPECT_TRUE(screen_has(" 6 files copied"));
  EXPECT_FALSE(fs::exists(catalogue / "mru0123.dat"));  // missing files are normal
  // Copies keep their source's time, so without a memstick.dir the system
  // file just filed is older than the catalogue: the check finds the backup,
  // also after later backups (the third only overwrites files).
  EXPECT_EQ(fs::last_write_time(catalogue / "mru0123.par"),
            fs::last_write_time(dir / "mru0123.par"));
  EXPECT_EQ(fs::last_write_time(dir / "mru0123.sys"), fs::last_write_time("tmp.sys"));
  EXPECT_EQ(backup_is_recent(app(), 123), 2);
  for (int again = 0; again < 2; ++again) {
    keys("<Return>\n");
    EXPECT_EQ(backup_catalogue(app(), 123), 1);
    EXPECT_EQ(backup_is_recent(app(), 123), 2) << again;
  }
}

// A unit that gives neither file: the local copies another unit left behind
// are neither filed in the catalogue nor put in the unit directory, and the
// backup says so.
TEST_F(DirsTest, BackupSkipsTheCopiesWhoseFetchFailed) {
  sim::UnitDescription d = unit_file("current.unit");
  d.files.clear();
  connect(std::move(d));
  const fs::path dir = unit_dir(123);
  const fs::path catalogue = dir / "b2024_0326";
  write_all(dir / "mru0123.cfu", "its own\n");
  std::ofstream("tmp.cfu") << "another unit's\n";
  std::ofstream("tmp.sys") << "another unit's\n";
  keys("x\nx\n<Return>\n");  // the two "OK ?" keys, the catalogue name
  EXPECT_EQ(backup_catalogue(app(), 123), 1);
  EXPECT_TRUE(screen_has(" - tmp.cfu not fetched from the unit, not filed"));
  EXPECT_TRUE(screen_has(" - tmp.sys not fetched from the unit, not filed"));
  EXPECT_TRUE(screen_has(" 1 files copied"));
  EXPECT_EQ(read_all(catalogue / "mru0123.cfu"), "its own\n");
  EXPECT_EQ(read_all(dir / "mru0123.cfu"), "its own\n");
  EXPECT_FALSE(fs::exists(dir / "mru0123.sys"));
  EXPECT_TRUE(fs::is_empty(catalogue / "usr"));
}

// A full disk during the backup: the catalogue's copy that could not be
// written is the old one, byte for byte, the failure is said under its copy
// command, and the count leaves it out.
TEST_F(DirsTest, BackupCountsOnlyWholeCopies) {
  connect(unit_file("current.unit"));
  set_unit_files(app(), 123);
  const fs::path dir = unit_dir(123);
  const fs::path catalogue = dir / "b2024_0326";
  const std::string old_cfg = "T173098\r\n" + std::string(1115, 'c') + "\r\n";  // 1,124 bytes
  write_all(dir / "mru0123.cfg", std::string(kDiskRoom * 8, 'g'));
  write_all(dir / "mru0123.par", "params\n");
  write_all(catalogue / "mru0123.cfg", old_cfg);
  keys("<Return>\n");
  {
    FileSizeLimit full(kDiskRoom);
    EXPECT_EQ(backup_catalogue(app(), 123), 1);
  }
  EXPECT_TRUE(read_all(catalogue / "mru0123.cfg") == old_cfg);  // not half of 512 KB shown
  EXPECT_EQ(read_all(catalogue / "mru0123.par"), "params\n");
  EXPECT_TRUE(screen_has(" - could not write"));
  EXPECT_TRUE(screen_has(" 5 files copied"));  // .par and the two local copies twice
  EXPECT_TRUE(no_partial_files(catalogue));
}

TEST_F(DirsTest, ParRewriteTouchesOnlyInfoLines) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"info serial ~-12", "info serial ~012"},
      {"gain ~-12", "gain ~-12"},
      {"info ~-1 ~-2", "info ~01 ~-2"},
      {"info ~12", "info ~12"},
  };
  for (const Case& c : cases) EXPECT_EQ(par_line_rewrite(c.in), c.out);
}

TEST_F(DirsTest, CopyToolCopiesAndRewritesThePar) {
  const fs::path source = root_ / "work" / "units" / "m0123";
  // A line longer than any line buffer, CR LF and LF line ends mixed.
  const std::string long_row = "row" + std::string(300, '7') + " info ~-4";
  write_all(source / "mru0123.par", "P130404\r\ninfo cal ~-12\r\n" + long_row + "\r\nrow ~-3\n");
  write_all(source / "mru0123.dat", "dat\n");
  keys("123\n<Return>\n");
  EXPECT_EQ(copy_unit_files(app()), -1);
  EXPECT_TRUE(screen_has("No such target:"));

  fs::create_directories(unit_dir(123));
  keys("123\n<Return>\n<wait 10>\n");
  EXPECT_EQ(copy_unit_files(app()), 1);
  EXPECT_EQ(read_all(unit_dir(123) / "mru0123.par"),
            "P130404\r\ninfo cal ~012\r\n" + par_line_rewrite(long_row) + "\r\nrow ~-3\r\n");
  EXPECT_NE(par_line_rewrite(long_row), long_row);
  EXPECT_FALSE(fs::exists(unit_dir(123) / "mru0123.par.part"));
  EXPECT_EQ(read_all(unit_dir(123) / "mru0123.dat"), "dat\n");
  EXPECT_TRUE(screen_has(" 1 files copied"));

  keys("123\n<Return>\n<Esc>\n");  // a key pressed during the copy stops it
  EXPECT_EQ(copy_unit_files(app()), -1);
}

// A full disk during the copy tool: a file too big for it keeps the target's
// old file and is not counted; a .par file too big is said as a write
// failure, its old file kept, and nothing else is copied.
TEST_F(DirsTest, CopyToolWithAFullDiskKeepsTheOldFiles) {
  const fs::path source = root_ / "work" / "units" / "m0123";
  const fs::path target = unit_dir(123);
  write_all(source / "mru0123.par", "info ~-5\n");
  write_all(source / "mru0123.dat", std::string(kDiskRoom * 8, 'd'));
  write_all(source / "mru0123c.pdf", "report\n");
  write_all(target / "mru0123.dat", "the good old dat\r\n");
  keys("123\n<Return>\n<wait 10>\n");
  {
    FileSizeLimit full(kDiskRoom);
    EXPECT_EQ(copy_unit_files(app()), 1);
  }
  EXPECT_TRUE(read_all(target / "mru0123.dat") == "the good old dat\r\n");
  EXPECT_EQ(read_all(target / "mru0123c.pdf"), "report\n");
  EXPECT_TRUE(screen_has(" - could not write"));
  EXPECT_TRUE(screen_has(" 1 files copied"));
  EXPECT_TRUE(no_partial_files(target));

  write_all(source / "mru0123.par", std::string(kDiskRoom * 8, 'p') + "\n");
  keys("123\n<Return>\n");
  {
    FileSizeLimit full(kDiskRoom);
    EXPECT_EQ(copy_unit_files(app()), -1);
  }
  EXPECT_EQ(read_all(target / "mru0123.par"), "info ~05\r\n");
  EXPECT_TRUE(screen_has(" - could not write '"));
  EXPECT_TRUE(no_partial_files(target));
}

// -op: the copy tool alone, in hw_dir, and the end of the run.
TEST_F(DirsTest, CopyToolModeRunsInTheHardwareDirectoryAndEnds) {
  const fs::path hw = root_ / "hw";
  write_all(hw / "units" / "m0123" / "mru0123.par", "info ~-5\n");
  fs::create_directories(unit_dir(123));
  keys("123\n<Return>\n<wait 10>\n<Return>\n");
  int code = -1;
  try {
    program_main(app(), {"-op", "-T" + hw.string(), "-DP:\\units\\"});
  } catch (const ProgramExit& end) {
    code = end.code;
  }
  EXPECT_EQ(code, 0);
  EXPECT_EQ(fs::current_path(), hw);
  EXPECT_EQ(read_all(unit_dir(123) / "mru0123.par"), "info ~05\r\n");
  EXPECT_TRUE(screen_has(" 0 files copied"));
  EXPECT_TRUE(script_.done());  // the last Return went to "- hit a key"
  EXPECT_FALSE(screen_has("Select COM port"));
}

TEST_F(DirsTest, VariantRewriteAndRecordLog) {
  const fs::path report = root_ / "share" / "rep.cfg";
  write_all(report,
            "T173098\r\nInstrument type  : MRU5 old\r\nKVS version 3\r\nWritten : then\r\nend\n");
  EXPECT_EQ(set_cfg_variant(app(), 0, report.string()), kCfgDone);
  const std::string text = read_all(report);
  EXPECT_EQ(text.find("KVS version"), std::string::npos);
  EXPECT_EQ(text.rfind("T173098\r\nInstrument type  : MRU5 ", 0), 0u);
  EXPECT_NE(text.find("\r\nWritten          : Tue Mar 26 00:00:00 2024\r\nend\r\n"),
            std::string::npos);
  EXPECT_TRUE(crlf_only(text)) << text;
  EXPECT_FALSE(fs::exists(root_ / "share" / "~tmpcfg.cfg"));
  EXPECT_EQ(set_cfg_variant(app(), 0, (root_ / "none.cfg").string()), kCfgOpenFailed);

  std::string longer;
  for (int i = 0; i < 250; ++i) longer += "line\n";
  write_all(report, longer);
  EXPECT_EQ(set_cfg_variant(app(), 0, report.string()), kCfgTooLong);
  EXPECT_EQ(read_all(report), longer);

  // Lines are read in pieces of 199 characters, each counted: a longer line
  // goes back together, and a line without end makes the report too long
  // without being read further.
  const std::string wide = "Note : " + std::string(450, 'w');
  write_all(report, "T173098\n" + wide + "\nend\n");
  EXPECT_EQ(set_cfg_variant(app(), 0, report.string()), kCfgDone);
  EXPECT_EQ(read_all(report), "T173098\r\n" + wide + "\r\nend\r\n");
  {
    EndlessLine endless(root_ / "share" / "endless.cfg");
    EXPECT_EQ(set_cfg_variant(app(), 0, endless.path().string()), kCfgTooLong);
    EXPECT_LT(endless.taken(), EndlessLine::kBounded);
  }
  EXPECT_FALSE(fs::exists(root_ / "share" / "~tmpcfg.cfg"));

  EXPECT_EQ(record_log(app(), "TAVI MRU 123 updat ", 0), -1);  // no info folder
  fs::create_directories(root_ / "share" / "info");
  EXPECT_EQ(record_log(app(), "TAVI MRU 123 updat ", 4), 0);
  EXPECT_EQ(read_all(record_log_path()),
            "Tue Mar 26 00:00:00 2024 : TAVI MRU 123 updat , OK, but TAVI tvi file exists\r\n");
}

}  // namespace
}  // namespace vorn::testing
