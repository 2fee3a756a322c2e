// Shared pieces of the telegram tests: a channel made in a configuration
// record, its description, value slots and a last_answer buffer; bytes fed
// through the tool's own frame receiver and the item handed to the
// dispatcher, as the live-data views receive them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "link/unit_link.h"
#include "livedata/catalogue.h"
#include "livedata/telegram_encode.h"
#include "livedata/telegrams.h"
#include "platform/clock.h"
#include "protocol/receiver.h"
#include "session/config_record.h"

namespace vorn::testing {

using Bytes = std::vector<uint8_t>;

inline Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct Received {
  int kind = kRxTimeout;
  RxFrame frame{};
};

// The items the receiver completes from the bytes (fed, not read from a link).
inline std::vector<Received> receive_all(const Bytes& bytes, bool stim_input = false) {
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  rx.stim_input = stim_input ? 1 : 0;
  std::vector<Received> items;
  Received item;
  for (uint8_t b : bytes) {
    item.kind = rx_step(rx, link, kRxFeedBit | b, item.frame);
    if (item.kind >= 0) items.push_back(item);
  }
  return items;
}

class TelegramBench : public ::testing::Test {
 protected:
  TelegramBench() { catalogue_init(catalogue); }

  // Puts the channel into slot 2 (COM3) and builds its description.
  void use(int16_t protocol, int16_t token, std::initializer_list<ChannelVar> vars) {
    ChannelConfig ch;
    ch.protocol = protocol;
    ch.token = token;
    ch.var_count = static_cast<int16_t>(vars.size());
    int i = 0;
    for (const ChannelVar& v : vars) ch.vars[i++] = v;
    use(ch);
  }
  void use(const ChannelConfig& ch) {
    config.channels[kSlot] = ch;
    label = telegram_spec_from_channel(config, kSlot, desc);
  }
  const ChannelConfig& channel() const { return config.channels[kSlot]; }

  // Feeds the bytes through the receiver and decodes the one item they
  // make; kRxTimeout when they make none.
  int decode(const Bytes& bytes, bool stim_input = false) {
    const std::vector<Received> items = receive_all(bytes, stim_input);
    EXPECT_EQ(items.size(), 1u) << "items completed";
    if (items.empty()) return kRxTimeout;
    kind = items[0].kind;
    return telegram_decode(desc, slots, kind, items[0].frame, env);
  }
  // Encodes the sample on the channel and decodes it again.
  int round_trip(const TelegramSample& sample, bool stim_input = false) {
    const Bytes bytes = encode_telegram(catalogue, channel(), sample);
    EXPECT_FALSE(bytes.empty());
    return decode(bytes, stim_input);
  }
  double real(int i) const { return telegram_value_real(catalogue, desc, slots, i); }

  static constexpr int kSlot = 2;
  VarCatalogue catalogue;
  UnitConfig config;
  TelegramSpec desc;
  std::string label;
  ValueSlots slots;
  int kind = kRxTimeout;
  uint8_t last_answer[514] = {};
  DecodeEnv env{std::span<uint8_t>(last_answer), 0};
};

}  // namespace vorn::testing
