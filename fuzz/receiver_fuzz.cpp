// libFuzzer entry point of the frame receiver and describe_frame.
#include "fuzz/receiver_target.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::receiver_one_input(data, size);
}
