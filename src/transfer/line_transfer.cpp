// The line-by-line transfer for units that take files only as text: a
// sentence that begins the file, one sentence per line (each answered with
// 1 in its fourth field), and one that ends it. A line that would break a
// sentence's framing is refused before anything of it is sent.
#include <cstdlib>
#include <fstream>
#include <vector>

#include "console/file_helpers.h"
#include "console/prompts.h"
#include "session/unit_session.h"
#include "transfer/file_transfer.h"
#include "transfer/line_transfer.h"
#include "transfer/transfer_common.h"

namespace vorn {

using namespace cat;

namespace {

constexpr int kSentenceWaitMs = 10000;
constexpr int kLinePauseMs = 100;
constexpr size_t kLineMax = 254;  // characters of a line, its line end not counted
// Characters read of one line: room for a comment after the text; a longer
// line is refused without being read further.
constexpr size_t kLineReadMax = 1024;
constexpr size_t kLinesMax = 100000;  // far above any parameter file
constexpr int kLineOkField = 4;       // the answer's field that must read 1
constexpr const char* kFramingBreakers = "\r\n*$";

constexpr const char* kNotYet = "\n this don't work yet :-/\n";

int fail(UnitSession& session, const char* text) {
  console_print(session.con, "%s", text);
  set_unit_output(*session.proto, 1);
  return kTransferFailed;
}

bool line_accepted(UnitSession& session, const std::string& text) {
  RxFrame answer{};
  const std::string sentence = "$PQDV,27,6," + text;
  if (exchange_sentence(*session.proto, sentence.c_str(), kSentenceWaitMs, answer) != 0)
    return false;
  return line_answer_accepted(answer);
}

// Leading "#" are kept; the text ends at the first "#" after them.
std::string without_comment(const std::string& line) {
  const size_t lead = line.find_first_not_of('#');
  if (lead == std::string::npos) return line;
  return line.substr(0, line.find('#', lead));
}

// The texts of every line, checked before anything is sent: false (said)
// when a line would break a sentence or the file has too many lines.
bool read_lines(UnitSession& session, std::istream& in, std::vector<std::string>& texts) {
  for (std::string line; read_text_line(in, line, kLineReadMax);) {
    if (texts.size() >= kLinesMax) {
      console_print(session.con, "\n more than %d lines", static_cast<int>(kLinesMax));
      return false;
    }
    const bool cut = line_cut(in, line);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    const std::string text = without_comment(line);
    if (cut || text.size() > kLineMax ||
        text.find_first_of(kFramingBreakers) != std::string::npos) {
      console_print(session.con, "\n line %d cannot go in a sentence (too long, CR, LF, * or $)",
                    static_cast<int>(texts.size()) + 1);
      return false;
    }
    texts.push_back(text);
  }
  return true;
}

}  // namespace

std::string answer_field(const RxFrame& line, int n) {
  const char* p = reinterpret_cast<const char*>(line.data());
  const char* const end = p + line.size();
  for (int i = 1; i < n && p < end && *p; ++p)
    if (*p == ',') ++i;
  std::string text;
  for (; p < end && *p && *p != ',' && *p != '*' && *p != '\r' && *p != '\n'; ++p) text += *p;
  return text;
}

bool line_answer_accepted(const RxFrame& answer) {
  const std::string value = answer_field(answer, kLineOkField);
  char* end = nullptr;
  return !value.empty() && std::strtol(value.c_str(), &end, 10) == 1 && *end == '\0';
}

int send_file_lines(UnitSession& session) {
  set_unit_output(*session.proto, 0);
  console_print(session.con, "\ncopy file to mru\n");
  std::string path =
      session.transfer.other_file.empty() ? kDefaultOtherFile : session.transfer.other_file;
  if (prompt_file_name(session.con, "\nSource file: ", path, "par") != 0) {
    set_unit_output(*session.proto, 1);
    return kTransferCancelled;
  }
  return send_lines_of(session, path);
}

int send_lines_of(UnitSession& session, const std::string& path) {
  set_unit_output(*session.proto, 0);
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    console_print(session.con, "\n - could not open ");
    console_puts_plain(session.con, path.c_str());
    return fail(session, "\n - error in file copy");
  }
  const std::string name = base_name(path);
  if (static_cast<int>(name.size()) > kUnitNameMax) {
    console_print(session.con, "too long file name");
    return fail(session, "\n - error in file copy");
  }
  std::vector<std::string> texts;
  if (!read_lines(session, in, texts)) return fail(session, "\n - error in file copy");
  RxFrame answer{};
  const std::string begin = "$PQDV,27,5," + name;
  if (exchange_sentence(*session.proto, begin.c_str(), kSentenceWaitMs, answer) != 0)
    return fail(session, kNotYet);
  console_print(session.con, "\n this works :-)\n");
  for (const std::string& text : texts) {
    if (!line_accepted(session, text))
      return fail(session, "\n Read error. This line failed or timed out :-/. \n");
    pause_ms(*session.link, kLinePauseMs);
  }
  if (exchange_sentence(*session.proto, "$PQDV,27,7", kSentenceWaitMs, answer) != 0)
    return fail(session, kNotYet);
  console_print(session.con, "\n this works, we are done :-)\n");
  set_unit_output(*session.proto, 1);
  return kTransferDone;
}

}  // namespace vorn
