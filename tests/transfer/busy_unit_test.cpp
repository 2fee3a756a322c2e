// The commands that talk to the unit against a unit that sends an unasked
// status message every 10 ms and answers 150 ms after each request, over UDP
// loopback and over a pseudo-terminal: I, S, O, R and P each take their own
// answers from among the messages and succeed as they do with a quiet unit. The save of a slow
// close (R and P) is waited for while the messages keep coming.
#include <functional>

#include "config/config_exchange.h"
#include "frame/config_commands.h"
#include "frame/main_menu.h"
#include "frame/transfer_commands.h"
#include "transfer_fixture.h"
#include "unit/status_view.h"
#include "unit/unit_info.h"

namespace vorn::transfer_test {
namespace {

using contact_test::kQuiet;

constexpr int kStatusEveryMs = 10;
constexpr int kAnswerDelayMs = 150;  // some fifteen messages go ahead of every answer
constexpr int kSlowCloseMs = 3000;   // far more than the gap between two messages

std::string check(bool good, const std::string& what) { return good ? "" : what; }

enum class Command { kI, kS, kO, kR, kP };

class BusyUnit : public TransferFixture,
                 public ::testing::WithParamInterface<std::tuple<Command, Over>> {
 protected:
  // Contact with a quiet unit; then the messages start, and every answer
  // comes a little later, behind some of them.
  void connect_busy(Over over) {
    connect(over);
    unit().description().status_interval_ms = kStatusEveryMs;
    unit().description().faults.delay_ms = kAnswerDelayMs;
  }
  static std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string unit_file(const std::string& name) {
    for (const sim::StoredFile& f : unit().description().files)
      if (f.name == name) return slurp(f.path);
    return "<none>";
  }

  // Runs the command and says what went wrong; empty when it succeeded.
  std::string run(Command c) {
    switch (c) {
      case Command::kI:
        return info();
      case Command::kS:
        return status();
      case Command::kO:
        return fetch();
      case Command::kR:
        return send_config();
      case Command::kP:
        return send_program();
    }
    return "no such command";
  }
  std::string info() {
    app().config.annotation.clear();
    app().info.serial = 0;
    if (query_unit_info(app(), 0) != 0) return "the query failed";
    const sim::UnitDescription& d = unit().description();
    if (app().info.serial != static_cast<int32_t>(d.serial)) return "the serial number";
    return check(app().config.annotation == d.annotation, "the annotation page");
  }
  std::string status() {
    keys("n\n" + kQuiet);  // a read error's "continue ?" would stop the reading
    StatusReading r;
    if (status_read(app(), r) != 1) return "the reading stopped";
    for (int64_t item : r.items)
      if (item < 0) return "a status item was not read";
    if (r.log.blocks[4][0].time == 0) return "event block 4";
    return check(r.saved[0] == 0x11u, "the saved data words");
  }
  std::string fetch() {
    MenuState menu;
    cmd_fetch_config(app(), menu);
    if (slurp("tmp.cfu") != unit_file("mru.cfu")) return "tmp.cfu";
    return check(slurp("tmp.sys") == unit_file("mru.sys"), "tmp.sys");
  }
  std::string send_config() {
    const std::string text = "T051008        # FILE MAGIC NUMBER\nVERSION 2\n";
    write_file("user.cfu", text);
    app().settings.config_dir = "user.cfu";
    store().faults.close_delay_ms = kSlowCloseMs;
    keys("<Return>\nn\n" + kQuiet);  // the file prompt, "restart ?" no
    MenuState menu;
    cmd_send_config(app(), menu);
    if (unit_copy("mru.cfu") != text) return "the unit's copy";
    if (screen_has("error in file copy")) return "a copy error was said";
    return check(screen_has("- restart ?"), "no restart offered");
  }
  std::string send_program() {
    const std::string data = make_file("prog.bex", 2000);
    app().settings.program_file = "prog.bex";
    store().faults.close_delay_ms = kSlowCloseMs;
    keys("<Return>\n" + kQuiet);
    if (transfer_program(app()) != kTransferDone) return "the transfer failed";
    return check(installed() == data, "the installed program");
  }
};

const char* command_name(Command c) {
  constexpr const char* kNames[] = {"I", "S", "O", "R", "P"};
  return kNames[static_cast<int>(c)];
}
void PrintTo(Command c, std::ostream* os) { *os << command_name(c); }

INSTANTIATE_TEST_SUITE_P(Commands, BusyUnit,
                         ::testing::Combine(::testing::Values(Command::kI, Command::kS, Command::kO,
                                                              Command::kR, Command::kP),
                                            ::testing::Values(Over::kUdp, Over::kSerial)),
                         [](const auto& info) {
                           return std::string(command_name(std::get<0>(info.param))) +
                                  over_name(std::get<1>(info.param));
                         });

TEST_P(BusyUnit, SucceedsAmongUnaskedStatusMessages) {
  connect_busy(std::get<1>(GetParam()));
  const int sent_before = unit().counters().items;
  EXPECT_EQ(run(std::get<0>(GetParam())), "");
  EXPECT_GT(unit().counters().items - sent_before, 10) << "the unit was not busy";
}

}  // namespace
}  // namespace vorn::transfer_test

namespace vorn::transfer_test {
namespace {

// A close acknowledged within its wait is a success, however many messages
// come first: 20 s for a file over the link (F), the 25 s count and 2 s more
// for the program stream (P). Past that the transfer fails and says that the
// unit's file may be incomplete, as the unit may have saved a part of it.
struct CloseCase {
  const char* name;
  bool program;  // P's stream, else F's link transfer
  int close_ms;  // when the unit acknowledges the close
  bool done;
};

void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class SlowClose : public TransferFixture, public ::testing::WithParamInterface<CloseCase> {};

INSTANTIATE_TEST_SUITE_P(Waits, SlowClose,
                         ::testing::Values(CloseCase{"FileAt19s", false, 19000, true},
                                           CloseCase{"FileAt23s", false, 23000, false},
                                           CloseCase{"ProgramAt26s", true, 26000, true},
                                           CloseCase{"ProgramAt29s", true, 29000, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(SlowClose, AnsweredWithinItsWaitIsASuccess) {
  const CloseCase& c = GetParam();
  connect(Over::kUdp);
  unit().description().status_interval_ms = kStatusEveryMs;
  store().faults.close_delay_ms = c.close_ms;
  const std::string data = make_file("f.bin", 1000);
  int result = kTransferFailed;
  if (c.program) {
    app().settings.program_file = "f.bin";
    keys("<Return>\n" + kQuiet);
    result = send_program_udp(app(), 1);
  } else {
    result = send_file_to_unit(app(), "f.bin", "f.bin");
  }
  EXPECT_EQ(result, c.done ? kTransferDone : kTransferFailed);
  EXPECT_EQ(screen_has("- file in MRU may be incomplete"), !c.done);
  if (c.program) {
    EXPECT_EQ(installed(), c.done ? data : "");
  } else {
    EXPECT_EQ(unit_copy("f.bin"), data) << "the unit kept the file it closed";
  }
}

}  // namespace
}  // namespace vorn::transfer_test
