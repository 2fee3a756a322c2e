// The debugger probe with a target in memory (see memory_probe.h).
#include "platform/memory_probe.h"

namespace vorn {

namespace {

constexpr int kWordBytes = 4;
constexpr int kBitsPerByte = 8;

}  // namespace

// Answers the injected code and counts down its remaining uses, erasing the entry at 0 so that
// later calls of op run normally. With times 2, the first two calls answer the code and the third
// does the operation.
int MemoryProbe::take_error(ProbeOp op) {
  auto it = injected_.find(op);
  if (it == injected_.end()) return 0;
  const int code = it->second.code;
  if (--it->second.times <= 0) injected_.erase(it);
  return code;
}

// An injected error comes before the connection test, so a test can make even an unconnected probe
// answer its own code.
int MemoryProbe::check(ProbeOp op) {
  if (const int code = take_error(op)) return code;
  return connected_ ? 0 : kProbeNotConnected;
}

// Checks in order: the injected error, then the connection, then whether the target runs.
int MemoryProbe::check_stopped(ProbeOp op) {
  if (const int code = check(op)) return code;
  return running_ ? kProbeTargetRunning : 0;
}

// Accepts any address and keeps it for address(). No member sets connected_ back to false, so the
// probe stays connected after the first success.
int MemoryProbe::connect(const std::string& address) {
  if (const int code = take_error(ProbeOp::Connect)) return code;
  connected_ = true;
  address_ = address;
  return 0;
}

int MemoryProbe::reset_target() {
  if (const int code = check(ProbeOp::ResetTarget)) return code;
  running_ = false;
  registers_.clear();
  return 0;
}

int MemoryProbe::set_up(const ProbeSetup& setup) {
  if (const int code = check(ProbeOp::SetUp)) return code;
  setup_ = setup;
  return 0;
}

int MemoryProbe::read_word(uint32_t address, uint32_t& value) {
  if (const int code = check_stopped(ProbeOp::ReadWord)) return code;
  value = 0;
  // Combines bytes from address upward, most significant first, with unwritten bytes as 0: 0x12 at
  // address and 0x34 at address+1, with nothing after, give 0x12340000.
  for (int i = 0; i < kWordBytes; ++i) {
    auto it = memory_.find(address + static_cast<uint32_t>(i));
    value = (value << kBitsPerByte) | (it == memory_.end() ? 0u : it->second);
  }
  return 0;
}

int MemoryProbe::write_word(uint32_t address, uint32_t value) {
  if (const int code = check_stopped(ProbeOp::WriteWord)) return code;
  for (int i = 0; i < kWordBytes; ++i) {
    // Byte 0 takes bits 24..31 and byte 3 bits 0..7, the order read_word reassembles.
    const int shift = (kWordBytes - 1 - i) * kBitsPerByte;
    memory_[address + static_cast<uint32_t>(i)] = static_cast<uint8_t>(value >> shift);
  }
  return 0;
}

int MemoryProbe::load_image(const ProbeImage& image, uint32_t offset) {
  if (const int code = check_stopped(ProbeOp::LoadImage)) return code;
  for (const ImageChunk& chunk : image) {
    uint32_t address = chunk.address + offset;
    // A later chunk overwrites earlier bytes at the same address.
    for (const uint8_t byte : chunk.bytes) memory_[address++] = byte;
  }
  return 0;
}

int MemoryProbe::read_register(int number, uint32_t& value) {
  if (const int code = check_stopped(ProbeOp::ReadRegister)) return code;
  auto it = registers_.find(number);
  // A register never written reads 0, and so does every register after reset_target clears the
  // file.
  value = it == registers_.end() ? 0 : it->second;
  return 0;
}

int MemoryProbe::write_register(int number, uint32_t value) {
  if (const int code = check_stopped(ProbeOp::WriteRegister)) return code;
  registers_[number] = value;
  return 0;
}

// run and stop need only the connection, and they succeed whatever the current run state.
int MemoryProbe::run() {
  if (const int code = check(ProbeOp::Run)) return code;
  running_ = true;
  return 0;
}

int MemoryProbe::stop() {
  if (const int code = check(ProbeOp::Stop)) return code;
  running_ = false;
  return 0;
}

// A text registered by inject_error takes precedence, even for kProbeNotConnected or
// kProbeTargetRunning.
std::string MemoryProbe::error_text(int code) const {
  auto it = texts_.find(code);
  if (it != texts_.end()) return it->second;
  if (code == kProbeNotConnected) return "probe not connected";
  if (code == kProbeTargetRunning) return "target is running";
  return "probe error " + std::to_string(code);
}

// A new injection for op replaces one still pending, and a times below 1 is ignored. The code's
// text stays registered after its uses run out.
void MemoryProbe::inject_error(ProbeOp op, int code, const std::string& text, int times) {
  if (times < 1) return;
  injected_[op] = Injected{code, times};
  texts_[code] = text;
}

}  // namespace vorn
