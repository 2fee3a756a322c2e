// The option words a manual page lists: the first word of every item (.TP)
// of its OPTIONS section (sub-sections included), with the roff escapes for
// '-' undone and a value joined to the word ("--scale=" and "-cn" in the
// source stay "--scale" and "-c").
#pragma once

#include <fstream>
#include <regex>
#include <set>
#include <string>

namespace vorn {

inline std::set<std::string> manual_option_words(const std::string& path) {
  std::ifstream in(path);
  std::set<std::string> words;
  const std::regex item_word(R"(^\.(?:B|BI|BR)\s+"?((?:\\-)+[A-Za-z0-9?][A-Za-z0-9\\-]*))");
  std::string line;
  bool in_options = false;
  bool item = false;
  while (std::getline(in, line)) {
    if (line.rfind(".SH ", 0) == 0) in_options = line == ".SH OPTIONS";
    if (!in_options) continue;
    if (line == ".TP") {
      item = true;
      continue;
    }
    if (!item) continue;
    item = false;
    std::smatch m;
    if (!std::regex_search(line, m, item_word)) continue;
    std::string word = std::regex_replace(m[1].str(), std::regex(R"(\\-)"), "-");
    // A single letter keeps only its letter: the rest is its value.
    if (word.size() > 2 && word[1] != '-') word.resize(2);
    words.insert(word);
  }
  return words;
}

}  // namespace vorn
