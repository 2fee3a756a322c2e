// The decoders of the text telegram formats (see telegrams.h): the NMEAP
// sentence and the TSS1-type text read as SOUND or as TSS1.
//
// Fields are parsed in place: each is a bounded view of the item's
// characters, read with std::from_chars (no copy, no locale) and accepted
// only when the whole field, blanks aside, is the number. A decoder writes
// its slots only when every field parsed.
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "livedata/decode_common.h"
#include "livedata/telegram_layout.h"

namespace vorn {
namespace {

using namespace tg;
using namespace tg::layout;

constexpr std::string_view kNmeapHead = "$PQDV,";
constexpr int kChecksumDigits = 2;
constexpr int kHexBase = 16;
constexpr int kSignedByteLimit = 127;
constexpr int kByteRange = 256;

// The slots of both TSS1-type decoders, in the configuration's order of the
// SOUND and TSS1 variables (heave, horizontal and vertical acceleration,
// roll, pitch).
enum Tss1Slot { kHeaveSlot, kHorizontalSlot, kVerticalSlot, kRollSlot, kPitchSlot };

// The item's text: the characters before its zero, or the whole frame.
std::string_view item_text(const RxFrame& item) {
  const char* text = reinterpret_cast<const char*>(item.data());
  const void* end = std::memchr(text, 0, item.size());
  return std::string_view(text, end ? static_cast<const char*>(end) - text : item.size());
}

std::string_view trimmed(std::string_view f) {
  while (!f.empty() && f.front() == ' ') f.remove_prefix(1);
  while (!f.empty() && f.back() == ' ') f.remove_suffix(1);
  if (f.size() > 1 && f.front() == '+' && f[1] != '-') f.remove_prefix(1);
  return f;
}

bool parse_integer(std::string_view field, int64_t& out) {
  const std::string_view f = trimmed(field);
  if (f.empty()) return false;
  const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), out);
  return error == std::errc() && end == f.data() + f.size();
}

bool parse_real(std::string_view field, double& out) {
  const std::string_view f = trimmed(field);
  if (f.empty()) return false;
  const auto [end, error] =
      std::from_chars(f.data(), f.data() + f.size(), out, std::chars_format::general);
  return error == std::errc() && end == f.data() + f.size() && std::isfinite(out);
}

bool parse_hex(std::string_view f, unsigned& out) {
  if (f.empty() || !std::isxdigit(static_cast<unsigned char>(f.front()))) return false;
  const auto [end, error] = std::from_chars(f.data(), f.data() + f.size(), out, kHexBase);
  return error == std::errc() && end == f.data() + f.size();
}

// Walks the comma-separated fields of a sentence; the "*", a CR or an LF
// ends the last one, and nothing after them is a field.
class FieldCursor {
 public:
  FieldCursor(std::string_view text, size_t from) : text_(text), pos_(from) {}
  // The next field; false when the fields are used up.
  bool next(std::string_view& field) {
    if (done_) return false;
    const size_t end = std::min(text_.find_first_of(",*\r\n", pos_), text_.size());
    field = text_.substr(pos_, end - pos_);
    done_ = end >= text_.size() || text_[end] != ',';
    pos_ = end + 1;
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_;
  bool done_ = false;
};

// When the sentence has a "*", the exclusive or of the characters between
// "$" and "*" must be the two hexadecimal digits after it.
bool checksum_holds(std::string_view text) {
  const size_t star = text.find('*');
  if (star == std::string_view::npos) return true;
  unsigned expected = 0;
  if (text.size() < star + 1 + kChecksumDigits) return false;
  if (!parse_hex(text.substr(star + 1, kChecksumDigits), expected)) return false;
  unsigned sum = 0;
  for (size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(text[i]);
  return sum == expected;
}

// One NMEAP field into slot i by the variable's type.
bool read_field(std::string_view field, int type, ValueSlots& slots, int i) {
  double real = 0;
  int64_t integer = 0;
  if (type == kTypeF32) {
    if (!parse_real(field, real) || std::fabs(real) > std::numeric_limits<float>::max())
      return false;
    slots.put(i, static_cast<float>(real));
    return true;
  }
  if (type == kTypeF64) {
    if (!parse_real(field, real)) return false;
    slots.put(i, real);
    return true;
  }
  if (!parse_integer(field, integer)) return false;
  store_integer(slots, i, type, integer);
  return true;
}

struct Tss1Fields {
  double horizontal = 0, vertical = 0, heave = 0, roll = 0, pitch = 0;
  char status = ' ';
};

std::string_view field_at(std::string_view text, FieldAt f) {
  return f.at < text.size() ? text.substr(f.at, f.width) : std::string_view();
}

bool parse_tss1(const RxFrame& item, Tss1Fields& out) {
  const std::string_view text = item_text(item);
  if (text.size() < kTss1Length) return false;
  unsigned horizontal = 0, vertical = 0;
  double heave = 0, roll = 0, pitch = 0;
  if (!parse_hex(field_at(text, kHorizontalAt), horizontal) ||
      !parse_hex(field_at(text, kVerticalAt), vertical) ||
      !parse_real(field_at(text, kHeaveAt), heave) || !parse_real(field_at(text, kRollAt), roll) ||
      !parse_real(field_at(text, kPitchAt), pitch))
    return false;
  const int signed_horizontal =
      horizontal > kSignedByteLimit ? static_cast<int>(horizontal) - kByteRange : horizontal;
  out.horizontal = signed_horizontal * kHorizontalScale;
  out.vertical = vertical * kVerticalScale;
  out.heave = heave * kTss1HeaveScale;
  out.roll = roll * kTss1AngleScale;
  out.pitch = pitch * kTss1AngleScale;
  out.status = text[kStatusAt];
  return true;
}

void store_tss1(const Tss1Fields& f, const TelegramSpec& desc, ValueSlots& slots) {
  store_real(slots, desc, kHeaveSlot, f.heave);
  store_real(slots, desc, kHorizontalSlot, f.horizontal);
  store_real(slots, desc, kVerticalSlot, f.vertical);
  store_real(slots, desc, kRollSlot, f.roll);
  store_real(slots, desc, kPitchSlot, f.pitch);
}

uint32_t tss1_aiding(char status) {
  switch (status) {
    case 'G':
      return kStatusAidedG;
    case 'H':
      return kStatusAidedH;
    case 'F':
      return kStatusAidedF;
    default:
      return 0;
  }
}

}  // namespace

int decode_nmeap(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env) {
  const std::string_view text = item_text(item);
  if (text.substr(0, kNmeapHead.size()) != kNmeapHead || !checksum_holds(text))
    return refuse_item(env, item, kBadSentence);
  FieldCursor fields(text, kNmeapHead.size());
  std::string_view field;
  int64_t sentence = 0, token = 0;
  if (!fields.next(field) || !parse_integer(field, sentence) || sentence < kNmeapGoodSentence ||
      sentence > kNmeapLastSentence)
    return refuse_item(env, item, kBadSentence);
  if (!fields.next(field) || !parse_integer(field, token) || token + kNmeapIdOffset != desc.id)
    return refuse_item(env, item, kBadSentence);
  ValueSlots decoded = slots;
  for (int i = 0; i < slot_count(desc); ++i) {
    if (!fields.next(field) || !read_field(field, desc.vars[i].type, decoded, i))
      return refuse_item(env, item, kBadSentence);
  }
  slots = decoded;
  return sentence == kNmeapGoodSentence ? kGood : kReduced;
}

int decode_sound(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env) {
  Tss1Fields f;
  if (desc.protocol != kProtocolSound || !parse_tss1(item, f))
    return refuse_item(env, item, kNotSound);
  store_tss1(f, desc, slots);
  return f.status == ' ' ? kGood : kReduced;
}

int decode_tss1(TelegramSpec& desc, ValueSlots& slots, const RxFrame& item, const DecodeEnv& env) {
  Tss1Fields f;
  if (desc.protocol != kProtocolTss1 || !parse_tss1(item, f))
    return refuse_item(env, item, kNotTss1);
  store_tss1(f, desc, slots);
  // "?" or a lower-case letter marks reduced accuracy; the letter in upper
  // case names the aiding.
  const auto status = static_cast<unsigned char>(f.status);
  const bool reduced = status == '?' || std::islower(status);
  return keep_status(desc, reduced, tss1_aiding(static_cast<char>(std::toupper(status))));
}

}  // namespace vorn
