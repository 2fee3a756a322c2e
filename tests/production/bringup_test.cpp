// The JTAG bring-up: the EEPROM words of each board kind, the initialisation
// program's counter window, the board check's 7 and 15 seconds, a whole
// bring-up against the simulator's target over TCP (the board's flash then
// holds the program and the configuration byte for byte) and its faults,
// and a damaged S-record file that never reaches the target.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/gdb_probe.h"
#include "platform/memory_probe.h"
#include "production/bench_fixture.h"
#include "production/jtag_bringup.h"
#include "production/srecord_builder.h"

namespace vorn {
namespace {

using testing::Scratch;
using testing::pattern_bytes;
using testing::screen_text;
using testing::TargetProbe;

// BringupBench gives each case its own session on a virtual clock and a scratch directory holding
// the four files the bring-up reads: the init program, the monitor, the program and the
// configuration. The board record is an SC8 of kind 8 and code 95 with serial 321.
struct BringupBench {
  BringupBench() {
    UnitSession& s = session;
    ProductionOptions& o = s.production.options;
    o.work_dir = scratch.dir.string();
    // board_dir keeps a trailing separator, unlike work_dir; the board file SC8_brd.txt is read
    // back from this same directory.
    o.board_dir = scratch.dir.string() + "/";
    // Loopback port 1 is only a placeholder here: the cases that talk to the TCP target replace it
    // with target.address(), and the others plug in an in-process probe.
    o.bdi_address = "127.0.0.1:1";
    o.monitor_file = "mon.mot";
    stack.options.program_file = "prog.bex";
    CpuBoardRecord& cpu = s.production.cpu;
    // The record is reset first, so every field not set below keeps its default.
    cpu = {};
    cpu.serial = 321;
    cpu.version = 'C';
    cpu.revision = 'B';
    cpu.batch = "B-17";
    cpu.name = "SC8";
    cpu.kind = 8;
    cpu.code = 95;
    // The init program is 300 pattern bytes at 0x10000 as S-records;
    // DamagedInitProgramNeverReachesTheTarget overwrites this file with a broken one.
    scratch.write("ScxInit.mot", testing::srec_file(0x10000, pattern_bytes(300, 3)));
    // The monitor is linked at the top of the address space; loaded 0x700000
    // higher it lands in the file buffer at 0x600000, where the burn reads it.
    scratch.write("mon.mot", testing::srec_file(0xFFF00000, monitor));
    // The program is stored raw, not as S-records, and the whole bring-up expects the flashed
    // run.bex to equal these bytes exactly.
    scratch.write("prog.bex", std::string(program.begin(), program.end()));
    // Stored as mb.cfu; after a whole bring-up the target's flash holds it as mru.cfu.
    scratch.write("mb.cfu", config);
  }
  // Each character is queued in the console's key buffer before the bring-up starts, so its
  // prompts find their answers ready, in typing order.
  void keys(const std::string& typed) {
    for (char c : typed) key_push(session.con, c);
  }

  // Members are built in declaration order: clock must come before stack, which is built with it,
  // and session binds to stack.session. The file contents below are ready before the constructor
  // body writes them out.
  VirtualClock clock;
  testing::SessionStack stack{clock};
  UnitSession& session = stack.session;
  Scratch scratch;
  // A 700-byte monitor: the burn overwrites its bytes 0x14..0x27 with the parameter block, and
  // everything else must come back unchanged.
  std::vector<uint8_t> monitor = pattern_bytes(700, 9);
  std::vector<uint8_t> program = pattern_bytes(5000, 1);
  std::string config = "T051008\r\nCOM1 0 1 2\r\n# a configuration\r\n";
};

// Each case gives a board kind, the board code expected in the first word, the configuration and
// product words, and ten sensor words that form five blocks of two.
TEST(Bringup, EepromWordsPerBoardKind) {
  struct Case {
    int kind, code;
    uint32_t config_word, product_word;
    uint32_t sensor_words[10];
  } cases[] = {
      {7, 99, 0x760F0000, 20001,
       {0x000000F0, 0x0000000A, 0x00F00000, 0x000B00F0, 0x0000000C, 0x028A0000, 0x0014028A,
        0x00000015, 0x028A0000, 0x00160000}},
      {8, 95, 0x76190000, 50001,
       {0x00000084, 0x0000000A, 0x00850000, 0x000B0086, 0x0000000C, 0x03090000, 0x00140309,
        0x00000015, 0x03090000, 0x00160000}},
      {9, 94, 0x61210000, 40001,
       {0x000000F6, 0x0000000A, 0x00F60000, 0x000B00F6, 0x0000000C, 0x00F60000, 0x001400F6,
        0x00000015, 0x00F60000, 0x00160000}},
  };
  for (const Case& c : cases) {
    CpuBoardRecord board;
    board.kind = c.kind;
    board.serial = 4711;
    board.version = 'C';
    board.revision = 'A';
    // The timestamp is fixed so it can be checked verbatim in the fourth write. The eleven writes
    // are four at the start, two at 1024 and 1032, and five sensor blocks.
    const auto list = eeprom_writes(board, 1700000000);
    ASSERT_EQ(list.size(), 11u);
    EXPECT_EQ(list[0].offset, 0u);
    // The board code is never set on the record, so eeprom_writes derives it from the kind. For
    // kind 8 this gives 0xDB000000 + 0x5F0000 + 0x4300 + 0x41 = 0xDB5F4341.
    EXPECT_EQ(list[0].first, 0xDB000000u + c.code * 0x10000u + 'C' * 0x100u + 'A');
    EXPECT_EQ(list[0].second, 4711u);
    EXPECT_EQ(list[1].second, c.config_word);
    EXPECT_EQ(list[2].first, c.product_word);
    EXPECT_EQ(list[2].second, 376324u);
    EXPECT_EQ(list[3].first, 1700000000u);
    EXPECT_EQ(list[4].offset, 1024u);
    EXPECT_EQ(list[5].offset, 1032u);
    for (int i = 0; i < 5; ++i) {
      // The sensor blocks sit at offsets 32, 40, 48, 56 and 64.
      EXPECT_EQ(list[6 + i].offset, 32u + 8 * i);
      EXPECT_TRUE(list[6 + i].sensor_block);
      EXPECT_EQ(list[6 + i].first, c.sensor_words[2 * i]) << c.kind << " block " << i;
      EXPECT_EQ(list[6 + i].second, c.sensor_words[2 * i + 1]) << c.kind << " block " << i;
    }
  }
}

// The counter is preset at kMailMemTestCounter. Values 3 through 69 count as a running init
// program and return -1; 0, 1, 2, 70 and above return -4 with the NOT running message.
TEST(Bringup, InitProgramCounterWindow) {
  struct Case {
    uint32_t counter;
    bool runs;
  } cases[] = {{0, false}, {1, false}, {2, false}, {3, true}, {69, true}, {70, false}, {500, false}};
  for (const Case& c : cases) {
    BringupBench b;
    auto probe = std::make_shared<MemoryProbe>();
    probe->connect("x");
    probe->write_word(kMailMemTestCounter, c.counter);
    b.session.production.probe = probe;
    b.keys("xxx");
    const int result = jtag_bringup(b.session, 8);
    const std::string screen = screen_text(b.session.con);
    EXPECT_EQ(result, c.runs ? -1 : -4) << c.counter;
    EXPECT_EQ(screen.find("SCx Init Program NOT running !") != std::string::npos, !c.runs) << c.counter;
    // Every case sends 37 setup entries, so the debugger set-up happens whether or not the program
    // is found running.
    EXPECT_EQ(probe->setup().entries.size(), 37u);
  }
}

TEST(Bringup, BoardCheckTakesSevenSecondsCleanAndFifteenWithAFault) {
  for (bool fault : {false, true}) {
    BringupBench b;
    auto probe = std::make_shared<TargetProbe>(b.clock);
    probe->bad_measure = fault;
    b.session.production.probe = probe;
    b.keys("c");
    const int result = jtag_bringup(b.session, 8);
    EXPECT_EQ(result, 0);
    const int64_t took = probe->check_end - probe->check_start;
    if (fault) {
      // The times are virtual-clock milliseconds: 15000 to 16100 with a fault and 7000 to 8100
      // without, which leaves about a second of slack above each.
      EXPECT_GE(took, 15000);
      EXPECT_LT(took, 16100);
      EXPECT_NE(screen_text(b.session.con).find("test results NOT OK"), std::string::npos);
    } else {
      EXPECT_GE(took, 7000);
      EXPECT_LT(took, 8100);
    }
    // The measured values reach the board record in both passes, fault or not.
    EXPECT_EQ(b.session.production.cpu.voltages[0], 1510);
    EXPECT_EQ(b.session.production.cpu.cpld_version, 7);
  }
}

TEST(Bringup, WholeBringupOverTcpFlashesProgramAndConfiguration) {
  BringupBench b;
  testing::TargetOnTcp target;
  b.session.production.options.bdi_address = target.address();
  b.session.production.probe = std::make_shared<GdbProbe>();
  const int result = jtag_bringup(b.session, 8);
  // The target is finished before its state is inspected below.
  target.finish();
  ASSERT_EQ(result, 0) << screen_text(b.session.con);
  const sim::BoardTarget& t = target.server.target;
  ASSERT_EQ(t.flash_files.size(), 2u) << screen_text(b.session.con);
  // The program file prog.bex and the configuration file mb.cfu are flashed as run.bex and
  // mru.cfu.
  EXPECT_EQ(t.flash_files.at("run.bex"), b.program);
  EXPECT_EQ(t.flash_files.at("mru.cfu"), std::vector<uint8_t>(b.config.begin(), b.config.end()));
  // The EEPROM map is keyed by byte offset. Word 0 carries code 95 and revision 'B', and offset 4
  // is the serial at the second word of the first write. The last sensor block at 64 ends its
  // second word at 68.
  EXPECT_EQ(t.eeprom.at(0), 0xDB000000u + 95 * 0x10000u + 'C' * 0x100u + 'B');
  EXPECT_EQ(t.eeprom.at(4), 321u);
  EXPECT_EQ(t.eeprom.at(68), 0x00160000u);  // the sensor block's last word
  EXPECT_EQ(t.setup_lines().size(), 78u);   // twice begin, 37 entries, end
  EXPECT_EQ(t.setup_lines().at(1), "setup 7 0x00000000 0x00003002");
  // The monitor burnt is the image, with the parameter block written over
  // its bytes 0x14..0x27 (the block lies in the loaded image).
  ASSERT_GE(t.monitor.size(), b.monitor.size());
  // Only the first monitor.size() bytes are compared, because the burnt area may be longer than
  // the image.
  std::vector<uint8_t> burnt(t.monitor.begin(), t.monitor.begin() + b.monitor.size());
  EXPECT_EQ(burnt[0x17], 5);
  EXPECT_EQ(burnt[0x18], 0xBE);
  // The original bytes are copied back over 0x14..0x27; any difference left elsewhere fails the
  // comparison.
  std::copy(b.monitor.begin() + 0x14, b.monitor.begin() + 0x28, burnt.begin() + 0x14);
  EXPECT_EQ(burnt, b.monitor);
  // The board line carries serial 322, one above the record's 321, then version, revision and
  // batch.
  EXPECT_EQ(b.scratch.read("SC8_brd.txt"), "322 C B B-17\r\n");
  const ProductionState& p = b.session.production;
  EXPECT_TRUE(p.monitor_burned && p.program_written && p.config_written && p.eeprom_written);
  EXPECT_TRUE(t.running());  // restarted at the end
}

// Each case sets one target fault, gives the text expected on screen, and expects result 1.
TEST(Bringup, WriteFaultsCountAsErrorsAndKeepTheBoardDefaults) {
  struct Case {
    void (*fault)(sim::TargetFaults&);
    const char* seen;
    int result;
  } cases[] = {
      {[](sim::TargetFaults& f) { f.short_write = true; },
       "ERROR : short write of run.bex, 4900 of 5000 bytes", 1},
      {[](sim::TargetFaults& f) { f.burn_stalls = true; }, "burn NOT OK, aborting", 1},
  };
  for (const Case& c : cases) {
    BringupBench b;
    testing::TargetOnTcp target;
    c.fault(target.server.target.faults);
    b.session.production.options.bdi_address = target.address();
    b.session.production.probe = std::make_shared<GdbProbe>();
    b.keys("x");
    const int result = jtag_bringup(b.session, 8);
    target.finish();
    EXPECT_EQ(result, c.result) << c.seen;
    EXPECT_NE(screen_text(b.session.con).find(c.seen), std::string::npos) << c.seen;
    EXPECT_FALSE(testing::Scratch().dir.empty());
    // After a write fault no board line is written, so the board file reads empty.
    EXPECT_EQ(b.scratch.read("SC8_brd.txt"), "") << c.seen;
  }
}

TEST(Bringup, MemoryFaultStopsUnlessTheOperatorGoesOn) {
  BringupBench b;
  testing::TargetOnTcp target;
  target.server.target.faults.data_bit_stuck = true;
  b.session.production.options.bdi_address = target.address();
  b.session.production.probe = std::make_shared<GdbProbe>();
  b.keys("x");
  // Kind 7 with a stuck data bit makes the bring-up return -1.
  EXPECT_EQ(jtag_bringup(b.session, 7), -1);
  const std::string screen = screen_text(b.session.con);
  // In the walking data-bit test, bit 5 is written as 00000020 and reads back as 0.
  EXPECT_NE(screen.find("Data Bit  5 error: set 00000020,  get 00000000"), std::string::npos);
  EXPECT_NE(screen.find(".. errors:("), std::string::npos);
}

// The second record has a bad checksum. The whole file is refused before any write, so 0x20010
// from the good first record still reads 0, the result is -3, and bdidone.txt records error 3.
TEST(Bringup, DamagedInitProgramNeverReachesTheTarget) {
  BringupBench b;
  b.scratch.write("ScxInit.mot", testing::srec(3, 0x20010, {1, 2, 3, 4}) +
                                     testing::srec(3, 0x20014, {5, 6}, true));
  auto probe = std::make_shared<TargetProbe>(b.clock);
  b.session.production.probe = probe;
  EXPECT_EQ(jtag_bringup(b.session, 9), -3);
  EXPECT_EQ(probe->target.read_word(0x20010), 0u);
  EXPECT_EQ(b.scratch.read("bdidone.txt"), "error 3, bad image file\r\n");
  EXPECT_NE(screen_text(b.session.con).find("ScxInit.mot: line 2: bad checksum"), std::string::npos);
}

TEST(Bringup, RestartConnectsResetsAndRuns) {
  VirtualClock clock;
  testing::SessionStack stack(clock);
  auto probe = std::make_shared<MemoryProbe>();
  stack.session.production.probe = probe;
  stack.session.production.options.bdi_address = "127.0.0.1:2001";
  EXPECT_EQ(bdi_restart_target(stack.session), 0);
  EXPECT_TRUE(probe->running());
  EXPECT_EQ(probe->address(), "127.0.0.1:2001");
  // work_dir is set only after the first restart, so bdidone.txt reflects just the later calls.
  Scratch scratch;
  stack.session.production.options.work_dir = scratch.dir.string();
  // With the last argument 2 the restart still returns 0 and writes nothing to bdidone.txt; with 3
  // it returns -1 and records the probe's text.
  probe->inject_error(ProbeOp::Connect, 9, "no debugger", 2);  // a busy debugger: tried again
  EXPECT_EQ(bdi_restart_target(stack.session), 0);
  EXPECT_EQ(scratch.read("bdidone.txt"), "");
  probe->inject_error(ProbeOp::Connect, 9, "no debugger", 3);
  EXPECT_EQ(bdi_restart_target(stack.session), -1);
  EXPECT_EQ(scratch.read("bdidone.txt"), "error 3, no debugger\r\n");
}

// A debugger that answers the set-up and then hangs ends the bring-up at
// the first unanswered access, with the debugger's own error: no memory
// test errors are blamed on the board.
TEST(Bringup, SilentDebuggerEndsAtTheFirstUnansweredAccess) {
  BringupBench b;
  testing::TargetOnTcp target;
  target.server.silent_after_setup = true;
  b.session.production.options.bdi_address = target.address();
  b.session.production.probe = std::make_shared<GdbProbe>();
  EXPECT_EQ(jtag_bringup(b.session, 8), -1);
  const std::string screen = screen_text(b.session.con);
  EXPECT_NE(screen.find("debugger does not answer"), std::string::npos) << screen;
  // No "Data Bit" line may appear, so the hang is not blamed on the board's memory.
  EXPECT_EQ(screen.find("Data Bit"), std::string::npos) << screen;
  EXPECT_EQ(b.scratch.read("bdidone.txt"), "error 3, debugger does not answer\r\n");
}

// The restart after the bring-up closes the connection and opens a new one
// at once: the one-client target lets the new client wait until it has seen
// the old one go, and the tool gets its target restarted every time.
TEST(Bringup, ReconnectRightAfterAConnectionFindsTheTarget) {
  BringupBench b;
  testing::TargetOnTcp target;
  b.session.production.options.bdi_address = target.address();
  b.session.production.probe = std::make_shared<GdbProbe>();
  // One connection is held open before the five restarts, and each restart must close it and open
  // a new one.
  ASSERT_EQ(connect_debugger(b.session), 0);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(bdi_restart_target(b.session), 0) << i;
  EXPECT_EQ(b.scratch.read("bdidone.txt"), "");
}

// The simulator's target serves one client: a second waits unanswered
// until the first closes, or until the first's connection breaks (reset).
TEST(Bringup, TargetServesOneClientAtATime) {
  // One target serves both passes, so the second pass also shows that it accepts clients again
  // after the first pass's clients are gone.
  testing::TargetOnTcp target;
  for (bool reset : {false, true}) {
    const int first = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(static_cast<uint16_t>(target.server.port()));
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(first, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A halt-reason query with one reply proves the first client is being served.
    const std::string hello = remote_frame("?");
    ASSERT_EQ(::send(first, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
    char reply[64];
    ASSERT_GT(::recv(first, reply, sizeof reply, 0), 0);  // served
    // The first socket is closed after 300 ms. With reset, SO_LINGER {1, 0} makes the close abort
    // the connection instead of ending it normally.
    std::thread closer([first, reset] {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (reset) {
        linger hard{1, 0};
        ::setsockopt(first, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      }
      ::close(first);
    });
    GdbProbe second;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(second.connect(target.address()), 0) << reset;
    // The bound of 250 ms sits below the 300 ms sleep to allow for timing slack; a shorter wait
    // would mean the second client was served too early.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(250)) << reset;
    // The thread is joined before the next pass, so the first socket is surely closed.
    closer.join();
  }
}

}  // namespace
}  // namespace vorn
