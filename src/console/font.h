// The console font: 256 glyphs of 8 x 12 pixels with the shapes of code page
// 437, one byte per pixel row from the top, most significant bit leftmost.
// The table is generated at build time (tools/fontgen).
#pragma once

#include <cstdint>

namespace vorn {

constexpr int kGlyphRows = 12;
extern const uint8_t kFont8x12[256][kGlyphRows];

}  // namespace vorn
