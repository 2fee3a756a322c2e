// Input of the simulator's fuzz target, shared by the libFuzzer entry point
// and the corpus replay test.
//
// sim_description_one_input: the input is a unit description text (its
// "file" lines name paths under a folder that does not exist, or absolute
// ones, which are only looked at). A description the reader takes must keep
// the reader's promise: everything it holds fits the frames the unit sends,
// so every payload built from it is within one frame's 249 bytes.
//
// Broken invariants abort, so the fuzzer reports them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_common.h"
#include "sim/description.h"
#include "sim/images.h"
#include "sim/records.h"

namespace vorn::fuzz {

constexpr size_t kFramePayloadMax = 249;

inline void check_description(const sim::UnitDescription& d) {
  require(d.identity.size() <= static_cast<size_t>(sim::kIdentityMax));
  require(d.file_block >= 1 && d.file_block <= sim::kFileBlockMax);
  require(d.channels.size() <= static_cast<size_t>(sim::kChannelSlots));
  for (const sim::Channel& ch : d.channels) {
    require(ch.slot >= 0 && ch.slot < sim::kChannelSlots);
    require(!ch.vars.empty() && ch.vars.size() <= static_cast<size_t>(sim::kChannelVarsMax));
  }
  for (size_t b = 0; b < d.events.size(); ++b)
    require(d.events[b].size() <= static_cast<size_t>(sim::kEventsPerBlock));
  const sim::LiveValues live{d.status_word, 0, d.run_time, d.starts, 0};
  require(sim::identity_payload(d).size() <= kFramePayloadMax);
  for (int page = sim::kPageAnnotation; page <= sim::kPageRecord; ++page)
    require(sim::page_payload(d, page, live).size() <= kFramePayloadMax);
  require(sim::welcome_payload(d, live).size() <= kFramePayloadMax);
  for (size_t b = 0; b < d.events.size(); ++b)
    for (int part = 0; part < 2; ++part)
      require(sim::event_block_payload(static_cast<int>(b), d.events[b], part).size() <=
              kFramePayloadMax);
  require(sim::word_block_payload(0, d.hw_errors.data(), sim::kHwErrorWords).size() <=
          kFramePayloadMax);
  require(sim::config_image_payload(d).size() <= kFramePayloadMax);
  for (int block = 0; block < sim::kParamBlocks; ++block)
    require(sim::param_block_payload(d, block).size() <= kFramePayloadMax);
}

inline int sim_description_one_input(const uint8_t* data, size_t size) {
  if (size > kInputMax) return 0;
  sim::UnitDescription d;
  if (sim::parse_description(text_of(data, size), "/nonexistent/vorn-fuzz", d)) return 0;
  check_description(d);
  return 0;
}

}  // namespace vorn::fuzz
