// Key scripts (typed input for automated runs) and screen dumps of the text
// grid. A script line is either exactly one <...> item or plain text whose
// characters are typed one by one (UTF-8 letters as their code page 437
// codes). Script key items are final key codes, exactly what key_wait answers.
//
// Kept true here: script files are size-checked before they are read, every
// number in an item is range-checked (a bad item is typed as plain text), and
// a dump always has 40 rows of 80 characters whatever the console's size.
#include "console/key_script.h"

#include <cstdio>
#include <fstream>

#include "console/console.h"
#include "console/keycodes.h"

namespace vorn {

namespace {

constexpr size_t kMaxScriptBytes = 1 << 20;   // scripts are hand-written: a megabyte is plenty
constexpr int kMaxWaitMs = 24 * 3600 * 1000;  // a day: longer waits are typos
constexpr int kMaxPixel = 100000;             // beyond any console size
constexpr int kMaxDigits = 9;                 // keeps a parsed number inside int
constexpr int kFunctionKeys = 12;
constexpr int kDumpRows = 40;
constexpr int kDumpCols = 80;

struct NamedKey {
  const char* name;
  int code;
};

constexpr NamedKey kNamedKeys[] = {
    {"<Return>", key::kReturn},       {"<Esc>", key::kEscape},  {"<Tab>", key::kTab},
    {"<Backspace>", key::kBackspace}, {"<Del>", key::kDelete},  {"<Ins>", key::kInsert},
    {"<Home>", key::kHome},           {"<End>", key::kEnd},     {"<PgUp>", key::kPageUp},
    {"<PgDn>", key::kPageDown},       {"<Up>", key::kUp},       {"<Down>", key::kDown},
    {"<Left>", key::kLeft},           {"<Right>", key::kRight},
};

bool starts_with(const std::string& text, const char* prefix, std::string& rest) {
  std::string p(prefix);
  if (text.compare(0, p.size(), p) != 0) return false;
  rest = text.substr(p.size());
  return true;
}

// A decimal number of at most kMaxDigits digits within 0..max.
bool parse_number(const std::string& text, int max, int& value) {
  if (text.empty() || text.size() > static_cast<size_t>(kMaxDigits)) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= max;
}

// "X Y" of a click item.
bool parse_point(const std::string& text, int& x, int& y) {
  size_t space = text.find(' ');
  if (space == std::string::npos) return false;
  return parse_number(text.substr(0, space), kMaxPixel, x) &&
         parse_number(text.substr(space + 1), kMaxPixel, y);
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }

// The item of a line "<...>"; false when it is not one of the known ones.
bool parse_item(const std::string& line, ScriptItem& item) {
  if (line.size() < 3 || line.front() != '<' || line.back() != '>') return false;
  std::string inner = line.substr(1, line.size() - 2), rest;
  item = ScriptItem{};
  for (const NamedKey& named : kNamedKeys) {
    if (line == named.name) {
      item.value = named.code;
      return true;
    }
  }
  if (inner == "screen") {
    item.kind = ScriptItem::Kind::Screen;
    return true;
  }
  int n = 0;
  if (starts_with(inner, "F", rest) && parse_number(rest, kFunctionKeys, n) && n >= 1) {
    item.value = key::fkey(n);
    return true;
  }
  if (starts_with(inner, "Ctrl-", rest) && rest.size() == 1 && lower(rest[0]) >= 'a' &&
      lower(rest[0]) <= 'z') {
    item.value = key::ctrl(static_cast<char>(lower(rest[0])));
    return true;
  }
  if (starts_with(inner, "Alt-", rest) && rest.size() == 1 && rest[0] > ' ' && rest[0] < 127) {
    item.value = key::kAltBase + lower(rest[0]);
    return true;
  }
  if (starts_with(inner, "wait ", rest) && parse_number(rest, kMaxWaitMs, item.value)) {
    item.kind = ScriptItem::Kind::Wait;
    return true;
  }
  if (starts_with(inner, "until ", rest) && !rest.empty()) {
    item.kind = ScriptItem::Kind::Until;
    item.value = kUntilLimitMs;
    item.text = rest;
    return true;
  }
  if (starts_with(inner, "click ", rest) && parse_point(rest, item.x, item.y)) {
    item.kind = ScriptItem::Kind::Click;
    return true;
  }
  if (starts_with(inner, "rclick ", rest) && parse_point(rest, item.x, item.y)) {
    item.kind = ScriptItem::Kind::RightClick;
    return true;
  }
  return false;
}

// Continuation bytes after a UTF-8 lead byte; -1 for a byte that cannot lead.
int continuation_count(unsigned lead) {
  if (lead < 0x80) return 0;
  if ((lead & 0xE0) == 0xC0) return 1;
  if ((lead & 0xF0) == 0xE0) return 2;
  if ((lead & 0xF8) == 0xF0) return 3;
  return -1;
}

// The code point of the UTF-8 sequence at text[i], advancing i past it; -1
// for a malformed sequence, of which one byte is skipped.
int32_t next_code_point(const std::string& text, size_t& i) {
  auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  int extra = continuation_count(byte(i));
  if (extra < 0 || i + extra >= text.size()) {
    ++i;
    return -1;
  }
  int32_t code = byte(i) & (0x7F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) {
      ++i;
      return -1;
    }
    code = (code << 6) | (byte(i + k) & 0x3F);
  }
  i += extra + 1;
  return code;
}

void type_plain(const std::string& line, std::vector<ScriptItem>& items) {
  for (size_t i = 0; i < line.size();) {
    int32_t code_point = next_code_point(line, i);
    if (code_point <= 0) continue;
    int code = code_point < 0x80 ? code_point : unicode_to_cp437(static_cast<uint32_t>(code_point));
    if (code != 0) items.push_back(ScriptItem{ScriptItem::Kind::Key, code, 0, 0, {}});
  }
}

}  // namespace

void utf8_append(std::string& out, uint32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

KeyScript KeyScript::parse(const std::string& text) {
  KeyScript script;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    ScriptItem item;
    if (parse_item(line, item)) {
      script.items_.push_back(item);
    } else {
      type_plain(line, script.items_);
    }
    start = end + 1;
  }
  return script;
}

bool KeyScript::load(const std::string& path, KeyScript& script) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  if (size < 0 || static_cast<size_t>(size) > kMaxScriptBytes) return false;
  in.seekg(0);
  std::string text(static_cast<size_t>(size), '\0');
  if (!in.read(text.data(), size)) return false;
  script = parse(text);
  return true;
}

std::string screen_dump_text(const Console& con) {
  std::string out;
  for (int row = 1; row <= kDumpRows; ++row) {
    for (int col = 1; col <= kDumpCols; ++col) {
      uint8_t code = console_cell(con, col, row).code;  // blank outside the console
      uint32_t code_point = code == 0 ? ' ' : cp437_to_unicode(code);
      utf8_append(out, code_point == 0 ? ' ' : code_point);
    }
    out += '\n';
  }
  out += "\f\n";
  return out;
}

bool write_screen_dump(const Console& con, const std::string& path) {
  std::string text = screen_dump_text(con);
  FILE* file = std::fopen(path.c_str(), "ab");
  if (!file) return false;
  bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

}  // namespace vorn
