// The in-memory debugger probe: its target's memory, registers and run
// state, the refusals a real target gives (not connected, running), and
// errors injected into each operation.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/memory_probe.h"

namespace vorn {
namespace {

// An error code the tests expect back unchanged from an operation with an injected failure, and
// whose injected text error_text must return.
constexpr int kInjected = 42;

// One probe operation: the ProbeOp that selects it for inject_error, and a call that runs it with
// fixed arguments and returns the probe's result code.
struct OpCase {
  const char* name;
  ProbeOp op;
  std::function<int(MemoryProbe&)> call;
  // Only these calls are expected to be refused with kProbeTargetRunning while the target runs;
  // the others return 0 then.
  bool needs_stopped;  // a memory or register access
};

// Each entry goes through the same sequence in EveryOperationRefusesAndFailsAsTold, so adding an
// operation means adding one row here.
const OpCase kOps[] = {
    {"reset", ProbeOp::ResetTarget, [](MemoryProbe& p) { return p.reset_target(); }, false},
    {"set up", ProbeOp::SetUp,
     [](MemoryProbe& p) {
       return p.set_up({100, 2560, {}});
     },
     false},
    {"read word", ProbeOp::ReadWord,
     [](MemoryProbe& p) {
       uint32_t v = 0;
       // v is only the output of the read; its value is not checked here.
       return p.read_word(0x1234, v);
     },
     true},
    {"write word", ProbeOp::WriteWord, [](MemoryProbe& p) { return p.write_word(0x1234, 1); },
     true},
    {"load image", ProbeOp::LoadImage,
     [](MemoryProbe& p) {
       return p.load_image({{0x10, {1, 2}}}, 0);
     },
     true},
    {"read register", ProbeOp::ReadRegister,
     [](MemoryProbe& p) {
       uint32_t v = 0;
       return p.read_register(109, v);
     },
     true},
    {"write register", ProbeOp::WriteRegister,
     [](MemoryProbe& p) { return p.write_register(109, 0); }, true},
    {"run", ProbeOp::Run, [](MemoryProbe& p) { return p.run(); }, false},
    {"stop", ProbeOp::Stop, [](MemoryProbe& p) { return p.stop(); }, false},
};

// For each operation on a fresh probe, the test checks that it is refused before connect, succeeds
// once connected, and is refused while running if it needs a stopped target. An injected error
// with count 2 then fails exactly two calls before success returns.
TEST(MemoryProbe, EveryOperationRefusesAndFailsAsTold) {
  for (const OpCase& c : kOps) {
    SCOPED_TRACE(c.name);
    MemoryProbe probe;
    EXPECT_EQ(c.call(probe), kProbeNotConnected);
    ASSERT_EQ(probe.connect("127.0.0.1:2001"), 0);
    EXPECT_EQ(c.call(probe), 0);

    // The run row also passes here, so run on a running target returns 0; likewise stop on a
    // stopped target at the next step.
    ASSERT_EQ(probe.run(), 0);
    EXPECT_EQ(c.call(probe), c.needs_stopped ? kProbeTargetRunning : 0);
    ASSERT_EQ(probe.stop(), 0);

    probe.inject_error(c.op, kInjected, "target power fail", 2);
    EXPECT_EQ(c.call(probe), kInjected);
    EXPECT_EQ(c.call(probe), kInjected);
    EXPECT_EQ(c.call(probe), 0) << "used up";
    // The injected text stays readable after the injection is used up.
    EXPECT_EQ(probe.error_text(kInjected), "target power fail");
  }
}

TEST(MemoryProbe, ConnectFailsAsToldAndNamesItsErrors) {
  MemoryProbe probe;
  // Without a count the injection fails only the next connect, as the second connect below shows.
  probe.inject_error(ProbeOp::Connect, kInjected, "no answer from debugger");
  EXPECT_EQ(probe.connect("127.0.0.1"), kInjected);
  EXPECT_FALSE(probe.connected());
  EXPECT_EQ(probe.connect("127.0.0.1"), 0);
  EXPECT_TRUE(probe.connected());
  EXPECT_EQ(probe.address(), "127.0.0.1");
  // The two refusals have fixed texts; an unknown code gets a generic text with its number.
  EXPECT_EQ(probe.error_text(kProbeNotConnected), "probe not connected");
  EXPECT_EQ(probe.error_text(kProbeTargetRunning), "target is running");
  EXPECT_EQ(probe.error_text(7), "probe error 7");
}

TEST(MemoryProbe, MemoryRegistersAndReset) {
  MemoryProbe probe;
  ASSERT_EQ(probe.connect("127.0.0.1"), 0);
  ASSERT_EQ(probe.set_up({100, 2560, {{7, 0x0, 0x3002}, {6, 0x137, 0x80000000}}}), 0);
  ASSERT_EQ(probe.setup().entries.size(), 2u);
  EXPECT_EQ(probe.setup().entries[1].value, 0x80000000u);

  uint32_t v = 1;
  // v starts at 1, so the check proves read_word writes 0 for memory never written.
  EXPECT_EQ(probe.read_word(0x5F0000, v), 0);
  EXPECT_EQ(v, 0u) << "never written";
  EXPECT_EQ(probe.write_word(0xFFFFFFF0, 0xA5E78FD3), 0);
  EXPECT_EQ(probe.read_word(0xFFFFFFF0, v), 0);
  EXPECT_EQ(v, 0xA5E78FD3u);

  // Image bytes at address + offset read back as words, first byte highest.
  ASSERT_EQ(probe.load_image({{0x0, {0x12, 0x34, 0x56, 0x78, 0x9A}}, {0x100, {0xFF}}}, 0x700000),
            0);
  // Each image chunk lands at the base 0x700000 plus its own offset, so the first chunk's bytes 12
  // 34 56 78 form the word here.
  EXPECT_EQ(probe.read_word(0x700000, v), 0);
  EXPECT_EQ(v, 0x12345678u);
  EXPECT_EQ(probe.read_word(0x700002, v), 0);
  // An unaligned read at 0x700002 takes 56 78 9A and the unwritten byte after the chunk, giving
  // 0x56789A00.
  EXPECT_EQ(v, 0x56789A00u);
  EXPECT_EQ(probe.read_word(0x700100, v), 0);
  // The second chunk sits at offset 0x100; its single byte fills the top of the word and the three
  // unwritten bytes read as zero.
  EXPECT_EQ(v, 0xFF000000u);

  EXPECT_EQ(probe.write_register(109, 0x55), 0);
  EXPECT_EQ(probe.read_register(109, v), 0);
  EXPECT_EQ(v, 0x55u);
  EXPECT_EQ(probe.run(), 0);
  EXPECT_TRUE(probe.running());

  // Reset stops the target and clears its registers; memory stays.
  EXPECT_EQ(probe.reset_target(), 0);
  EXPECT_FALSE(probe.running());
  EXPECT_EQ(probe.read_register(109, v), 0);
  EXPECT_EQ(v, 0u);
  EXPECT_EQ(probe.read_word(0x700000, v), 0);
  EXPECT_EQ(v, 0x12345678u);
}

}  // namespace
}  // namespace vorn
