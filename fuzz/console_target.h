// Inputs of the console fuzz targets, shared by the libFuzzer entry points
// and the corpus replay test.
//
// key_script_one_input: the input is a key script text; every item it gives
// must be one the player can play (numbers in their ranges).
//
// prompts_one_input: byte 0 chooses the prompt (low three bits: integer,
// real, text, right-aligned text, letter, yes/no, choice; bit 7 of a real
// prompt: the bytes after byte 1 up to a zero are the one-shot real format),
// byte 1 the range it is asked with; every further byte is one key, typed
// through a key script (bytes below 0x20 are the editing and moving keys,
// others the character of that code page 437 code; at most kPromptKeysMax
// keys). The prompt is asked again and again until the keys run out;
// every answer must lie in the asked range or be the default.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

#include "console/console.h"
#include "console/key_script.h"
#include "console/keycodes.h"
#include "console/prompts.h"
#include "fuzz/fuzz_common.h"

namespace vorn::fuzz {

constexpr int kScriptWaitMaxMs = 24 * 3600 * 1000;
constexpr int kScriptPixelMax = 100000;

inline int key_script_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  const KeyScript script = KeyScript::parse(text_of(data, size));
  require(script.items().size() <= size + 1);
  for (const ScriptItem& item : script.items()) {
    switch (item.kind) {
      case ScriptItem::Kind::Key:
        require(item.value > 0 && item.value < key::kAltBase + 256);
        break;
      case ScriptItem::Kind::Wait:
        require(item.value >= 0 && item.value <= kScriptWaitMaxMs);
        break;
      case ScriptItem::Kind::Until:
        require(!item.text.empty() && item.value == kUntilLimitMs);
        break;
      case ScriptItem::Kind::Click:
      case ScriptItem::Kind::RightClick:
        require(item.x >= 0 && item.x <= kScriptPixelMax && item.y >= 0 &&
                item.y <= kScriptPixelMax);
        break;
      case ScriptItem::Kind::Screen:
        break;
    }
  }
  return 0;
}

struct IntRange {
  long min, max, def;
};
constexpr IntRange kIntRanges[] = {
    {0, 9, 1}, {-100, 100, 0}, {100, 60000, 0}, {0, 65535, 7550}, {-2147483647L, 2147483647L, -1},
};
struct RealRange {
  float min, max, def;
};
constexpr RealRange kRealRanges[] = {
    {0.0f, 1.0f, 0.5f},
    {-90.0f, 90.0f, 0.0f},
    {-1e6f, 1e6f, 12345.678f},
    {0.0f, 1e-3f, 1e-4f},
};
constexpr const char* const kChoiceNames[] = {"none", "odd", "even", "mark", "space", "x", "y"};
constexpr int kChoiceCount = 7;

inline void ask_once(Console& con, uint8_t kind, uint8_t range, const std::string& format) {
  const IntRange& ints = kIntRanges[range % std::size(kIntRanges)];
  const RealRange& reals = kRealRanges[range % std::size(kRealRanges)];
  switch (kind & 7) {
    case 0: {
      const long v = prompt_int(con, "n: ", ints.min, ints.max, ints.def);
      require((v >= ints.min && v <= ints.max) || v == ints.def);
      break;
    }
    case 1: {
      con.prompt.one_shot_real_format = format;
      const float v = prompt_float(con, "x: ", reals.min, reals.max, reals.def);
      require((v >= reals.min && v <= reals.max) || v == reals.def);
      break;
    }
    case 2:
    case 3: {
      const int max = (kind & 7) == 2 ? range : -static_cast<int>(range % 20);
      const std::string def(range % 30, 'd');
      std::string result;
      prompt_string(con, "text: ", def, result, max);
      require(result.size() < kEditBufferSize);
      require(result.size() <= std::max<size_t>(static_cast<size_t>(std::abs(max)), def.size()));
      break;
    }
    case 4: {
      const int low = range & 1 ? 'A' : '0', high = range & 1 ? 'Z' : '9';
      const int v = prompt_char(con, "c: ", low, high, low);
      require(v >= low && v <= high);
      break;
    }
    case 5: {
      const int v = prompt_yes_no(con, "ok? ", range & 1);
      require(v >= -1 && v <= 1);
      break;
    }
    default: {
      const int first = range % 3, end = first + 1 + range / 3 % (kChoiceCount - first);
      const int def = range % kChoiceCount;
      const int v = prompt_choice(con, "choice: ", kChoiceNames, first, end, def);
      require((v >= first && v < end) || v == def);
      break;
    }
  }
}

// Keys typed per input: every key repaints cells, and a longer run of keys
// reaches nothing that prompts asked again and again do not.
constexpr size_t kPromptKeysMax = 128;

inline int prompts_one_input(const uint8_t* data, size_t size) {
  if (size < 2 || size > kInputMax) return 0;
  const uint8_t kind = data[0], range = data[1];
  size_t at = 2;
  std::string format;
  if ((kind & 7) == 1 && (kind & 0x80)) {
    for (; at < size && data[at] != 0 && format.size() < 8; ++at)
      format += static_cast<char>(data[at]);
    ++at;
  }
  at = std::min(at, size);
  TypedKeys keys(data + at, std::min(size - at, kPromptKeysMax));
  QuietConsole quiet;
  keys.attach(quiet.con);
  try {
    for (;;) ask_once(quiet.con, kind, range, format);
  } catch (const KeysSpent&) {
  }
  return 0;
}

}  // namespace vorn::fuzz
