// The libFuzzer entry point of every target: the build names the target's
// header (VORN_FUZZ_HEADER) and its one-input function (VORN_FUZZ_ONE_INPUT),
// the function the corpus replay test of the target's layer calls too.
#include VORN_FUZZ_HEADER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return vorn::fuzz::VORN_FUZZ_ONE_INPUT(data, size);
}
