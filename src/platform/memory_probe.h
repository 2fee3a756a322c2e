// A debugger probe whose target lives in memory, for tests of the board
// bring-up: a sparse memory map (bytes never written read 0), a register
// file, the run/stop state, and errors a test injects into any operation.
//
// Like a real target, it answers memory and register accesses only while
// connected and stopped. A word is kept most significant byte first, so an
// image's bytes read back as the words they spell in that order. Reset stops
// the target and clears its registers; memory keeps its contents.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/debug_probe.h"

namespace vorn {

// The operations, for injecting errors.
enum class ProbeOp {
  Connect,
  ResetTarget,
  SetUp,
  ReadWord,
  WriteWord,
  LoadImage,
  ReadRegister,
  WriteRegister,
  Run,
  Stop,
};

// The memory probe's own error codes.
constexpr int kProbeNotConnected = 1;   // an operation before connect
constexpr int kProbeTargetRunning = 2;  // a memory or register access while the target runs

class MemoryProbe final : public DebugProbe {
 public:
  int connect(const std::string& address) override;
  int reset_target() override;
  int set_up(const ProbeSetup& setup) override;
  int read_word(uint32_t address, uint32_t& value) override;
  int write_word(uint32_t address, uint32_t value) override;
  int load_image(const ProbeImage& image, uint32_t offset) override;
  int read_register(int number, uint32_t& value) override;
  int write_register(int number, uint32_t value) override;
  int run() override;
  int stop() override;
  std::string error_text(int code) const override;

  // The next `times` calls of op answer code without doing anything;
  // error_text names the code with text.
  void inject_error(ProbeOp op, int code, const std::string& text, int times = 1);

  bool connected() const { return connected_; }
  bool running() const { return running_; }
  const std::string& address() const { return address_; }
  const ProbeSetup& setup() const { return setup_; }

 private:
  // The injected error of op (once used up, gone), or 0.
  int take_error(ProbeOp op);
  // The answer of an operation on the connected probe: an injected error,
  // or kProbeNotConnected, or 0.
  int check(ProbeOp op);
  // As check, and the target must be stopped.
  int check_stopped(ProbeOp op);

  struct Injected {
    int code = 0;
    int times = 0;
  };
  std::map<ProbeOp, Injected> injected_;
  std::map<int, std::string> texts_;
  std::map<uint32_t, uint8_t> memory_;
  std::map<int, uint32_t> registers_;
  ProbeSetup setup_;
  std::string address_;
  bool connected_ = false;
  bool running_ = false;
};

}  // namespace vorn
