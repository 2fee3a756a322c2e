// The unit type, sensor and board tables: their shape and every lookup's
// answers for known, unknown and edge codes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "session/unit_tables.h"

namespace vorn {
namespace {

// The unit and sensor tables end with a row of code 0 that their row constants leave out, while
// the board table counts its closing "None" row.
TEST(UnitTables, RowCountsOrderAndClosingRows) {
  int n = 0;
  while (kUnitTypes[n].code != 0) ++n;
  // The count stops at the first code 0, so this holds only if no earlier unit type row has code 0
  // and the closing row sits at index kUnitTypeRows.
  EXPECT_EQ(n, kUnitTypeRows);
  n = 0;
  while (kSensorTypes[n].code != 0) ++n;
  EXPECT_EQ(n, kSensorTypeRows);
  // The board table's closing row lies inside its count, at index kBoardTypeRows - 1.
  EXPECT_EQ(kBoardTypes[kBoardTypeRows - 1].code, 0);
  EXPECT_STREQ(kBoardTypes[kBoardTypeRows - 1].name, "None");

  // Each family's rows stand together, in the order 1, 2, 3, 4.
  std::set<int> seen;
  // last is the family of the current run and seen holds the families whose runs have ended, so a
  // family reappearing after another fails the count check.
  int last = kUnitTypes[0].family;
  for (int i = 0; i < kUnitTypeRows; ++i) {
    const int family = kUnitTypes[i].family;
    if (family != last) {
      EXPECT_EQ(seen.count(family), 0u) << "family " << family << " comes back at row " << i;
      EXPECT_GT(family, last);
      seen.insert(last);
      last = family;
    }
    // Every unit type name is exactly eight characters, and every sensor name is kSensorNameWidth
    // wide.
    EXPECT_EQ(std::string(kUnitTypes[i].name).size(), 8u) << i;
  }
  for (int i = 0; i < kSensorTypeRows; ++i)
    EXPECT_EQ(std::string(kSensorTypes[i].name).size(), size_t{kSensorNameWidth})
        << kSensorTypes[i].code;
}

TEST(UnitTables, TypeLookups) {
  // A label is the row name, a dot and the version letter, and an unknown code gives "?".
  EXPECT_EQ(unit_type_label(11, 'v'), "MRU TA.v");
  EXPECT_EQ(unit_type_label(15, 'w'), "MRU TH.w");
  EXPECT_EQ(unit_type_label(33, 'a'), "oMRU NA.a");
  EXPECT_EQ(unit_type_label(77, 'v'), "?");
  EXPECT_EQ(unit_type_ident(15, 3, 'w'), "15 3 MRU TH.w");
  EXPECT_EQ(unit_type_ident(14, 1, 'v'), "?");  // code known, variant not
  EXPECT_EQ(unit_type_ident(14, 2, 'v'), "14 2 MRU TE.v");
  EXPECT_EQ(unit_type_find(15, 3), 28);
  EXPECT_EQ(unit_type_find(63, 0), kUnitTypeRows - 1);
  // For an unknown code and variant pair the answer is 0, the same index as row 0, so only
  // unit_type_known tells the two apart.
  EXPECT_EQ(unit_type_find(14, 1), 0);
  EXPECT_FALSE(unit_type_known(14, 1));
  EXPECT_TRUE(unit_type_known(11, 0));
  EXPECT_EQ(unit_type_choice_label(28), "MRU TH 3");
  // An index of kUnitTypeRows, the closing row, gives "?".
  EXPECT_EQ(unit_type_choice_label(kUnitTypeRows), "?");
  EXPECT_EQ(unit_type_model(15), "TH");
  EXPECT_EQ(unit_type_model(1), "?");
  // The model is the two characters after the first space of the name, for example "TH" from an
  // "MRU TH" row.
  for (int i = 0; i < kUnitTypeRows; ++i) {
    const std::string name = kUnitTypes[i].name;
    const std::string second = name.substr(name.find(' ') + 1, 2);
    EXPECT_EQ(unit_type_model(kUnitTypes[i].code), second) << name;
  }
  // Version letters, hardware class and sensors of a few rows.
  const UnitType& th1 = kUnitTypes[unit_type_find(15, 1)];
  EXPECT_EQ(th1.version_letter, 'w');
  EXPECT_EQ(th1.hw_class, 2);
  EXPECT_EQ(kUnitTypes[unit_type_find(15, 0)].version_letter, 'v');
  const UnitType& pd = kUnitTypes[unit_type_find(26, 0)];
  EXPECT_EQ(pd.rate_sensor[1], 133);
  EXPECT_EQ(pd.acce_sensor[2], 2001);
  EXPECT_EQ(pd.family, 3);
}

TEST(UnitTables, SensorBoardAndFileLookups) {
  // Different codes can share one padded name, as 161 and 1 do, and as 650 and 710 do.
  EXPECT_EQ(sensor_name(161), "no sensor        ");
  EXPECT_EQ(sensor_name(1), "no sensor        ");
  EXPECT_EQ(sensor_name(650), "AI-Q-710         ");
  EXPECT_EQ(sensor_name(710), "AI-Q-710         ");
  EXPECT_EQ(sensor_name(4006), "SI 1003 mrg      ");
  EXPECT_EQ(sensor_kind(777), kSensorAcceReadout);
  EXPECT_EQ(sensor_kind(210), kSensorLtmRate);
  EXPECT_EQ(sensor_kind(162), kSensorNone);

  EXPECT_EQ(board_name(97), "SID ");
  EXPECT_EQ(board_name(101), "MSID");
  EXPECT_EQ(board_name(0), "None");
  EXPECT_EQ(board_name(-5), "None");  // the scan ends at the closing row
  EXPECT_EQ(board_name(200), "None");

  struct {
    int index;
    const char* file;
  } files[] = {
      {5, "def16-v.cfu"},
      {60, "def16-v.cfu"},
      {10, "def16-v.cfu"},
      {11, "def11-v.cfu"},
      {26, ""},
      {27, "def27-v.cfu"},
      {28, ""},
      {42, ""},
      {43, "def11-v-dp.cfu"},
      {47, "def14-v-dp.cfu"},
      {48, "def14-v-dp.cfu"},
      {51, ""},
  };
  // An index whose row has no default file gives an empty string, and several indices can share
  // one file.
  for (const auto& f : files) EXPECT_EQ(default_config_file(f.index), f.file) << f.index;

  EXPECT_EQ(kvs_variant_choice(2), "Compass");
  EXPECT_EQ(kvs_variant_choice(0), "STD  ");
  EXPECT_EQ(kvs_variant_choice(7), "SB4000 ");
  // Variant 0 has an empty report name but a padded choice label.
  EXPECT_EQ(kvs_variant_report(0), "");
  EXPECT_EQ(kvs_variant_report(3), "SB50");
  EXPECT_EQ(kvs_variant_report(12), "SB4000");  // taken modulo 8
}

}  // namespace
}  // namespace vorn
