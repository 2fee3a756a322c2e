// The checkout's fuzz target: the address check of a configuration the
// checkout loads, on text from outside.
//
// checkout_one_input: the input is a .cfu text. It goes through the reader,
// and the unit address it gives, and every line of the text as it stands,
// go through the default-address check. A text the check takes for the
// default address holds the four numbers, and stays the default with
// anything appended. Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "config/cfu_reader.h"
#include "frame/checkout.h"
#include "frame/settings.h"
#include "fuzz/fuzz_common.h"

namespace vorn::fuzz {

inline void check_address(const std::string& text) {
  if (!default_unit_address(text)) return;
  require(text.find("192") != std::string::npos && text.find("168") != std::string::npos);
  require(default_unit_address(text + ".7 x"));
}

inline int checkout_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  const std::string text = text_of(data, size);
  UnitConfig config;
  ConfigState state;
  Settings settings;
  std::istringstream in(text);
  if (config_read_stream(config, in, state, settings, 0) >= 0) check_address(config.unit_address);
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) check_address(line);
  return 0;
}

}  // namespace vorn::fuzz
