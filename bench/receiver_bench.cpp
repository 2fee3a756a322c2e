// Throughput of the frame receiver on a mixed stream: binary answer frames,
// "$" lines, TSS1 telegrams, 0xAA frames and bytes that start nothing. Fed
// byte by byte through rx_feed, the path of the simulator and the tests, on
// the clean stream (nothing is ever given back) and on the same stream with
// 1 % of its bytes replaced by seeded noise (failed items give their bytes
// back); and, for the whole path, read from a link channel by the polling
// loop.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "protocol/receiver.h"

namespace vorn {
namespace {

constexpr size_t kStreamSize = 1 << 20;
constexpr unsigned kNoiseSeed = 26;
constexpr unsigned kNoisePerMille = 10;  // 1 % of the bytes

std::vector<uint8_t> mixed_stream() {
  std::vector<uint8_t> s;
  auto add = [&](const std::vector<uint8_t>& b) { s.insert(s.end(), b.begin(), b.end()); };
  auto text = [](const std::string& t) { return std::vector<uint8_t>(t.begin(), t.end()); };
  std::vector<uint8_t> binary = {'c', 40};
  unsigned sum = 0;
  for (int i = 0; i < 40; ++i) {
    binary.push_back(static_cast<uint8_t>(i * 3));
    sum += i * 3;
  }
  binary.push_back(static_cast<uint8_t>(sum));
  std::vector<uint8_t> aa_long = {0xAA, 0x51};
  aa_long.resize(44, 0x33);
  std::vector<uint8_t> aa_short = {0xAA, 0x52};
  aa_short.resize(13, 0x44);
  const std::vector<uint8_t> garbage = {0x01, 'z', 0xFF, '#', 0x7F, 0x05, 'w', 0xC3};
  while (s.size() < kStreamSize) {
    add(binary);
    add(text("$PQDV,10,T1,0.123,-1.234,45.678,0.012,0.034,-0.002*5A\r\n"));
    add(text(":FF0010 -0012 -0100  0200\r\n"));
    add(aa_long);
    add(aa_short);
    add(garbage);
  }
  return s;
}

std::vector<uint8_t> noisy_stream() {
  std::vector<uint8_t> s = mixed_stream();
  std::mt19937 rng(kNoiseSeed);
  for (uint8_t& b : s)
    if (rng() % 1000 < kNoisePerMille) b = static_cast<uint8_t>(rng());
  return s;
}

void feed_stream(benchmark::State& state, const std::vector<uint8_t>& stream) {
  VirtualClock clock;
  UnitLink link(clock);
  RxState rx;
  RxFrame frame{};
  for (auto _ : state) {
    int items = 0;
    for (uint8_t b : stream) rx_feed(rx, link, b, frame, [&](int r) { items += r >= 0; });
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}

void BM_ReceiverFedClean(benchmark::State& state) { feed_stream(state, mixed_stream()); }
BENCHMARK(BM_ReceiverFedClean);

void BM_ReceiverFedNoise1Percent(benchmark::State& state) { feed_stream(state, noisy_stream()); }
BENCHMARK(BM_ReceiverFedNoise1Percent);

// A channel that hands out a prepared buffer, like a link with input queued.
class BufferChannel final : public LinkChannel {
 public:
  explicit BufferChannel(const std::vector<uint8_t>& data) : data_(data) {}
  void rewind() { pos_ = 0; }
  int available() override { return static_cast<int>(data_.size() - pos_); }
  int pending() override { return available(); }
  int read_byte() override { return pos_ < data_.size() ? data_[pos_++] : -1; }
  int write_byte(int b) override { return b; }
  int write(const uint8_t*, int n) override { return n; }
  void purge() override { pos_ = data_.size(); }
  void close() override {}
  void set_gather_mode(int) override {}

 private:
  const std::vector<uint8_t>& data_;
  size_t pos_ = 0;
};

void BM_ReceiverThroughLink(benchmark::State& state) {
  const std::vector<uint8_t> stream = mixed_stream();
  VirtualClock clock;
  UnitLink link(clock);
  BufferChannel channel(stream);
  link_attach(link, channel);
  RxState rx;
  rx.poll_limit = 1;
  RxFrame frame{};
  for (auto _ : state) {
    channel.rewind();
    int items = 0;
    while (rx_receive(rx, link, frame) >= 0) ++items;
    benchmark::DoNotOptimize(items);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * stream.size()));
}
BENCHMARK(BM_ReceiverThroughLink);

}  // namespace
}  // namespace vorn
