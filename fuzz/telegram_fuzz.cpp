// libFuzzer entry point of the telegram decoders, the dispatcher and the
// telegram encoder. The catalogue is constant data, made once for the run.
#include "fuzz/telegram_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const vorn::VarCatalogue catalogue = [] {
    vorn::VarCatalogue c;
    vorn::catalogue_init(c);
    return c;
  }();
  return vorn::fuzz::telegram_one_input(catalogue, data, size);
}
