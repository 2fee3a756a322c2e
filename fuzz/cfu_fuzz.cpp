// libFuzzer entry point of the .cfu reader, the line parsers and the washer.
#include "fuzz/config_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::cfu_one_input(data, size);
}
