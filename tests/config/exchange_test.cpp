// The configuration exchange against the simulated unit on an in-memory link
// and a virtual clock: file fetches of one block, several blocks and none,
// missing files (quietly for the backup), silence in the middle of a
// transfer, unasked status messages in between, a text message or another
// request's answer ahead of and a second copy behind every block, the binary configuration and
// parameter images with their faults, and kind 5 with asked names.
#include "config/config_exchange.h"

#include <gtest/gtest.h>

#include <functional>

#include "config/cfu_reader.h"
#include "config/text_io.h"
#include "config_fixture.h"
#include "frame/settings.h"
#include "lib/hostile_files.h"
#include "sim/images.h"

namespace vorn::test {
namespace {

class Fetch : public ScratchDir {};

TEST_F(Fetch, OneBlockFileThenEndThenClose) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  ASSERT_EQ(config_fetch_file(io, kFetchConfig), kFetchDone);
  EXPECT_EQ(slurp("tmp.cfu"), slurp(data_path("store/one.cfu")));
  EXPECT_EQ(u.unit.open_file(), "");  // closed again
  // Output off, open, one block, the end, close.
  EXPECT_EQ(u.unit.counters().commands, 5);
  EXPECT_TRUE(only_files({"tmp.cfu"}));
}

TEST_F(Fetch, SeveralBlocksWithUnaskedStatusInBetween) {
  sim::UnitDescription d = store_unit();
  d.status_interval_ms = 1;  // a status message at every pause of the tool ...
  d.faults.delay_ms = 5;     // ... and the tool pauses for every answer
  UnitOnMemory u(std::move(d));
  ConfigLink io = u.io();
  ASSERT_EQ(config_fetch_file(io, kFetchSystem), kFetchDone);
  EXPECT_EQ(slurp("tmp.sys"), slurp(data_path("store/multi.sys")));  // no status bytes in it
  EXPECT_EQ(u.unit.open_file(), "");
}

// A binary frame as the unit sends it: kind, length, payload, sum.
sim::Bytes unit_frame(uint8_t kind, const sim::Bytes& payload) {
  sim::Bytes f;
  f.push_back(kind);
  f.push_back(static_cast<uint8_t>(payload.size()));
  unsigned sum = 0;
  for (uint8_t b : payload) {
    f.push_back(b);
    sum += b;
  }
  f.push_back(static_cast<uint8_t>(sum));
  return f;
}

bool is_block_answer(const sim::Bytes& item) {
  return item.size() > 3 && item[0] == cat::kKindData && item[2] == cat::kCmdFile &&
         item[3] == cat::kFileReadBlock;
}

// Only the answers to the read request go into the file, each once: a text
// message of the unit or a late answer to another request ahead of every
// block, and every block answered twice (a repeating network), leave the
// file as the unit holds it.
TEST_F(Fetch, OnlyEachReadAnswerOnceLandsInTheFile) {
  sim::Bytes text(cat::kTextAnswerLength, 0);
  text[0] = cat::kAnswerText;
  const std::string words = "MRU says hello";
  std::copy(words.begin(), words.end(), text.begin() + 1);
  const sim::Bytes text_message = unit_frame(cat::kKindData, text);
  sim::Bytes page = {cat::kCmdRead, 0x86};
  page.insert(page.end(), words.begin(), words.end());
  const sim::Bytes late_page = unit_frame(cat::kKindData, page);  // a text page answered late
  struct Case {
    const char* name;
    std::function<void(const sim::Bytes&, sim::SimPort&)> meddle;
  };
  const Case cases[] = {
      {"a text message ahead of every block",
       [&](const sim::Bytes& item, sim::SimPort& out) {
         if (is_block_answer(item))
           out.send(text_message.data(), static_cast<int>(text_message.size()));
         out.send(item.data(), static_cast<int>(item.size()));
       }},
      {"a late text page ahead of every block",
       [&](const sim::Bytes& item, sim::SimPort& out) {
         if (is_block_answer(item)) out.send(late_page.data(), static_cast<int>(late_page.size()));
         out.send(item.data(), static_cast<int>(item.size()));
       }},
      {"every block twice",
       [](const sim::Bytes& item, sim::SimPort& out) {
         out.send(item.data(), static_cast<int>(item.size()));
         if (is_block_answer(item)) out.send(item.data(), static_cast<int>(item.size()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitOnMemory u(store_unit());
    u.port.meddle = c.meddle;
    ConfigLink io = u.io();
    ASSERT_EQ(config_fetch_file(io, kFetchSystem), kFetchDone);
    EXPECT_EQ(slurp("tmp.sys"), slurp(data_path("store/multi.sys")));
    EXPECT_EQ(u.unit.open_file(), "");
  }
}

TEST_F(Fetch, EmptyFile) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  u.keys("<PgDn>\nempty.txt\n<Return>\n<Return>\n");
  ASSERT_EQ(config_fetch_file(io, kFetchAsked), kFetchDone);
  EXPECT_TRUE(fs::exists("empty.txt"));
  EXPECT_EQ(fs::file_size("empty.txt"), 0u);
}

TEST_F(Fetch, MissingBackupIsQuietAndStillClosed) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  EXPECT_EQ(config_fetch_file(io, kFetchBackupConfig), kFetchFailed);
  EXPECT_FALSE(u.screen_has("MRU"));
  EXPECT_FALSE(u.screen_has("error"));
  EXPECT_EQ(u.unit.counters().commands, 3);  // output off, open, close
  EXPECT_TRUE(only_files({}));
}

TEST_F(Fetch, MissingFileSaysSo) {
  sim::UnitDescription d = store_unit();
  d.files.clear();
  UnitOnMemory u(std::move(d));
  ConfigLink io = u.io();
  EXPECT_EQ(config_fetch_file(io, kFetchConfig), kFetchFailed);
  EXPECT_TRUE(u.screen_has(" - could not open file 'mru.cfu' in MRU"));
  EXPECT_TRUE(u.screen_has(" - error in file get"));
}

// A failed fetch into a fixed local copy leaves no copy at all: what stood
// there before (another unit's file perhaps) goes too, whether the unit
// refused the file or fell silent in the middle. Under an asked name an older
// file stays.
TEST_F(Fetch, FailedFetchLeavesNoLocalCopy) {
  struct Case {
    int kind;
    bool silent;  // else the unit has no such file
    const char* said;
  };
  const Case cases[] = {
      {kFetchConfig, false, " - could not open file 'mru.cfu' in MRU"},
      {kFetchBackupConfig, false, ""},
      {kFetchSystem, false, " - could not open file 'mru.sys' in MRU"},
      {kFetchSystem, true, " - no data from MRU, code -1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    sim::UnitDescription d = store_unit();
    if (c.silent)
      d.faults.file_silence_after = 2;
    else
      d.files.clear();
    UnitOnMemory u(std::move(d));
    ConfigLink io = u.io();
    const char* local = config_local_name(c.kind);
    std::ofstream(local, std::ios::binary) << "another unit's file";
    u.config_state.local_copy_unit[c.kind] = io.unit_serial;
    EXPECT_EQ(config_fetch_file(io, c.kind), kFetchFailed);
    EXPECT_TRUE(u.screen_has(c.said));
    EXPECT_TRUE(only_files({}));
    EXPECT_FALSE(config_local_copy_current(u.config_state, c.kind, io.unit_serial));
  }

  sim::UnitDescription d = store_unit();
  d.files.clear();
  UnitOnMemory u(std::move(d));
  ConfigLink io = u.io();
  std::ofstream("kept.cfu", std::ios::binary) << "the good old file";
  u.keys("<PgDn>\nmru.cfu\n<Return>\n<PgDn>\nkept.cfu\n<Return>\n");
  EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchFailed);
  EXPECT_EQ(slurp("kept.cfu"), "the good old file");
  EXPECT_TRUE(only_files({"kept.cfu"}));
}

// A full disk: the fetch says it could not write the local file (which
// opened), and the older file under the asked name stays byte for byte.
TEST_F(Fetch, FullDiskIsAWriteFailure) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  std::ofstream("kept.cfu", std::ios::binary) << "the good old file";
  u.keys("<PgDn>\nmru.cfu\n<Return>\n<PgDn>\nkept.cfu\n<Return>\n");
  {
    vorn::testing::FileSizeLimit full(64);  // below the unit's 124 bytes
    EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchFailed);
  }
  EXPECT_TRUE(u.screen_has(" - could not write kept.cfu"));
  EXPECT_FALSE(u.screen_has("could not open"));
  EXPECT_EQ(slurp("kept.cfu"), "the good old file");
  EXPECT_TRUE(only_files({"kept.cfu"}));
}

// A local copy is a unit's only after a fetch from that unit in this run;
// an asked fetch that overwrites it makes it nobody's.
TEST_F(Fetch, LocalCopyBelongsToTheUnitItWasFetchedFrom) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  const int32_t serial = io.unit_serial;
  std::ofstream("tmp.cfu", std::ios::binary) << "left from an earlier run";
  EXPECT_TRUE(config_local_copy_foreign(u.config_state, "tmp.cfu", serial));
  ASSERT_EQ(config_fetch_file(io, kFetchConfig), kFetchDone);
  ASSERT_EQ(config_fetch_file(io, kFetchSystem), kFetchDone);
  EXPECT_TRUE(config_local_copy_current(u.config_state, kFetchConfig, serial));
  EXPECT_TRUE(config_local_copy_current(u.config_state, kFetchSystem, serial));
  EXPECT_FALSE(config_local_copy_current(u.config_state, kFetchConfig, serial + 1));
  EXPECT_FALSE(config_local_copy_current(u.config_state, kFetchBackupConfig, serial));
  EXPECT_FALSE(config_local_copy_foreign(u.config_state, "./tmp.cfu", serial));
  EXPECT_TRUE(config_local_copy_foreign(u.config_state, "./tmp.cfu", serial + 1));
  EXPECT_FALSE(config_local_copy_foreign(u.config_state, "other.cfu", serial + 1));

  io.unit_serial = 0;  // a unit whose serial number is not known owns nothing
  ASSERT_EQ(config_fetch_file(io, kFetchConfig), kFetchDone);
  EXPECT_TRUE(config_local_copy_foreign(u.config_state, "tmp.cfu", 0));

  io.unit_serial = serial;
  u.keys("<PgDn>\nmru.sys\n<Return>\n<PgDn>\n./tmp.sys\n<Return>\n");
  ASSERT_EQ(config_fetch_file(io, kFetchAsked), kFetchDone);
  EXPECT_FALSE(config_local_copy_current(u.config_state, kFetchSystem, serial));
}

TEST_F(Fetch, AskedNamesAndEscape) {
  UnitOnMemory u(store_unit());
  ConfigLink io = u.io();
  u.keys("<PgDn>\nmru.cfu\n<Return>\n<PgDn>\ncopy.cfu\n<Return>\n");
  ASSERT_EQ(config_fetch_file(io, kFetchAsked), kFetchDone);
  EXPECT_EQ(slurp("copy.cfu"), slurp(data_path("store/one.cfu")));
  u.keys("<Return>\n<Esc>\n");
  EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchEscaped);
}

// Binary-configuration units -----------------------------------------------

sim::UnitDescription image_unit() {
  sim::UnitDescription d = store_unit();
  d.files.clear();
  d.config_image = {59.5, 300, 7};
  d.params = {4, 0x01020304};
  return d;
}

TEST_F(Fetch, ConfigurationImageReadsBackThroughTheReader) {
  UnitOnMemory u(image_unit());
  ConfigLink io = u.io(true);
  ASSERT_EQ(config_fetch_file(io, kFetchConfig), kFetchDone);
  EXPECT_EQ(slurp("tmp.cfu"),
            "T051008        # FILE MAGIC NUMBER \r\nVERSION  1 \r\n"
            "MOUNT ANG  0.000000 0.000000 0.000000 \r\nLATITUDE 59.500000 \r\n"
            "SIZE_COMP 300 \r\nDECONE 7 \r\n");
  UnitConfig c;
  ConfigState state;
  Settings settings;
  c.file_name = "tmp.cfu";
  ASSERT_EQ(config_read_cfu(c, state, settings, 0), kCfuRead);
  EXPECT_DOUBLE_EQ(c.latitude, 59.5);
  EXPECT_EQ(state.numbering, cfg::kNumberingOld);
  EXPECT_EQ(c.mount_angles, (std::array<double, 3>{0, 0, 0}));
}

TEST_F(Fetch, ConfigurationImageFaults) {
  for (sim::ImageFault fault :
       {sim::ImageFault::kCrc, sim::ImageFault::kMarker, sim::ImageFault::kShort}) {
    sim::UnitDescription d = image_unit();
    d.faults.image = fault;
    UnitOnMemory u(std::move(d));
    ConfigLink io = u.io(true);
    UnitConfig c;
    EXPECT_EQ(config_read_image(io, c), kImageBad);
    EXPECT_EQ(config_fetch_file(io, kFetchConfig), kFetchFailed);
    EXPECT_TRUE(u.screen_has(" - error in file get"));
    EXPECT_TRUE(only_files({}));
  }
}

TEST_F(Fetch, ParameterImageAsAParFile) {
  UnitOnMemory u(image_unit());
  ConfigLink io = u.io(true);
  ParamRecord r;
  ASSERT_EQ(params_read_image(io, r), kImageOk);
  EXPECT_EQ(r.version, 4);
  EXPECT_EQ(r.unit_id, 24517);
  EXPECT_EQ(r.image_word, 0x01020304u);
  for (int i = 0; i < sim::kSensorValues; ++i) {
    EXPECT_DOUBLE_EQ(r.rate[i], sim::rate_value(i));
    EXPECT_DOUBLE_EQ(r.acce[i], sim::acce_value(i));
  }
  u.keys("<Return>\n<PgDn>\ncal.par\n<Return>\n");
  ASSERT_EQ(config_fetch_file(io, kFetchAsked), kFetchDone);
  EXPECT_EQ(slurp("cal.par"), crlf_text(params_file_text(r)));
}

TEST_F(Fetch, ParameterImageOfAnotherUnitWritesNothing) {
  sim::UnitDescription d = image_unit();
  d.faults.image = sim::ImageFault::kSerial;
  UnitOnMemory u(std::move(d));
  ConfigLink io = u.io(true);
  ParamRecord r;
  std::vector<uint8_t> image = sim::param_image(u.unit.description());
  EXPECT_EQ(params_parse_image(r, image.data(), image.size(), io.unit_serial), kImageOtherUnit);
  EXPECT_EQ(params_read_image(io, r), kImageBad);
  u.keys("<Return>\n<PgDn>\ncal.par\n<Return>\n");
  EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchFailed);
  EXPECT_TRUE(u.screen_has(" - could not open file 'mru.sys' in MRU"));
  EXPECT_TRUE(only_files({}));
}

TEST_F(Fetch, BinaryUnitServesOnlyParAndCfuNames) {
  UnitOnMemory u(image_unit());
  ConfigLink io = u.io(true);
  for (const char* name : {"cal.old.par", "x.exe", "mru.sys"}) {
    SCOPED_TRACE(name);
    u.keys(std::string("<Return>\n<PgDn>\n") + name + "\n<Return>\n");
    EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchFailed);
  }
  u.keys("<Return>\n<PgDn>\nunit.cfu\n<Return>\n");
  EXPECT_EQ(config_fetch_file(io, kFetchAsked), kFetchDone);
  EXPECT_EQ(config_fetch_file(io, kFetchSystem), kFetchFailed);  // only kinds 0 and 5
  EXPECT_TRUE(only_files({"unit.cfu"}));
}

}  // namespace
}  // namespace vorn::test
