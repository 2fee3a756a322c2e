// Temporary blank glyph table until the generated font lands.
#include "console/font.h"
namespace vorn {
const uint8_t kFont8x12[256][kGlyphRows] = {};
}
