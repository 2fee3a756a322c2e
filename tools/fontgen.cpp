// fontgen: builds the console's 8 x 12 glyph table at build time.
//
// It reads PSF1 console fonts of 8 x 13 pixels (gzip-compressed, each with a
// Unicode table), takes the glyph of every code page 437 code through that
// table (the first font that has the code point wins), drops the top row,
// which these fonts leave empty except where a stroke runs through it, and
// puts in the few hand-made glyphs listed below. Before writing anything it
// checks what the console relies on: codes 0 and 32 blank, the underscore on
// row 10 alone, and box-drawing glyphs whose strokes meet the cell edges at
// the same pixels, so that boxes join seamlessly from cell to cell.
//
// Output: a C++ source defining vorn::kFont8x12, and a picture of the table
// with a sample of joined boxes and text (binary PPM) to look at.
//
// Usage: fontgen <output.cpp> <sheet.ppm> <font.psf.gz>...
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "console/font.h"
#include "console/key_script.h"

namespace {

using vorn::kGlyphRows;
using Glyph = std::array<uint8_t, kGlyphRows>;

constexpr int kCodes = 256;
constexpr int kSourceRows = 13;            // the 8 x 13 fonts this tool reads
constexpr int kUnderscoreRow = 10;         // the console's underline row, under the baseline
constexpr size_t kMaxFontBytes = 1 << 20;  // PSF1 fonts are a few KiB

// PSF1 layout: magic 0x36 0x04, mode, glyph height, glyphs, Unicode table.
constexpr uint8_t kPsf1Magic0 = 0x36;
constexpr uint8_t kPsf1Magic1 = 0x04;
constexpr size_t kPsf1HeaderSize = 4;
constexpr uint8_t kPsf1Mode512 = 0x01;
constexpr uint8_t kPsf1ModeHasTable = 0x02 | 0x04;
constexpr uint16_t kPsf1Separator = 0xFFFF;  // ends one glyph's entries
constexpr uint16_t kPsf1StartSeq = 0xFFFE;   // combining sequences follow, skipped

// ---------------------------------------------------------------------------
// Hand-made glyphs: shapes the fonts lack or draw unevenly for 12 rows.
struct HandGlyph {
  int code;
  Glyph rows;
};
constexpr HandGlyph kHandGlyphs[] = {
    {0, {}},  // NUL prints blank
    // Right- and left-pointing triangles, the weight and height of 30 and 31.
    {16, {0x00, 0x00, 0xC0, 0xF0, 0xFC, 0xFF, 0xFF, 0xFC, 0xF0, 0xC0, 0x00, 0x00}},
    {17, {0x00, 0x00, 0x03, 0x0F, 0x3F, 0xFF, 0xFF, 0x3F, 0x0F, 0x03, 0x00, 0x00}},
    // A full-width underline, so that runs of underscores join into one line.
    {95, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0}},
    // Half blocks split the cell into two equal halves of six rows.
    {220, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {223, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0}},
};

// Shades repeat every few rows; losing a row only shifts their pattern.
constexpr int kShadeFirst = 176;
constexpr int kShadeLast = 178;

// ---------------------------------------------------------------------------
// Box drawing 179..218: the strokes leaving each side (0 none, 1 single,
// 2 double), in the order up, down, left, right.
constexpr int kBoxFirst = 179;
constexpr int kBoxLast = 218;
struct Arms {
  uint8_t up, down, left, right;
};
constexpr Arms kBoxArms[kBoxLast - kBoxFirst + 1] = {
    {1, 1, 0, 0}, {1, 1, 1, 0}, {1, 1, 2, 0}, {2, 2, 1, 0}, {0, 2, 1, 0},  // 179 │┤╡╢╖
    {0, 1, 2, 0}, {2, 2, 2, 0}, {2, 2, 0, 0}, {0, 2, 2, 0}, {2, 0, 2, 0},  // 184 ╕╣║╗╝
    {2, 0, 1, 0}, {1, 0, 2, 0}, {0, 1, 1, 0}, {1, 0, 0, 1}, {1, 0, 1, 1},  // 189 ╜╛┐└┴
    {0, 1, 1, 1}, {1, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}, {1, 1, 0, 2},  // 194 ┬├─┼╞
    {2, 2, 0, 1}, {2, 0, 0, 2}, {0, 2, 0, 2}, {2, 0, 2, 2}, {0, 2, 2, 2},  // 199 ╟╚╔╩╦
    {2, 2, 0, 2}, {0, 0, 2, 2}, {2, 2, 2, 2}, {1, 0, 2, 2}, {2, 0, 1, 1},  // 204 ╠═╬╧╨
    {0, 1, 2, 2}, {0, 2, 1, 1}, {2, 0, 0, 1}, {1, 0, 0, 2}, {0, 1, 0, 2},  // 209 ╤╥╙╘╒
    {0, 2, 0, 1}, {2, 2, 1, 1}, {1, 1, 2, 2}, {1, 0, 1, 0}, {0, 1, 0, 1},  // 214 ╓╫╪┘┌
};
constexpr int kSingleVertical = 179;    // │
constexpr int kDoubleVertical = 186;    // ║
constexpr int kSingleHorizontal = 196;  // ─
constexpr int kDoubleHorizontal = 205;  // ═

// ---------------------------------------------------------------------------
// Reading the fonts.

struct SourceFont {
  std::string path;
  int height = 0;
  size_t glyph_count = 0;
  std::map<uint32_t, int> by_code_point;
  std::vector<uint8_t> bytes;
  const uint8_t* glyph(int index) const {
    return bytes.data() + kPsf1HeaderSize + size_t(index) * size_t(height);
  }
};

bool fail(const std::string& message) {
  std::fprintf(stderr, "fontgen: %s\n", message.c_str());
  return false;
}

bool read_gzip(const std::string& path, std::vector<uint8_t>& bytes) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (!file) return fail("cannot open " + path);
  bytes.resize(kMaxFontBytes + 1);
  int got = gzread(file, bytes.data(), unsigned(bytes.size()));
  gzclose(file);
  if (got < 0) return fail("cannot decompress " + path);
  if (size_t(got) > kMaxFontBytes) return fail(path + " is too large for a console font");
  bytes.resize(size_t(got));
  return true;
}

uint16_t read_u16le(const std::vector<uint8_t>& bytes, size_t at) {
  return uint16_t(bytes[at] | bytes[at + 1] << 8);
}

// The Unicode table: per glyph, code points up to a separator; after a
// sequence start, only sequences follow until the separator.
void read_unicode_table(SourceFont& font, size_t at) {
  const std::vector<uint8_t>& bytes = font.bytes;
  int glyph = 0;
  bool in_sequences = false;
  for (; at + 1 < bytes.size() && glyph < int(font.glyph_count); at += 2) {
    uint16_t entry = read_u16le(bytes, at);
    if (entry == kPsf1Separator) {
      ++glyph;
      in_sequences = false;
    } else if (entry == kPsf1StartSeq) {
      in_sequences = true;
    } else if (!in_sequences) {
      font.by_code_point.emplace(entry, glyph);  // the first glyph listed wins
    }
  }
}

bool load_psf1(const std::string& path, SourceFont& font) {
  font.path = path;
  if (!read_gzip(path, font.bytes)) return false;
  const std::vector<uint8_t>& bytes = font.bytes;
  if (bytes.size() < kPsf1HeaderSize || bytes[0] != kPsf1Magic0 || bytes[1] != kPsf1Magic1)
    return fail(path + " is not a PSF1 font");
  uint8_t mode = bytes[2];
  font.height = bytes[3];
  if (font.height != kSourceRows)
    return fail(path + ": glyphs are " + std::to_string(font.height) + " rows, need " +
                std::to_string(kSourceRows));
  if (!(mode & kPsf1ModeHasTable)) return fail(path + " has no Unicode table");
  size_t count = (mode & kPsf1Mode512) ? 512 : 256;
  size_t table = kPsf1HeaderSize + count * size_t(font.height);
  if (bytes.size() < table) return fail(path + " is truncated");
  font.glyph_count = count;
  read_unicode_table(font, table);
  return true;
}

// ---------------------------------------------------------------------------
// Building the table.

const HandGlyph* hand_glyph(int code) {
  for (const HandGlyph& hand : kHandGlyphs)
    if (hand.code == code) return &hand;
  return nullptr;
}

uint32_t shape_code_point(int code) { return vorn::cp437_to_unicode(uint8_t(code)); }

// 13 rows to 12: the top row goes. It must be empty, or a stroke that goes
// on in the row below (box lines, inverse and integral shapes), or a shade.
std::optional<Glyph> drop_top_row(int code, const uint8_t* source) {
  bool shade = code >= kShadeFirst && code <= kShadeLast;
  if (source[0] != 0 && (source[0] & source[1]) != source[0] && !shade) return std::nullopt;
  Glyph glyph{};
  for (int row = 0; row < kGlyphRows; ++row) glyph[size_t(row)] = source[row + 1];
  return glyph;
}

bool build_glyph(int code, const std::vector<SourceFont>& fonts, Glyph& glyph) {
  if (const HandGlyph* hand = hand_glyph(code)) {
    glyph = hand->rows;
    return true;
  }
  uint32_t code_point = shape_code_point(code);
  for (const SourceFont& font : fonts) {
    auto found = font.by_code_point.find(code_point);
    if (found == font.by_code_point.end()) continue;
    std::optional<Glyph> cut = drop_top_row(code, font.glyph(found->second));
    if (!cut)
      return fail("code " + std::to_string(code) + ": top row of " + font.path +
                  " holds pixels that would be lost");
    glyph = *cut;
    return true;
  }
  char name[16];
  std::snprintf(name, sizeof name, "U+%04X", unsigned(code_point));
  return fail("no font has a glyph for code " + std::to_string(code) + " (" + name + ")");
}

// ---------------------------------------------------------------------------
// Checks.

// The rows in which column `bit` (0x80 leftmost) is set, as a bit mask.
unsigned column_rows(const Glyph& glyph, uint8_t bit) {
  unsigned rows = 0;
  for (int row = 0; row < kGlyphRows; ++row)
    if (glyph[size_t(row)] & bit) rows |= 1u << row;
  return rows;
}

bool check_box_joins(const std::vector<Glyph>& table) {
  const uint8_t vertical[3] = {0, table[kSingleVertical][0], table[kDoubleVertical][0]};
  const unsigned horizontal[3] = {0, column_rows(table[kSingleHorizontal], 0x80),
                                  column_rows(table[kDoubleHorizontal], 0x80)};
  if (!vertical[1] || !vertical[2] || !horizontal[1] || !horizontal[2])
    return fail("the plain box lines do not reach the cell edges");
  bool good = true;
  for (int code = kBoxFirst; code <= kBoxLast; ++code) {
    const Glyph& glyph = table[size_t(code)];
    const Arms& arms = kBoxArms[code - kBoxFirst];
    if (glyph[0] != vertical[arms.up] || glyph[kGlyphRows - 1] != vertical[arms.down] ||
        column_rows(glyph, 0x80) != horizontal[arms.left] ||
        column_rows(glyph, 0x01) != horizontal[arms.right])
      good = fail("box glyph " + std::to_string(code) + " does not meet its neighbours");
  }
  return good;
}

// Blank by design: NUL, space and the no-break space.
constexpr int kBlankCodes[] = {0, ' ', 255};

bool check_table(const std::vector<Glyph>& table) {
  for (int code = 0; code < kCodes; ++code) {
    bool blank = table[size_t(code)] == Glyph{};
    bool should_be =
        std::find(std::begin(kBlankCodes), std::end(kBlankCodes), code) != std::end(kBlankCodes);
    if (blank != should_be)
      return fail("code " + std::to_string(code) + (should_be ? " must be blank" : " is blank"));
  }
  Glyph underscore{};
  underscore[kUnderscoreRow] = 0xFF;
  if (table['_'] != underscore) return fail("the underscore must be row 10 alone");
  return check_box_joins(table);
}

// ---------------------------------------------------------------------------
// Output.

bool write_source(const std::string& path, const std::vector<Glyph>& table,
                  const std::vector<SourceFont>& fonts) {
  FILE* out = std::fopen(path.c_str(), "w");
  if (!out) return fail("cannot write " + path);
  std::fprintf(out, "// Generated by tools/fontgen; do not edit. Source fonts:\n");
  for (const SourceFont& font : fonts) std::fprintf(out, "//   %s\n", font.path.c_str());
  std::fprintf(out, "#include \"console/font.h\"\n\nnamespace vorn {\n\n");
  std::fprintf(out, "const uint8_t kFont8x12[256][kGlyphRows] = {\n");
  for (int code = 0; code < kCodes; ++code) {
    std::fprintf(out, "    {");
    for (int row = 0; row < kGlyphRows; ++row)
      std::fprintf(out, "0x%02X%s", table[size_t(code)][size_t(row)],
                   row + 1 < kGlyphRows ? ", " : "");
    std::fprintf(out, "},  // %d\n", code);
  }
  std::fprintf(out, "};\n\n}  // namespace vorn\n");
  return std::fclose(out) == 0 || fail("cannot write " + path);
}

// The picture: the 16 x 16 table with gaps between cells, then sample lines
// drawn cell against cell as the console draws them.
constexpr int kSheetScale = 3;
constexpr int kSheetGap = 2;
constexpr uint32_t kSheetForeground = 0xFFFFFF;
constexpr uint32_t kSheetBackground = 0x004860;  // the default console style
constexpr uint32_t kSheetGapColour = 0x303030;
const char* const kSampleLines[] = {
    "\xC9\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xD1\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBB",
    ("\xBA Bl\x86"  // split so that the 'b' is not read as a hex digit
     "b\x91r 12\xF8\xB3 \x8F\x92\x99 \x86\x91\x94\xBA"),
    "\xC7\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC5\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xB6",
    "\xBA Roll_Pitch\xB3 gjq[y]_\xBA",
    "\xC8\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCF\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xCD\xBC",
    "\xDA\xC4\xC2\xC4\xBF \xD5\xCD\xD1\xCD\xB8 \xD6\xC4\xD2\xC4\xB7 \xB0\xB1\xB2\xDB\xDC\xDF",
    "\xC3\xC4\xC5\xC4\xB4 \xC6\xCD\xD8\xCD\xB5 \xC7\xC4\xD7\xC4\xB6 \xB0\xB1\xB2\xDB\xDD\xDE",
    "\xC0\xC4\xC1\xC4\xD9 \xD4\xCD\xCF\xCD\xBE \xD3\xC4\xD0\xC4\xBD \x10\x11\x1E\x1F ____",
};
constexpr int kSampleColumns = 24;

struct Picture {
  int width, height;
  std::vector<uint32_t> pixels;
  void fill(int x, int y, int w, int h, uint32_t colour) {
    for (int row = y; row < y + h && row < height; ++row)
      for (int col = x; col < x + w && col < width; ++col)
        pixels[size_t(row) * size_t(width) + size_t(col)] = colour;
  }
  void glyph(int x, int y, const Glyph& rows) {
    for (int row = 0; row < kGlyphRows; ++row)
      for (int col = 0; col < 8; ++col) {
        bool set = rows[size_t(row)] & (0x80 >> col);
        fill(x + col * kSheetScale, y + row * kSheetScale, kSheetScale, kSheetScale,
             set ? kSheetForeground : kSheetBackground);
      }
  }
};

bool write_sheet(const std::string& path, const std::vector<Glyph>& table) {
  const int cell_w = 8 * kSheetScale + kSheetGap * kSheetScale;
  const int cell_h = kGlyphRows * kSheetScale + kSheetGap * kSheetScale;
  const int sample_lines = int(sizeof kSampleLines / sizeof kSampleLines[0]);
  const int table_h = 16 * cell_h;
  const int sample_w = (kSampleColumns * 8 + 2 * kSheetGap) * kSheetScale;
  Picture picture{
      std::max(16 * cell_w, sample_w), table_h + (sample_lines + 1) * kGlyphRows * kSheetScale, {}};
  picture.pixels.assign(size_t(picture.width) * size_t(picture.height), kSheetGapColour);
  for (int code = 0; code < kCodes; ++code)
    picture.glyph((code % 16) * cell_w + kSheetGap, (code / 16) * cell_h + kSheetGap,
                  table[size_t(code)]);
  for (int line = 0; line < sample_lines; ++line) {
    const int y = table_h + (line + 1) * kGlyphRows * kSheetScale;
    const std::string text = kSampleLines[line];
    for (int col = 0; col < kSampleColumns; ++col) {
      uint8_t code = col < int(text.size()) ? uint8_t(text[size_t(col)]) : ' ';
      picture.glyph(kSheetGap * kSheetScale + col * 8 * kSheetScale, y, table[code]);
    }
  }
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return fail("cannot write " + path);
  std::fprintf(out, "P6\n%d %d\n255\n", picture.width, picture.height);
  for (uint32_t pixel : picture.pixels) {
    const uint8_t rgb[3] = {uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)};
    std::fwrite(rgb, 1, 3, out);
  }
  return std::fclose(out) == 0 || fail("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: fontgen <output.cpp> <sheet.ppm> <font.psf.gz>...\n");
    return 2;
  }
  std::vector<SourceFont> fonts(size_t(argc - 3));
  for (int i = 3; i < argc; ++i)
    if (!load_psf1(argv[i], fonts[size_t(i - 3)])) return 1;
  std::vector<Glyph> table(kCodes);
  for (int code = 0; code < kCodes; ++code)
    if (!build_glyph(code, fonts, table[size_t(code)])) return 1;
  if (!check_table(table)) return 1;
  if (!write_source(argv[1], table, fonts) || !write_sheet(argv[2], table)) return 1;
  return 0;
}
