// The checkout of a finished unit against a simulated unit on UDP loopback,
// in a share of its own: a new unit filed and logged "new", a second
// checkout that finds the unit's own files and its product record, a clock
// that cannot be set, DP mode's default file, the KVS variant with its ZE6
// warning, the restart on the default address for configurations on and off
// it (software above and below 5200), paths that are not the unit's, and the
// F5 key behind the service right.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/key_script.h"
#include "console/keycodes.h"
#include "contact/contact_fixture.h"
#include "frame/checkout.h"
#include "frame/contact.h"
#include "frame/main_menu.h"
#include "protocol/catalogue.h"
#include "session/unit_files.h"
#include "session/unit_tables.h"

namespace vorn::contact_test {
namespace {

namespace fs = std::filesystem;

constexpr int kSerial = 24517;  // the sample unit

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

ino_t inode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A configuration file whose unit sits at the address.
std::string cfu(const std::string& address) {
  return "T051008        # FILE MAGIC NUMBER\r\nVERSION        2\r\nMRU_IP         " + address +
         " 255.255.255.0\r\n";
}

class Checkout : public ContactFixture {
 protected:
  void SetUp() override {
    // A short share, so that the prompt shows its paths whole.
    share_ = fs::temp_directory_path().string() + "/vorn-co-" + std::to_string(::getpid());
    ContactFixture::SetUp();
    Settings& s = app().settings;
    s.unit_dir = "P:\\units\\";
    s.config_dir = "P:\\config\\";
    s.record_dir = "P:\\info\\tavi";
    fs::create_directories(unit_dir());
    fs::create_directories(share() / "info" / "tavi");
    write_all(config_dir() / "def15-v.cfu", cfu("192.168.1.20"));
    write_all(config_dir() / "def14-v-dp.cfu", cfu("192.168.1.20"));
    write_all(config_dir() / "def25-v.cfu", cfu("192.168.1.20"));
    server_.on_log = [this](const std::string& line) { sim_log_.push_back(line); };
  }
  // A failed test shows the screen it left.
  void TearDown() override {
    if (HasFailure()) std::cerr << screen_dump_text(app().con);
    ContactFixture::TearDown();
  }

  fs::path share() const { return share_; }
  fs::path unit_dir(int n = kSerial) const { return unit_directory("P:\\units\\", n); }
  fs::path config_dir() const { return share() / "config"; }
  fs::path own(const char* ext, int n = kSerial) const {
    return unit_dir(n) / ("mru" + std::to_string(n) + ext);
  }
  fs::path log_path() const { return share() / "info" / "tavilog.txt"; }
  fs::path record_copy() const { return share() / "info" / "tavi" / "mru24517.tvi"; }

  // The unit on a free loopback port, found and contacted as start-up does.
  void start(sim::UnitDescription d) {
    const int port = udp_unit(std::move(d));
    tool_on_udp("127.0.0.1", port);
    Settings& s = app().settings;
    ASSERT_EQ(udp_discover(app(), kDiscoverReopen, s.unit_address_text, s.udp_port),
              kDiscoverFound);
    ASSERT_EQ(contact_unit(app(), kContactNormal), kContactMade);
    ASSERT_EQ(app().unit_files.serial, app().info.serial);
  }
  sim::SimUnit& unit() { return server_.unit(0); }

  // Runs the checkout with the keys (a script text); the verdict's key is
  // given once the verdict waits for it.
  int checkout(const std::string& script) {
    keys(script + "<until - hit a key>\nx\n");
    return unit_checkout(app());
  }
  bool sim_logged(const std::string& text) const {
    for (const std::string& line : sim_log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string log_text() const { return read_all(log_path()); }

  std::vector<std::string> sim_log_;
};

// A unit without a system file in its directory: the default file of its
// type is proposed, loaded and filed, the unit restarted, its system file
// fetched and filed, its product record written and copied, the line "new".
TEST_F(Checkout, NewUnitIsFiledAndLoggedNew) {
  start(sample("current.unit"));
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_TRUE(screen_has("MRU config file..  : " + (config_dir() / "def15-v.cfu").string()));
  EXPECT_TRUE(screen_has("Set Clock........  OK "));
  EXPECT_TRUE(screen_has("=:) OK "));
  EXPECT_TRUE(screen_has("Restarting Unit.."));
  EXPECT_FALSE(screen_has("non-default IP"));
  EXPECT_TRUE(screen_has("Write cfu file to unit catalog :  OK"));
  EXPECT_TRUE(screen_has("Write sys file to unit catalog :  OK"));
  EXPECT_TRUE(screen_has("Create Tavi info file          :  OK"));
  EXPECT_TRUE(screen_has(" - Checkout OK :} - "));

  const std::string def = read_all(config_dir() / "def15-v.cfu");
  EXPECT_EQ(unit().file_store().files().at("mru.cfu"),
            std::vector<uint8_t>(def.begin(), def.end()));
  EXPECT_EQ(unit().counters().restarts, 1);
  EXPECT_TRUE(unit().events(8).empty());  // the clock's entry went with the log
  EXPECT_TRUE(unit().events(22).empty());
  EXPECT_EQ(read_all(own(".cfu")), def);
  EXPECT_EQ(read_all(own(".sys")),
            read_all(std::string(VORN_SOURCE_DIR) + "/sim/units/files/current.sys"));
  EXPECT_EQ(read_all(own(".tvi")), "T070113\r\n24517 new\r\n");
  EXPECT_EQ(read_all(record_copy()), "T070113\r\n24517 new\r\n");
  // One line: the date text, then the checkout's text and its result.
  const std::string log = log_text();
  const std::string line = " : TAVI MRU 24517  new  , OK\r\n";
  ASSERT_EQ(log.size(), date_text(0).size() + line.size());
  EXPECT_EQ(log.substr(date_text(0).size()), line);
}

// The second checkout of the same unit proposes its own configuration; taken
// (here spelt another way) it is not copied onto itself; the product record
// is in its folder already: " exists ", logged so, verdict OK.
TEST_F(Checkout, SecondCheckoutFindsTheOwnFileAndTheRecord) {
  start(sample("current.unit"));
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  const ino_t before = inode(own(".cfu"));
  // Relative to the working directory (the share), the same file.
  ASSERT_EQ(checkout("y\n<PgDn>\nunits/m24517/./mru24517.cfu\n<Return>\n"), 1);
  EXPECT_EQ(inode(own(".cfu")), before);  // not replaced by a copy of itself
  EXPECT_TRUE(screen_has("Write cfu file to unit catalog :  OK"));
  EXPECT_TRUE(screen_has("Create Tavi info file          :  exists "));
  EXPECT_TRUE(screen_has(" - Checkout OK :} - "));
  EXPECT_EQ(read_all(own(".tvi")), "T070113\r\n24517 update\r\n");
  EXPECT_EQ(read_all(record_copy()), "T070113\r\n24517 new\r\n");  // the first stays
  const std::string log = log_text();
  const std::string second = " : TAVI MRU 24517 updat , OK, but TAVI tvi file exists\r\n";
  ASSERT_GE(log.size(), second.size());
  EXPECT_EQ(log.substr(log.size() - second.size()), second);
}

// The own file is what is proposed once the unit has its system file filed.
TEST_F(Checkout, KnownUnitGetsItsOwnFileProposed) {
  start(sample("current.unit"));
  write_all(own(".sys"), "sys\n");
  write_all(own(".cfu"), cfu("192.168.1.20"));
  keys("y\n<Esc>\n");
  EXPECT_EQ(unit_checkout(app()), 0);
  EXPECT_TRUE(screen_has("MRU config file..  : " + own(".cfu").string()));
  EXPECT_FALSE(fs::exists(log_path()));  // Escape: no verdict, no log line
}

// "d" proposes the type's second default file even for a known unit.
TEST_F(Checkout, DpModeProposesTypePlus32) {
  start(sample("current.unit"));
  write_all(own(".sys"), "sys\n");
  keys("d\n<Esc>\n");
  EXPECT_EQ(unit_checkout(app()), 0);
  EXPECT_TRUE(screen_has(" - DP mode"));
  EXPECT_TRUE(screen_has("MRU config file..  : " + (config_dir() / "def14-v-dp.cfu").string()));
}

// Any key but y, c and d ends the checkout at once; c goes on as y does.
TEST_F(Checkout, FirstQuestionKeys) {
  start(sample("current.unit"));
  keys("n\n");
  EXPECT_EQ(unit_checkout(app()), 0);
  EXPECT_FALSE(screen_has("Set Clock"));
  keys("c\n<Esc>\n");
  EXPECT_EQ(unit_checkout(app()), 0);
  EXPECT_TRUE(screen_has("Checkout Unit ?  : - COMPASS mode"));
  EXPECT_TRUE(screen_has("Set Clock........  OK"));
}

// A unit whose clock cannot be set: the count no longer reaches the restart,
// the verdict is ERRORS and no log line is written.
TEST_F(Checkout, ClockThatCannotBeSetEndsInErrorsWithoutLog) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.refuse_command = cat::kCmdSetClock;
  start(std::move(d));
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_FALSE(screen_has("Set Clock........  OK"));
  EXPECT_TRUE(screen_has("=:) OK "));
  EXPECT_TRUE(screen_has("   ERRORS  :( "));
  EXPECT_FALSE(screen_has("Restarting Unit"));
  EXPECT_EQ(unit().counters().restarts, 0);
  EXPECT_FALSE(fs::exists(log_path()));
  EXPECT_FALSE(fs::exists(own(".cfu")));
  EXPECT_FALSE(fs::exists(own(".tvi")));
}

// A chosen file that is no configuration is not loaded: the count falls
// short, nothing is restarted or filed, and no log line is written.
TEST_F(Checkout, FileThatIsNoConfigurationIsNotLoaded) {
  start(sample("current.unit"));
  write_all(config_dir() / "def15-v.cfu", "T05100 not quite\r\n");
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_TRUE(screen_has("Load config......  file " + (config_dir() / "def15-v.cfu").string() +
                         " is bad or gone"));
  EXPECT_EQ(unit().file_store().files().count("mru.cfu"), 0u);
  EXPECT_EQ(unit().counters().restarts, 0);
  EXPECT_TRUE(screen_has("   ERRORS  :( "));
  EXPECT_FALSE(fs::exists(log_path()));
}

// A unit that does not come back after its restart: no filing, no log line.
TEST_F(Checkout, UnitLostAfterTheRestart) {
  sim::UnitDescription d = sample("current.unit");
  d.restart_silence_ms = 600000;
  start(std::move(d));
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_TRUE(screen_has("..could not get info from Unit..."));
  EXPECT_TRUE(screen_has("   ERRORS  :( "));
  EXPECT_FALSE(fs::exists(own(".cfu")));
  EXPECT_FALSE(fs::exists(log_path()));
}

struct AddressCase {
  const char* address;
  int sw_version;
  bool order_sent;  // the order back to the default address
  bool net_alert;   // the operator is asked for the Net Alert button
  int restarts;
};

class CheckoutRestart : public Checkout, public ::testing::WithParamInterface<AddressCase> {};

// The configuration's address decides the restart: on the default address
// at once; elsewhere the unit is ordered back first (5200 on) or the operator
// resets it by hand (older software); the checkout goes on either way.
TEST_P(CheckoutRestart, DependsOnTheConfiguredAddress) {
  const AddressCase& c = GetParam();
  sim::UnitDescription d = sample("current.unit");
  d.sw_version = c.sw_version;
  write_all(config_dir() / "def15-v.cfu", cfu(c.address));
  start(std::move(d));
  const std::string alert = c.net_alert ? "<until done ? >\nk\n" : "";
  ASSERT_EQ(checkout("y\n<Return>\n" + alert), 1);
  EXPECT_EQ(screen_has("User config has non-default IP. Temporary changing.."),
            c.order_sent || c.net_alert);
  EXPECT_EQ(sim_logged("auxiliary address 0 from the next restart"), c.order_sent);
  EXPECT_EQ(screen_has("Push Net Alert button to reset .. done ? "), c.net_alert);
  EXPECT_EQ(unit().counters().restarts, c.restarts);
  EXPECT_TRUE(screen_has(" - Checkout OK :} - "));
}

INSTANTIATE_TEST_SUITE_P(Addresses, CheckoutRestart,
                         ::testing::Values(AddressCase{"192.168.1.20", 5611, false, false, 1},
                                           AddressCase{"192.168.1.20", 5100, false, false, 1},
                                           AddressCase{"127.0.0.5", 5611, true, false, 1},
                                           AddressCase{"127.0.0.5", 5200, true, false, 1},
                                           AddressCase{"127.0.0.5", 5199, false, true, 0}));

struct VariantCase {
  const char* keys;  // at the variant choice (default 1)
  int variant;
  bool warned;
};

// A KVS unit: the variant is asked, stored, ordered (refused by this unit:
// "Could not set Variant", so ERRORS) and written into the hardware report;
// variants 0 and 2 of a unit with the ZE6 flag warn and wait for a key, and
// the checkout goes on to its verdict.
class CheckoutKvs : public Checkout, public ::testing::WithParamInterface<VariantCase> {};

TEST_P(CheckoutKvs, VariantAndTheZe6Warning) {
  const VariantCase& c = GetParam();
  sim::UnitDescription d = sample("current.unit");
  d.type_code = 25;  // KVS PC
  d.variant = 0;
  d.flag_word |= 0x80;
  d.faults.refuse_command = cat::kCmdHardware;
  write_all(own(".cfg"), "Instrument type  : PC\r\nKVS version 1\r\nWritten : then\r\n");
  start(std::move(d));
  const std::string warning = c.warned ? "<until ZE6>\nk\n" : "";
  ASSERT_EQ(checkout("y\n<Return>\n<until KVS variant>\n" + std::string(c.keys) + warning), 1);
  EXPECT_EQ(app().info.kvs_variant, c.variant);
  EXPECT_TRUE(screen_has("Could not set Variant"));
  EXPECT_EQ(screen_has("Warning: ZE6 not supported.."), c.warned);
  const std::string report = read_all(own(".cfg"));
  EXPECT_EQ(report.substr(0, report.find('\r')),
            "Instrument type  : PC " + kvs_variant_report(c.variant));
  EXPECT_EQ(report.find("KVS version"), std::string::npos);
  EXPECT_TRUE(screen_has("   ERRORS  :( "));
  EXPECT_FALSE(fs::exists(log_path()));
}

INSTANTIATE_TEST_SUITE_P(Variants, CheckoutKvs,
                         ::testing::Values(VariantCase{"+\n<Return>\n", 2, true},
                                           VariantCase{"<Home>\n<Return>\n", 0, true},
                                           VariantCase{"<Return>\n", 1, false}));

// Paths that are not the unit's own never receive its files: UnitFiles left
// from another unit, or a path that steps out of the unit directory. The
// filing fails, the product record is not made, the log says so.
class CheckoutPaths : public Checkout, public ::testing::WithParamInterface<const char*> {};

TEST_P(CheckoutPaths, NothingIsFiledUnderPathsThatAreNotTheUnits) {
  const std::string name = GetParam();
  start(sample("current.unit"));
  fs::path target;
  if (name == "stale") {
    fs::create_directories(unit_dir(30000));
    set_unit_files(app(), 30000);  // the paths of a unit checked out before
    target = own(".cfu", 30000);
  } else {
    target = share() / "outside.cfu";
    app().unit_files.config = (unit_dir() / ".." / ".." / "outside.cfu").string();
  }
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_FALSE(fs::exists(target));
  EXPECT_TRUE(screen_has("Create Tavi info file          :  - errors, will not do"));
  EXPECT_TRUE(screen_has("   ERRORS  :( "));
  const std::string log = log_text();
  EXPECT_NE(log.find(" : TAVI MRU 24517  new  , errors, nothing done\r\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Paths, CheckoutPaths, ::testing::Values("stale", "outside"));

struct RecordCase {
  const char* blocked;  // "folder", "record" or "log"
  const char* shown;
  const char* logged;  // the log line's end; null: no line
  bool ok;
};

class CheckoutRecord : public Checkout, public ::testing::WithParamInterface<RecordCase> {};

// What cannot be written at the end: a missing product-record folder and a
// product record that cannot be made are logged and leave the verdict OK; a
// log that cannot be written makes it ERRORS.
TEST_P(CheckoutRecord, OutcomesOfTheLastStep) {
  const RecordCase& c = GetParam();
  const std::string blocked = c.blocked;
  if (blocked == "folder") fs::remove_all(share() / "info" / "tavi");
  if (blocked == "record") fs::create_directories(own(".tvi"));
  if (blocked == "log") fs::create_directories(log_path());
  start(sample("current.unit"));
  ASSERT_EQ(checkout("y\n<Return>\n"), 1);
  EXPECT_TRUE(screen_has(c.shown));
  EXPECT_EQ(screen_has("Create Tavi info file          :  OK"), blocked == "log");
  EXPECT_EQ(screen_has(" - Checkout OK :} - "), c.ok);
  EXPECT_EQ(screen_has("   ERRORS  :( "), !c.ok);
  if (c.logged == nullptr) return;
  const std::string log = log_text();
  const std::string line = std::string(" : TAVI MRU 24517  new  , ") + c.logged;
  ASSERT_GE(log.size(), line.size());
  EXPECT_EQ(log.substr(log.size() - line.size()), line);
}

INSTANTIATE_TEST_SUITE_P(
    Outcomes, CheckoutRecord,
    ::testing::Values(RecordCase{"folder", "Create Tavi info file          :  ",
                                 "error : could not copy local tvi file\r\n", true},
                      RecordCase{"record", " could not open ",
                                 "error : could not create local tvi file\r\n", true},
                      RecordCase{"log", "..LOGGING errors...", nullptr, false}));

TEST(DefaultAddress, ReadsAsFourNumbers) {
  struct Case {
    const char* text;
    bool is_default;
  } cases[] = {
      {"192.168.1.20", true},
      {" 192.168.1.20", true},
      {"192.168.1.20/24", true},
      {"192.168.1.200", false},
      {"192.168.1", false},
      {"192.168.1.21", false},
      {"", false},
      {"192. 168.1.20", true},
      {"99999999999999999999.168.1.20", false},
      {"192,168,1,20", false},
  };
  for (const Case& c : cases) EXPECT_EQ(default_unit_address(c.text), c.is_default) << c.text;
}

// F5 needs the service right; a completed checkout has the whole panel
// redrawn, one declined at once leaves it as it was.
TEST_F(Checkout, F5NeedsTheServiceRight) {
  start(sample("current.unit"));
  MenuState menu;
  menu.panel_code = kPanelMessageLine;
  app().settings.access_level = 1;
  keys("x\n");
  menu_dispatch(app(), menu, key::fkey(5));
  EXPECT_TRUE(screen_has("Wrong authorization level "));
  EXPECT_FALSE(screen_has("Checkout Unit ?"));
  app().settings.access_level = 3;
  keys("n\n");
  menu_dispatch(app(), menu, key::fkey(5));
  EXPECT_TRUE(screen_has("Checkout Unit ?  :"));
  EXPECT_EQ(menu.panel_code, kPanelMessageLine);

  keys("y\n<Return>\n<until - hit a key>\nx\n");
  menu_dispatch(app(), menu, key::fkey(5));
  EXPECT_TRUE(screen_has(" - Checkout OK :} - "));
  EXPECT_EQ(menu.panel_code, kPanelEverything);
}

}  // namespace
}  // namespace vorn::contact_test
