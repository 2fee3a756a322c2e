// Console speed: single characters, a full 80 x 40 screen, scrolling the work
// area line by line, and one presentation that copies the frame to a doubled
// window buffer (what a window front end does on every refresh).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"

namespace vorn {
namespace {

// A front end that shows nothing but copies every frame, doubled, the way a
// window front end fills its streaming texture.
class CopyingFrontend final : public Frontend {
 public:
  bool open(int width, int height, int, bool, std::string&, std::string&) override {
    window.assign(static_cast<size_t>(width) * height * 4, 0);
    return true;
  }
  void set_caption(const std::string&) override {}
  bool poll_event(InputEvent&) override { return false; }
  void present(const PixelView& view) override {
    int out_width = view.width * 2;
    for (int y = 0; y < view.height; ++y) {
      const uint32_t* in = view.pixels + static_cast<size_t>(y) * view.width;
      uint32_t* out = &window[static_cast<size_t>(2 * y) * out_width];
      for (int x = 0; x < view.width; ++x) out[2 * x] = out[2 * x + 1] = in[x];
      std::copy(out, out + out_width, out + out_width);
    }
  }
  bool headless() const override { return true; }
  std::vector<uint32_t> window;
};

struct Bench {
  Bench() {
    con.frontend = &frontend;
    con.clock = &clock;
    console_reset(con);
    console_open(con, 2);
  }
  CopyingFrontend frontend;
  VirtualClock clock;
  Console con;
};

void BM_Putc(benchmark::State& state) {
  Bench b;
  console_wrapping(b.con, true);
  console_scrolling(b.con, false);
  int code = 0;
  for (auto _ : state) console_putc(b.con, 'A' + (code++ & 15));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Putc);

void BM_FullScreen(benchmark::State& state) {
  Bench b;
  std::string row(79, 'x');
  for (auto _ : state) {
    for (int r = 1; r <= 40; ++r) console_print_at(b.con, 1, r, "^1%s^0", row.c_str());
  }
  state.SetItemsProcessed(state.iterations() * 40 * 79);
}
BENCHMARK(BM_FullScreen);

void BM_ScrollWorkArea(benchmark::State& state) {
  Bench b;
  console_layout(b.con);  // window rows 11..40, scrolling on
  console_goto(b.con, 1, 29);
  for (auto _ : state) console_print(b.con, "scrolled line\n");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollWorkArea);

void BM_PresentDoubled(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.con.dirty = true;
    b.clock.advance_ms(kRefreshIntervalMs);
    console_refresh(b.con);
    benchmark::DoNotOptimize(b.frontend.window.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(b.frontend.window.size()) *
                          sizeof(uint32_t));
}
BENCHMARK(BM_PresentDoubled);

}  // namespace
}  // namespace vorn
