// libFuzzer entry point of the binary image decoders and the image reads.
#include "fuzz/config_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::images_one_input(data, size);
}
