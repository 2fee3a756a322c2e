// libFuzzer entry point of the telegram decoders, the dispatcher and the
// telegram encoder.
#include "fuzz/telegram_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::telegram_one_input(data, size);
}
