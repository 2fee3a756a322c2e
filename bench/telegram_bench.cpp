// Decoding rate of the telegram formats (telegrams per second): for each
// format a stream of telegrams made by the shared encoder with changing
// values, cut by the frame receiver and decoded by the dispatcher, as the
// live-data views receive them; and the dispatcher alone on items already
// cut, to show what the decoding itself costs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "config/cfu_reader.h"
#include "livedata/catalogue.h"
#include "livedata/telegram_encode.h"
#include "livedata/telegrams.h"
#include "protocol/receiver.h"

namespace vorn {
namespace {

constexpr int kTelegrams = 1000;  // telegrams in one pass

struct Format {
  const char* name;
  const char* line;  // the channel as a .cfu line
};
constexpr Format kFormats[] = {
    {"DAZOZA", "COM1 115200 8n1 DAZOZA 10 42 63 64 65 90 1 2 3 11 12 13 173L 70L"},
    {"NMEAP", "COM1 115200 8n1 NMEAP 10 5 63 64 65 90 1 2 3 173L"},
    {"SOUND", "COM1 115200 8n1 SOUND 10 0"},
    {"TSS1", "COM1 115200 8n1 TSS1 10 0"},
    {"XT9000", "COM1 115200 8n1 XT9000 10 0"},
    {"ATLAS", "COM1 115200 8n1 ATLAS 10 0"},
    {"BIN23", "COM1 115200 8n1 BIN23 10 0"},
    {"PFREE", "COM1 115200 8n1 PFREE 10 0"},
    {"STIM", "COM1 115200 8n1 P24 10 0"},
};

struct Stream {
  VarCatalogue catalogue;
  UnitConfig config;
  TelegramSpec desc;
  std::vector<uint8_t> bytes;
  bool stim = false;

  explicit Stream(const Format& f) {
    catalogue_init(catalogue);
    config_parse_channel(config.channels[0], f.line, cfg::kNumberingCurrent);
    telegram_spec_from_channel(config, 0, desc);
    stim = desc.protocol == tg::kProtocolStim;
    for (int k = 0; k < kTelegrams; ++k) {
      TelegramSample s;
      for (int i = 0; i < tg::kValueSlots; ++i) s.value[i] = 0.5 * std::sin(0.01 * k + i);
      const std::vector<uint8_t> t = encode_telegram(catalogue, config.channels[0], s);
      bytes.insert(bytes.end(), t.begin(), t.end());
    }
  }
};

void BM_ReceiveAndDecode(benchmark::State& state) {
  Stream stream(kFormats[state.range(0)]);
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  rx.stim_input = stream.stim ? 1 : 0;
  RxFrame item{};
  ValueSlots slots;
  uint8_t answer[514];
  const DecodeEnv env{std::span<uint8_t>(answer), 0};
  int good = 0;
  for (auto _ : state) {
    for (uint8_t b : stream.bytes) {
      const int kind = rx_step(rx, link, kRxFeedBit | b, item);
      if (kind >= 0) good += telegram_decode(stream.desc, slots, kind, item, env) >= 0;
    }
  }
  if (good != kTelegrams * static_cast<int>(state.iterations()))
    state.SkipWithError("not all good");
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kTelegrams);
  state.SetLabel(kFormats[state.range(0)].name);
}

void BM_DecodeOnly(benchmark::State& state) {
  Stream stream(kFormats[state.range(0)]);
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  rx.stim_input = stream.stim ? 1 : 0;
  std::vector<std::pair<int, RxFrame>> items;
  RxFrame item{};
  for (uint8_t b : stream.bytes) {
    const int kind = rx_step(rx, link, kRxFeedBit | b, item);
    if (kind >= 0) items.emplace_back(kind, item);
  }
  ValueSlots slots;
  uint8_t answer[514];
  const DecodeEnv env{std::span<uint8_t>(answer), 0};
  for (auto _ : state) {
    for (const auto& [kind, frame] : items)
      benchmark::DoNotOptimize(telegram_decode(stream.desc, slots, kind, frame, env));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * items.size()));
  state.SetLabel(kFormats[state.range(0)].name);
}

BENCHMARK(BM_ReceiveAndDecode)->DenseRange(0, std::size(kFormats) - 1);
BENCHMARK(BM_DecodeOnly)->DenseRange(0, std::size(kFormats) - 1);

}  // namespace
}  // namespace vorn
