// The variable catalogue: stored names (tags right-aligned to column 18, the
// 0xF8 degree byte, the placeholders), the attribute rows, the display
// names and the divisor table.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "livedata/catalogue.h"

namespace vorn {
namespace {

// Fixture that gives each test a freshly filled catalogue, so every test sees exactly what
// catalogue_init leaves and nothing written by an earlier test.
class Catalogue : public ::testing::Test {
 protected:
  void SetUp() override { catalogue_init(cat); }
  VarCatalogue cat;
};

// Each expected name is exactly 18 characters: the name on the left, the bracketed unit tag ending
// in the last column, blanks between. The degree names split the literal after \xF8 so that the
// "C" is not read as a further hex digit.
TEST_F(Catalogue, NamesAreEighteenCharactersWithTheTagEndingInTheLast) {
  struct Case {
    int number;
    const char* name;
  };
  const Case cases[] = {
      {0, "Off               "},
      {63, "Roll         [ang]"},
      {11, "AccM_Rf     [m/ss]"},
      {31,
       "SysTemp0      [\xF8"
       "C]"},
      {155,
       "A_Temp_z      [\xF8"
       "C]"},
      {66, "RollHippy  [-1..1]"},
      {167, "SmpTime ms  [long]"},
      {176, "SampleTime    [ms]"},
      {90, "Heave,integr      "},
      {178, "Unit ID           "},
      {4, " -  4 -           "},
      {10, " - 10 -           "},
      {130, " -130 -           "},
      {399, " -399 -           "},
      {499, "TestDbl_49        "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    EXPECT_EQ(std::string(cat.entries[c.number].name), c.name);
  }
  // Checks every entry, not just the listed cases, so a name of any other length anywhere in the
  // table fails.
  for (const VarEntry& e : cat.entries) EXPECT_EQ(std::strlen(e.name), 18u) << e.name;
}

// The numbers whose stored name is a placeholder are exactly these 140.
TEST_F(Catalogue, PlaceholdersAreTheUnnamedNumbers) {
  // Inclusive ranges, so {100, 119} adds 20 numbers; summed over all 22 ranges the counts come to
  // 140.
  const int ranges[][2] = {{4, 6},     {10, 10},   {14, 20},   {27, 30},   {53, 55},   {73, 79},
                           {86, 89},   {93, 96},   {100, 119}, {130, 149}, {191, 199}, {215, 217},
                           {221, 223}, {227, 229}, {233, 233}, {265, 267}, {271, 273}, {277, 279},
                           {283, 285}, {288, 299}, {338, 349}, {388, 399}};
  std::set<int> expected;
  for (const auto& r : ranges)
    for (int n = r[0]; n <= r[1]; ++n) expected.insert(n);
  std::set<int> placeholders;
  // A placeholder is known by its leading " -", as in " -  4 -"; comparing the two sets checks
  // both that every listed number has one and that no other number does.
  for (int n = 0; n < kCatalogueSize; ++n)
    if (std::strncmp(cat.entries[n].name, " -", 2) == 0) placeholders.insert(n);
  EXPECT_EQ(placeholders, expected);
  EXPECT_EQ(placeholders.size(), 140u);
}

TEST_F(Catalogue, AttributeRows) {
  struct Case {
    int number;
    uint8_t scale, native_type;
    float range;
    int gain;
  };
  // graph_range is compared as a float, so pi is written to float precision and checked with
  // EXPECT_FLOAT_EQ.
  const float pi = 3.1415927f;
  const Case cases[] = {
      {2, 0x46, 3, pi, 9},  {402, 0x46, 3, pi, 9}, {63, 0x26, 3, pi, 9}, {69, 0x26, 3, pi, 9},
      {58, 0x26, 3, 2, 6},  {32, 0x03, 3, 2, 6},   {153, 0x03, 3, 2, 6}, {70, 0x06, 2, 1, 6},
      {400, 0x06, 2, 1, 6}, {173, 0x06, 2, 2, 6},  {179, 0x06, 2, 2, 6}, {177, 0x06, 3, 2, 6},
      {130, 0x06, 3, 2, 6}, {149, 0x06, 3, 1, 6},  {191, 0x06, 2, 1, 6}, {469, 0x06, 3, 1, 6},
      {489, 0x06, 3, 1, 6}, {499, 0x06, 3, 2, 6},  {0, 0x06, 3, 1, 6},   {226, 0x06, 3, 1, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    const VarEntry& e = cat.entries[c.number];
    EXPECT_EQ(e.scale, c.scale);
    EXPECT_EQ(e.native_type, c.native_type);
    EXPECT_FLOAT_EQ(e.graph_range, c.range);
    EXPECT_EQ(e.graph_gain, c.gain);
    EXPECT_EQ(e.graph_offset, 0.0f);
  }
  // Counts the entries whose scale byte has the kScaleRight bit set; the catalogue must have none.
  int flagged = 0;
  for (const VarEntry& e : cat.entries) flagged += (e.scale & kScaleRight) != 0;
  EXPECT_EQ(flagged, 0);
}

// A display name is the number left-aligned in four columns, then the 18-character stored name,
// then two blanks: "63  " + 18 + 2 = 24 characters.
TEST_F(Catalogue, DisplayNamesAndOutOfRangeNumbers) {
  EXPECT_STREQ(cat.display_name(63), "63  Roll         [ang]  ");
  EXPECT_STREQ(cat.display_name(4), "4    -  4 -             ");
  EXPECT_STREQ(cat.display_name(499), "499 TestDbl_49          ");
  // Numbers outside 0..499 fall back to entry 0, both through display_name (-1) and at (500, one
  // past the last index).
  EXPECT_STREQ(cat.display_name(-1), cat.display_name(0));
  EXPECT_EQ(&cat.at(500), &cat.entries[0]);
}

TEST(Divisors, RowsAndWidths) {
  EXPECT_EQ(catalogue_divisor(0x20, IntWidth::k32), 683565248.0);
  EXPECT_DOUBLE_EQ(catalogue_divisor(0x00, IntWidth::k16), 10430.06);
  EXPECT_DOUBLE_EQ(catalogue_divisor(0x40, IntWidth::k8), 40.743664);
  // Row 0x03 divides a 32-bit value by 1e6 and a 16-bit one by 100, so 25500000 at 32 bits reads
  // as 25.5.
  EXPECT_EQ(catalogue_divisor(0x03, IntWidth::k32), 1e6);
  EXPECT_EQ(catalogue_divisor(0x03, IntWidth::k16), 100);
  EXPECT_EQ(catalogue_divisor(0x04, IntWidth::k8), 0.0001);
  EXPECT_EQ(catalogue_divisor(0x02, IntWidth::k32), 1e12);
  EXPECT_EQ(catalogue_divisor(0x05, IntWidth::k16), 1e4);
  EXPECT_EQ(catalogue_divisor(0x46, IntWidth::k32), 1);
  EXPECT_EQ(catalogue_divisor(0x07, IntWidth::k8), 1);
  EXPECT_EQ(catalogue_divisor(0x0F, IntWidth::k16), 1);  // no such row
}

}  // namespace
}  // namespace vorn
