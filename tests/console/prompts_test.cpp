// Tests of the prompts: keys are typed through a key script into the real
// console, and answers, the escape flag and the screen (text grid, screen
// dumps taken mid-prompt, cell colours) are checked. A spent script throws,
// so a prompt that waits for more keys than the test gives fails at once.
#include "console/prompts.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "console/angle_text.h"
#include "console/console.h"
#include "console/file_helpers.h"
#include "console/frontend.h"
#include "console/key_script.h"
#include "platform/clock.h"

namespace vorn {
namespace {

struct ScriptSpent {};

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class PromptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn_prompts_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    fresh();
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // A console as the program has it after start-up, with no keys queued.
  void fresh() {
    con.script = nullptr;
    console_reset(con);
    con.frontend = &frontend;
    con.clock = &clock;
    con.on_script_end = [] { throw ScriptSpent{}; };
    apply_style(con, 5);
    std::filesystem::remove(dump_path());
  }

  void keys(const std::string& text) {
    script = KeyScript::parse(text);
    script.screen_path = dump_path().string();
    con.script = &script;
  }

  std::string row(int r) const { return rtrim(console_row_text(con, r)); }

  // Row r (1-based) of the first screen dump the script took.
  std::string dumped_row(int r) const {
    std::ifstream in(dump_path());
    std::string line;
    for (int i = 0; i < r && std::getline(in, line);) ++i;
    return rtrim(line);
  }

  std::filesystem::path dump_path() const { return dir_ / "screen.txt"; }

  std::filesystem::path dir_;
  Console con;
  VirtualClock clock;
  NullFrontend frontend;
  KeyScript script;
};

// Line editor ---------------------------------------------------------------------

struct StringCase {
  const char* def;
  int max;
  const char* keys;
  const char* want;
  int answer;
  int replace = 0;  // replace counter before the call
  int upper = 0;    // upper-case flag before the call
};

TEST_F(PromptTest, StringEditorKeys) {
  const StringCase cases[] = {
      {"tmp.cfu", 80, "x\n<Return>\n", "tmp.cfux", 10},  // overwrite past the end appends
      {"tmp.cfu", 80, "<PgDn>\nx\n<Return>\n", "x", 10},
      {"tmp.cfu", 80, "<Ctrl-a>\nx\n<Return>\n", "x", 10},
      {"tmp.cfu", 80, "<Tab>\n", "tmp.cfu", 27},
      {"tmp.cfu", 80, "a\n<Esc>\n", "tmp.cfu", 27},
      {"tmp.cfu", 80, "<Home>\nA\n<Return>\n", "Amp.cfu", 10},
      {"tmp.cfu", 80, "<Home>\n<Ins>\nA\n<Return>\n", "Atmp.cfu", 10},
      {"tmp.cfu", 80, "<Home>\n<Ins>\nA\n<Ins>\nB\n<Return>\n", "ABmp.cfu", 10},
      {"tmp.cfu", 80, "<Left>\n<Backspace>\n<Return>\n", "tmp.cu", 10},
      {"tmp.cfu", 80, "<Home>\n<Del>\n<Return>\n", "mp.cfu", 10},
      {"tmp.cfu", 80, "<Del>\n<Return>\n", "tmp.cfu", 10},
      {"tmp.cfu", 80, "<Home>\n<Right>\n<End>\nx\n<Return>\n", "tmp.cfux", 10},
      {"tmp.cfu", 80, "<PgDn>\nab\n<PgUp>\n<Return>\n", "tmp.cfu", 10},
      // The restored default is replaced by the next printable key...
      {"tmp.cfu", 80, "<PgDn>\nab\n<PgUp>\nz\n<Return>\n", "z", 10},
      // ...but not after another key came between.
      {"tmp.cfu", 80, "<PgUp>\n<Left>\nz\n<Return>\n", "tmp.cfz", 10},
      {"tmp.cfu", 80, "x\n<Return>\n", "x", 10, 1},  // replace counter set by the caller
      {"tmp.cfu", 80, "<Right>\nx\n<Return>\n", "tmp.cfux", 10, 1},
      {"", 80, "<Backspace>\n<Del>\n<Left>\n<Home>\n<Return>\n", "", 10},
      {"", 80, "ab\n<Return>\n", "AB", 10, 0, 1},
      {"abc", 3, "x\n<Return>\n", "abc", 10},  // full field: bell
      // Insert into a full field rings the bell and then overwrites.
      {"abc", 3, "<Home>\n<Ins>\nx\n<Return>\n", "xbc", 10},
      {"ab", 3, "<Home>\n<Ins>\nx\n<Return>\n", "xab", 10},
      {"tmp.cfu", 80, "<F1>\n<Up>\n<Return>\n", "tmp.cfu", 10},  // other keys ignored
      // Right-aligned field of nine: entry from the right.
      {"      123", -9, "4\n<Return>\n", "     1234", 10},
      {"      123", -9, "<Backspace>\n<Return>\n", "       12", 10},
      {"      123", -9, "<Left>\n<Del>\n<Return>\n", "       12", 10},
      {"      123", -9, "<Del>\n<Return>\n", "      123", 10},  // nothing at the cursor
      {"      123", -9, "<Home>\n8\n<Return>\n", "      823", 10},
      {"      123", -9, "<Home>\n<Ins>\n9\n<Return>\n", "     9123", 10},
      {"      123", -9, "<PgDn>\n5\n<Return>\n", "        5", 10},
      {"123", -9, "<Return>\n", "      123", 10},  // a short default is right-aligned
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(std::string(c.def) + " / " + c.keys);
    fresh();
    con.prompt.escape_flag = 1;
    con.prompt.replace_counter = c.replace;
    con.prompt.upper_case = c.upper;
    keys(c.keys);
    std::string result = "junk";
    EXPECT_EQ(prompt_string(con, "Name: ", c.def, result, c.max), c.answer);
    EXPECT_EQ(result, c.want);
    EXPECT_EQ(con.prompt.escape_flag, c.answer == 27 ? 1 : 0);
    EXPECT_EQ(con.prompt.upper_case, 0);
    EXPECT_EQ(con.prompt.replace_counter, 0);
    EXPECT_EQ(row(1), rtrim(std::string("Name: ") + c.want));
  }
}

TEST_F(PromptTest, StringColoursAndCursor) {
  // While editing, the field is drawn in pair 2 and the cursor is thick.
  keys("<PgDn>\nabc\n");
  std::string result;
  EXPECT_THROW(prompt_string(con, "Name: ", "tmp.cfu", result, 80), ScriptSpent);
  EXPECT_EQ(row(1), "Name: abc");
  EXPECT_EQ(console_cell(con, 7, 1).fg, con.style[2]);
  EXPECT_EQ(con.cursor_depth, kThickCursorDepth);

  fresh();
  keys("<PgDn>\nabc\n<Return>\n");
  prompt_string(con, "Name: ", "tmp.cfu", result, 80);
  EXPECT_EQ(row(1), "Name: abc");
  EXPECT_EQ(console_cell(con, 1, 1).fg, con.style[0]);
  EXPECT_EQ(console_cell(con, 7, 1).fg, con.style[4]);  // accepted value in pair 3
  EXPECT_EQ(con.fg, con.style[0]);                      // back to pair 1
  EXPECT_EQ(con.cursor_depth, kThinCursorDepth);
}

TEST_F(PromptTest, StringDefaultIsCutAt255) {
  const std::string def(300, 'a');
  keys("x\n<Return>\n");
  std::string result;
  EXPECT_EQ(prompt_string(con, "", def, result, 400), 10);
  EXPECT_EQ(result, std::string(255, 'a'));  // the x rang the bell
  fresh();
  keys("<Esc>\n");
  prompt_string(con, "", def, result, 80);
  EXPECT_EQ(result, std::string(255, 'a'));
}

TEST_F(PromptTest, PromptWaitingForKeysEndsWithTheScript) {
  keys("abc\n");
  std::string result;
  EXPECT_THROW(prompt_string(con, "", "", result, 80), ScriptSpent);
}

// Integer -------------------------------------------------------------------------------

struct IntCase {
  const char* keys;
  long min, max, def;
  long want;
  int escape;
};

TEST_F(PromptTest, IntegerPrompt) {
  const IntCase cases[] = {
      {"7\n<Return>\n", 0, 100, 5, 7, 0},  // the first key replaces the default
      {"<Right>\n7\n<Return>\n", 0, 100, 5, 57, 0},
      {"1\n2\n<Backspace>\n<Return>\n", 0, 100, 5, 1, 0},
      {"<PgDn>\n4\n2\n<Return>\n", 0, 100, 5, 42, 0},
      {"4\n<PgUp>\n3\n<Return>\n", 0, 100, 5, 3, 0},
      {"-\n3\n<Return>\n", -10, 10, 5, -3, 0},
      {"<Return>\n", 0, 100, 5, 5, 0},
      {"<Esc>\n", 0, 100, 5, 5, 1},
      {"9\n<Tab>\n", 0, 100, 5, 5, 1},
      {"<Home>\n<Ins>\n9\n<Return>\n", 0, 10000, 123, 9123, 0},
      {"1234567890\n<Return>\n", 0, 2000000000, 5, 234567890, 0},  // the field holds nine
  };
  for (const IntCase& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    keys(c.keys);
    EXPECT_EQ(prompt_int(con, "N: ", c.min, c.max, c.def), c.want);
    EXPECT_EQ(con.prompt.escape_flag, c.escape);
    char shown[32];
    std::snprintf(shown, sizeof shown, "N: %9ld", c.want);
    EXPECT_EQ(row(1), shown);
  }
}

TEST_F(PromptTest, IntegerOutOfRangeShowsTheRange) {
  // A value outside, a non-number and an empty field all show the range; the
  // next printable key starts a fresh value.
  for (const char* typed : {"9", "x", "<PgDn>", "-"}) {
    SCOPED_TRACE(typed);
    fresh();
    keys(std::string(typed) + "\n<Return>\n<screen>\n3\n<Return>\n");
    EXPECT_EQ(prompt_int(con, "N: ", 1, 7, 5), 3);
    EXPECT_EQ(dumped_row(1), "N: range [        1,        7]");
    EXPECT_EQ(row(1), "N:         3");  // the message is gone
    EXPECT_EQ(console_cell(con, 12, 1).fg, con.style[4]);
  }
}

TEST_F(PromptTest, IntegerRangeMessageTakesAnyKey) {
  // A key that is not printable only takes the message away; the default is
  // edited again.
  keys("9\n9\n<Return>\n<Esc>\n<Right>\n4\n<Return>\n");
  EXPECT_EQ(prompt_int(con, "N: ", 1, 70, 5), 54);
  EXPECT_EQ(con.prompt.escape_flag, 0);
}

// Real ----------------------------------------------------------------------------------

struct FloatCase {
  float def;
  const char* one_shot;
  const char* shown;
};

TEST_F(PromptTest, FloatFormatChoice) {
  const FloatCase cases[] = {
      {1.5f, "", "   1.5000"},      {2500.0f, "", "     2500"}, {-2000.0f, "", "    -2000"},
      {0.0005f, "", "   0.0005"},   {0.0f, "", "   0.0000"},    {999.5f, "", " 999.5000"},
      {1.5f, "%9.6f", " 1.500000"}, {1.5f, "%s", "   1.5000"},  // not a real format: not used
  };
  for (const FloatCase& c : cases) {
    SCOPED_TRACE(c.shown);
    fresh();
    con.prompt.one_shot_real_format = c.one_shot;
    keys("<screen>\n<Return>\n");
    EXPECT_EQ(prompt_float(con, "F: ", -1e6f, 1e6f, c.def), c.def);
    EXPECT_EQ(dumped_row(1), std::string("F: ") + c.shown);
    EXPECT_EQ(row(1), std::string("F: ") + c.shown);
    EXPECT_EQ(con.prompt.one_shot_real_format, "");
  }
}

TEST_F(PromptTest, FloatRangeAndEscape) {
  keys("1\n2\n<Return>\n<screen>\n2\n.\n5\n<Return>\n");
  EXPECT_EQ(prompt_float(con, "F: ", 0.0f, 10.0f, 1.0f), 2.5f);
  EXPECT_EQ(dumped_row(1), "F: range [        0,       10]");
  EXPECT_EQ(row(1), "F:    2.5000");

  fresh();
  con.prompt.one_shot_real_format = "%9.6f";
  keys("<Esc>\n");
  EXPECT_EQ(prompt_float(con, "F: ", 0.0f, 10.0f, 1.0f), 1.0f);
  EXPECT_EQ(con.prompt.escape_flag, 1);
  EXPECT_EQ(con.prompt.one_shot_real_format, "");  // emptied when abandoned too
}

// Letter ----------------------------------------------------------------------------------

struct CharCase {
  int lowest, highest, def;
  const char* keys;
  int want;
  int escape;
};

TEST_F(PromptTest, CharPrompt) {
  const CharCase cases[] = {
      {'A', 'Z', 'B', "c\n<Return>\n", 'C', 0},  // upper-cased when the range is
      {'A', 'Z', 'B', "<Return>\n", 'B', 0},
      {'A', 'Z', 'B', "<Esc>\n", 'B', 1},
      {'A', 'Z', 'B', "1\n<Return>\nd\n<Return>\n", 'D', 0},
      {'a', 'z', 'b', "Q\n<Return>\nq\n<Return>\n", 'q', 0},
      {'A', 'Z', 'B', "<PgDn>\n<Return>\nE\n<Return>\n", 'E', 0},  // no letter at all
  };
  for (const CharCase& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    keys(c.keys);
    EXPECT_EQ(prompt_char(con, "C: ", c.lowest, c.highest, c.def), c.want);
    EXPECT_EQ(con.prompt.escape_flag, c.escape);
    EXPECT_EQ(con.prompt.upper_case, 0);
    EXPECT_EQ(row(1), std::string("C:         ") + static_cast<char>(c.want));
  }
}

TEST_F(PromptTest, CharRangeMessageStaysBesideTheField) {
  keys("1\n<Return>\n<screen>\nd\n<Return>\n");
  EXPECT_EQ(prompt_char(con, "C: ", 'A', 'Z', 'B'), 'D');
  EXPECT_EQ(dumped_row(1), "C:         B      range [A,Z] 49");
  EXPECT_EQ(row(1), "C:         D");
}

// Yes/no ----------------------------------------------------------------------------------

struct YesNoCase {
  int def;
  const char* keys;
  int want;
  const char* shown;
};

TEST_F(PromptTest, YesNo) {
  const YesNoCase cases[] = {
      {1, "<Return>\n", 1, "Q? Yes"},
      {0, "<Return>\n", 0, "Q? No"},
      {0, " \n", 0, "Q? No"},
      {0, "j\n", 1, "Q? Yes"},
      {0, "Y\n", 1, "Q? Yes"},
      {1, "n\n", 0, "Q? No"},
      {1, "N\n", 0, "Q? No"},
      {1, ".\n", -1, "Q? ---"},
      {0, "<Esc>\n", -1, "Q? ---"},
      {1, "q\n7\n<F1>\ny\n", 1, "Q? Yes"},  // other keys ring the bell and wait again
  };
  for (const YesNoCase& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    con.prompt.escape_flag = 1;
    keys(c.keys);
    EXPECT_EQ(prompt_yes_no(con, "Q?", c.def), c.want);
    EXPECT_EQ(con.prompt.escape_flag, c.want < 0 ? 1 : 0);
    EXPECT_EQ(row(1), c.shown);
    EXPECT_EQ(console_cell(con, 4, 1).fg, con.style[4]);
  }
}

// Choice ----------------------------------------------------------------------------------

const char* const kBaudNames[] = {"1200 ", "2400 ", "4800 ", "9600 ", "19200", "38400",
                                  "57600", "115k ", "230k ", "460k ", "920k ", "4800 "};

struct ChoiceCase {
  const char* keys;
  int def;
  int want;
  int escape;
};

TEST_F(PromptTest, Choice) {
  const ChoiceCase cases[] = {
      {"1\n1\n<Return>\n", 0, 7, 0},    // "115k "
      {"<PgUp>\n<Return>\n", 0, 1, 0},  // 12 / 10 = 1
      {"<Esc>\n", 3, 3, 1},
      {"<Right>\n<Esc>\n", 3, 3, 1},
      {"<Tab>\n", 3, 3, 0},
      {"<Ctrl-q>\n", 3, 3, 0},
      {"<Return>\n", 5, 5, 0},
      {"+\n<Up>\n<Right>\n<Return>\n", 0, 3, 0},
      {"-\n<Down>\n<Left>\n<Return>\n", 5, 2, 0},
      {"<Down>\n<Return>\n", 0, 0, 0},  // at the first: bell
      {"<Up>\n<Return>\n", 11, 11, 0},  // at the last: bell
      {"<End>\n<Return>\n", 0, 11, 0},
      {"<End>\n<Home>\n<Home>\n<Return>\n", 4, 0, 0},
      {"<PgUp>\n<Return>\n", 11, 11, 0},
      {"<PgDn>\n<PgDn>\n<Return>\n", 1, 0, 0},
      {"9\n<Return>\n", 0, 3, 0},
      {"2\n3\n<Return>\n", 0, 8, 0},
      {"1\n1\nx\n<Return>\n", 0, 7, 0},     // no name fits: the x is dropped
      {"1\n1\n5\nK\n<Return>\n", 0, 7, 0},  // case-insensitive
      {"1\n1\n<Backspace>\n<Return>\n", 5, 0, 0},
      {"1\n1\n<Right>\n1\n<Return>\n", 0, 0, 0},  // moving forgets the letters
      {"<F1>\n<Return>\n", 2, 2, 0},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.keys);
    fresh();
    con.prompt.escape_flag = 1;
    keys(c.keys);
    EXPECT_EQ(prompt_choice(con, "Baud: ", kBaudNames, 0, 12, c.def), c.want);
    EXPECT_EQ(con.prompt.escape_flag, c.escape);
    EXPECT_EQ(row(1), rtrim(std::string("Baud: ") + kBaudNames[c.want]));
    EXPECT_EQ(console_cell(con, 7, 1).fg, con.style[4]);
  }
}

TEST_F(PromptTest, ChoiceShowsTypedLettersInverted) {
  keys("1\n1\n<screen>\n<Return>\n");
  prompt_choice(con, "Baud: ", kBaudNames, 0, 12, 0);
  EXPECT_EQ(dumped_row(1), "Baud: 115k");
  // Mid-prompt colours are gone by now; type two letters and look before Return.
  fresh();
  keys("1\n1\n");
  EXPECT_THROW(prompt_choice(con, "Baud: ", kBaudNames, 0, 12, 0), ScriptSpent);
  EXPECT_EQ(console_cell(con, 7, 1).fg, con.style[5]);  // typed: inverted pair 3
  EXPECT_EQ(console_cell(con, 7, 1).bg, con.style[4]);
  EXPECT_EQ(console_cell(con, 9, 1).fg, kChoiceFg);  // rest of the name: choice colours
  EXPECT_EQ(console_cell(con, 9, 1).bg, kChoiceBg);
}

TEST_F(PromptTest, ChoiceWithoutNamesAnswersTheDefault) {
  EXPECT_EQ(prompt_choice(con, "Baud: ", kBaudNames, 4, 4, 2), 2);
}

// Files ---------------------------------------------------------------------------------

TEST_F(PromptTest, FileNamePrompt) {
  std::ofstream(dir_ / "mru.cfu") << "x";
  std::ofstream(dir_ / "a.b") << "x";
  const std::string base = dir_.string() + "/";

  std::string path = base + "mru";
  keys("<Return>\n");
  EXPECT_EQ(prompt_file_name(con, "File: ", path, "cfu"), 0);
  EXPECT_EQ(path, base + "mru.cfu");

  fresh();
  path = base + "a.b";
  keys("<Return>\n");
  EXPECT_EQ(prompt_file_name(con, "File: ", path, "cfu"), 0);
  EXPECT_EQ(path, base + "a.b");

  // A missing file is reported and asked for again; Escape gives up.
  fresh();
  path = base + "none";
  keys("<Return>\n<Esc>\n");
  EXPECT_EQ(prompt_file_name(con, "File: ", path, "cfu"), 1);
  EXPECT_EQ(con.prompt.escape_flag, 1);
  EXPECT_EQ(row(2).rfind(" - file '" + base + "none.cfu' not found", 0), 0u) << row(2);

  // A directory is no file.
  fresh();
  std::filesystem::create_directory(dir_ / "d.cfu");
  path = base + "d";
  keys("<Return>\n<Esc>\n");
  EXPECT_EQ(prompt_file_name(con, "File: ", path, "cfu"), 1);
}

TEST_F(PromptTest, AddExtension) {
  struct Case {
    const char* path;
    int answer;
    const char* want;
  };
  const Case cases[] = {
      {"", -1, ""},
      {"mru", 1, "mru.cfu"},
      {"a.b", 1, "a.b"},
      {"x.cfu", 1, "x.cfu"},
      {"a.bcd", 1, "a.bcd"},          // '.' fourth from the end
      {"ab.cdef", 1, "ab.cdef.cfu"},  // fifth from the end: not an extension
      {"dir.d/file", 1, "dir.d/file.cfu"},
      {".", 1, "."},
  };
  for (const Case& c : cases) {
    std::string path = c.path;
    EXPECT_EQ(add_extension(path, "cfu"), c.answer) << c.path;
    EXPECT_EQ(path, c.want);
  }
}

TEST_F(PromptTest, FileExists) {
  std::ofstream(dir_ / "here.txt") << "x";
  EXPECT_EQ(file_exists((dir_ / "here.txt").string()), 1);
  EXPECT_EQ(file_exists((dir_ / "gone.txt").string()), 0);
  EXPECT_EQ(file_exists(dir_.string()), 0);
  EXPECT_EQ(file_exists(""), 0);
}

// Hit a key, angles, spinner --------------------------------------------------------------

TEST_F(PromptTest, HitAKey) {
  keys("<screen>\nx\n");
  EXPECT_EQ(hit_a_key(con, 1), 'x');
  EXPECT_EQ(dumped_row(39), "- hit a key");
  EXPECT_EQ(row(39), "");

  fresh();
  keys("<F2>\n");
  EXPECT_EQ(hit_a_key(con, 0), 283);
  EXPECT_EQ(con.cur_y, 12);  // after the line feed, on row 2
}

TEST_F(PromptTest, AngleText) {
  EXPECT_EQ(angle_text(-0.5),
            "-028\370"
            "38'52\"");
  EXPECT_EQ(angle_text(0.0),
            " 000\370"
            "00'00\"");
  EXPECT_EQ(angle_text(2.0),
            " 114\370"
            "35'29\"");
  EXPECT_EQ(angle_text(1e30).size(), 14u);  // cut, never overflowing
}

TEST_F(PromptTest, AngleFields) {
  struct Case {
    double x;
    int unit;
    const char* want10;
    const char* want12;
  };
  const Case cases[] = {
      {0.5, 0, "   0.50000", "     0.50000"},
      {0.5, 4, "   0.50000", "     0.50000"},
      {0.5, 1, "  28.64789\370", "    28.64789\370"},
      {-0.5, 5, " -28.64789\370", "   -28.64789\370"},
      {-0.5, 2,
       "-028\370"
       "38'52\"",
       "-028\370"
       "38'52\""},
      {0.5, 3, "       509", "         509"},
      {-0.5, 3, "      -509", "        -509"},
      {0.5, 9, "   0.50000", "     0.50000"},  // unknown unit: radians
      {0.5, -1, "   0.50000", "     0.50000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.unit);
    EXPECT_EQ(angle_field(c.x, c.unit, kAngleFieldNarrow), c.want10);
    EXPECT_EQ(angle_field(c.x, c.unit, kAngleFieldWide), c.want12);
  }
  // An absurd angle is cut to the text buffer, not spelled out in full.
  EXPECT_EQ(angle_field(1e300, 1, kAngleFieldNarrow).size(), 31u);
  // One text does not change another.
  const std::string ten = angle_field(0.5, 0, kAngleFieldNarrow);
  angle_field(1.0, 0, kAngleFieldWide);
  EXPECT_EQ(ten, "   0.50000");
}

TEST_F(PromptTest, Spinner) {
  std::string turns;
  for (int i = 0; i < 6; ++i) turns += spinner_char(con);
  EXPECT_EQ(turns, "-\\|/-\\");
}

}  // namespace
}  // namespace vorn
