// Inputs of the program frame's fuzz targets, shared by the libFuzzer entry
// points and the corpus replay test.
//
// options_one_input: byte 0 chooses what the rest is (mod 3): 0 command-line
// words (cut at zero bytes), 1 a settings file, whose first line gives the
// words, 2 an access file up to the first zero byte, then command-line words
// applied with its codes. Every word goes through apply_option; the
// settings must stay within the ranges and capacities the options promise.
//
// contact_one_input: the input is a datagram for the welcome reader, and a
// byte stream whose binary frames go to the identity reader.
//
// frame_text_one_input: byte 0 is the variant number; the rest is a file
// read as the F2 view reads it (pieces of at most 255 characters), and line
// by line as the .par rewrite and the variant rewrite of the report read it.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "frame/commands.h"
#include "frame/contact.h"
#include "frame/settings.h"
#include "frame/unit_dirs.h"
#include "fuzz/fuzz_common.h"

namespace vorn::fuzz {

inline void check_settings(const Settings& s) {
  require(s.com_port >= -1 && s.com_port <= 39);
  require(s.udp_port >= 0 && s.udp_port <= 65535);
  require(s.aux_address_number >= 0 && s.aux_address_number <= kAuxAddressMax);
  require(s.baud_index >= -1 && s.baud_index < kBaudCount);
  require(s.window_x >= -1 && s.window_x <= 3000);
  require(s.scanner_port == -1 || (s.scanner_port >= 1 && s.scanner_port <= 16));
  require(s.restart_default == 0 || s.restart_default == 2 || s.restart_default == 4);
  require(s.log_format == 0 || s.log_format == 2 || s.log_format == 3);
  require(s.access_level == 1 || s.access_level == 3 || s.access_level == 7);
  require(s.unit_address_text.size() <= kAddressTextCap);
  require(s.bdi_address.size() <= kBdiAddressCap);
  for (const std::string* dir :
       {&s.unit_dir, &s.config_dir, &s.hw_dir, &s.record_dir, &s.panel_label})
    require(dir->size() <= kDirCap);
  for (const std::string* file : {&s.program_file, &s.monitor_file, &s.test_config_file})
    require(file->size() <= kFileNameCap);
  int width = 0, height = 0;
  screen_pixels(s.screen_size, width, height);
  require(width >= kDefaultWidth && width <= 1600 && height >= kDefaultHeight && height <= 1200);
}

inline void apply_words(const std::vector<std::string>& words, const AccessCodes& codes) {
  require(words.size() <= static_cast<size_t>(kMaxOptionWords));
  Settings s;
  for (const std::string& word : words) {
    const OptionAction action = apply_option(s, codes, word);
    require(action == OptionAction::None || action == OptionAction::Usage ||
            action == OptionAction::BadOption || action == OptionAction::BadBaud);
    const std::string shown = shown_option_word(word);
    if (shown != word) require(shown.size() == 6 && shown.compare(2, 4, "****") == 0);
  }
  check_settings(s);
}

inline int options_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const int mode = data[0] % 3;
  const std::string rest = text_of(data + 1, size - 1);
  if (mode == 0) {
    apply_words(option_words("", pieces_of(data + 1, size - 1)), AccessCodes{});
  } else if (mode == 1) {
    std::istringstream in(rest);
    const std::string line = settings_first_line(in);
    require(line.size() <= kSettingsLineCap && line.find('\n') == std::string::npos);
    apply_words(option_words(line, {}), AccessCodes{});
  } else {
    const size_t zero = rest.find('\0');
    std::istringstream in(rest.substr(0, zero));
    const AccessCodes codes = load_access_codes(in);
    std::vector<std::string> args;
    if (zero != std::string::npos) args = pieces_of(data + 2 + zero, size - 2 - zero);
    apply_words(option_words("", args), codes);
  }
  return 0;
}

inline int contact_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  int serial = -1;
  if (welcome_serial(data, static_cast<int>(size), serial)) require(size >= 3 && data[0] == 'c');
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  RxFrame frame{};
  for (size_t i = 0; i < size; ++i) {
    if (rx_step(rx, link, kRxFeedBit | data[i], frame) != kRxBinary) continue;
    std::string identity;
    if (!identity_of_answer(frame, identity)) continue;
    require(frame[0] == 'I' && identity.size() <= frame[1]);
    require(identity.find('\0') == std::string::npos);
  }
  RxFrame raw{};
  std::memcpy(raw.data(), data, std::min(size, raw.size()));
  std::string identity;
  if (identity_of_answer(raw, identity)) require(identity.size() <= raw[1]);
  return 0;
}

// The F2 view's reads of the text, as fgets gives them.
inline void stripped_view(const std::string& text) {
  if (text.empty()) return;
  FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "r");
  if (!file) return;
  char raw[kStrippedLineMax + 1];
  std::string line;
  while (std::fgets(raw, sizeof raw, file)) {
    if (!stripped_line(raw, line)) continue;
    require(line.size() <= 79 && line.find_first_of("\r\n") == std::string::npos);
  }
  std::fclose(file);
}

inline int frame_text_one_input(const uint8_t* data, size_t size) {
  if (size == 0 || size > kInputMax) return 0;
  const int variant = static_cast<int8_t>(data[0]);
  const std::string text = text_of(data + 1, size - 1);
  stripped_view(text);
  std::istringstream in(text);
  constexpr size_t kReportLineCap = 199;  // set_cfg_variant cuts its lines here
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string par = par_line_rewrite(line);
    require(par.size() == line.size());
    for (size_t i = 0; i < line.size(); ++i)
      require(par[i] == line[i] ||
              (par[i] == '0' && line[i] == '-' && i > 0 && line[i - 1] == '~'));
    if (line.size() > kReportLineCap) line.resize(kReportLineCap);
    if (cfg_variant_line(variant, "Tue Mar 26 12:00:00 2024", line))
      require(line.size() <= 19 + kReportLineCap + 1 + 16);
  }
  return 0;
}

}  // namespace vorn::fuzz
