// The debugger probe: what the bring-up of a new processor board needs of the
// JTAG debugger that reaches it (connect, reset and set up the target, read
// and write its memory words and registers, load a program image, let it run
// and stop it). Every operation answers 0 for success or an error code of the
// probe, which error_text names for the operator.
//
// The network debugger's client implements this interface; MemoryProbe
// (memory_probe.h) is a target held in memory, for tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

// One entry of the target set-up list. What kind, address and value mean is
// the debugger's and the board's business; the probe passes them on.
struct ProbeSetupEntry {
  uint32_t kind = 0;
  uint32_t address = 0;
  uint32_t value = 0;
};

// The target set-up: two words for the debugger itself and the list.
struct ProbeSetup {
  uint32_t param1 = 0;
  uint32_t param2 = 0;
  std::vector<ProbeSetupEntry> entries;
};

// A piece of a program image: bytes for consecutive target addresses from
// `address` on, as a parsed S-record or binary file gives them.
struct ImageChunk {
  uint32_t address = 0;
  std::vector<uint8_t> bytes;
};
using ProbeImage = std::vector<ImageChunk>;

class DebugProbe {
 public:
  virtual ~DebugProbe() = default;
  // Connects to the debugger at its network address ("host" or "host:port").
  virtual int connect(const std::string& address) = 0;
  virtual int reset_target() = 0;
  virtual int set_up(const ProbeSetup& setup) = 0;
  virtual int read_word(uint32_t address, uint32_t& value) = 0;
  virtual int write_word(uint32_t address, uint32_t value) = 0;
  // Writes every chunk into target memory at its address + offset.
  virtual int load_image(const ProbeImage& image, uint32_t offset) = 0;
  virtual int read_register(int number, uint32_t& value) = 0;
  virtual int write_register(int number, uint32_t value) = 0;
  virtual int run() = 0;
  virtual int stop() = 0;
  // The probe's text for an error code it answered.
  virtual std::string error_text(int code) const = 0;
};

}  // namespace vorn
