// The link transfer in command-27 frames, over UDP loopback and over a
// pseudo-terminal: block boundaries, a block lost on its way (resent), a
// block sent again checked by reading the unit's file back, a status
// message ahead of acknowledgements, a refusal, a name too long, and the
// program copy with its install and its failure path.
#include "frame/main_menu.h"
#include "frame/transfer_commands.h"
#include "transfer_fixture.h"

namespace vorn::transfer_test {
namespace {

class LinkTransfer : public TransferFixture, public ::testing::WithParamInterface<Over> {};

INSTANTIATE_TEST_SUITE_P(Links, LinkTransfer, ::testing::Values(Over::kUdp, Over::kSerial),
                         [](const auto& info) { return over_name(info.param); });

// Empty file: open and close only; 192: one block; 193: a block and a byte.
TEST_P(LinkTransfer, BlockBoundariesArriveWhole) {
  connect(GetParam());
  for (const size_t size : {size_t{0}, size_t{192}, size_t{193}, size_t{1000}}) {
    SCOPED_TRACE(size);
    const std::string name = "f" + std::to_string(size) + ".bin";
    const std::string data = make_file(name, size);
    const int blocks_before = store().counters().blocks;
    ASSERT_EQ(send_file_to_unit(app(), name, name), kTransferDone);
    EXPECT_EQ(unit_copy(name), data);
    EXPECT_EQ(store().counters().blocks - blocks_before, static_cast<int>((size + 191) / 192));
    EXPECT_EQ(app().transfer.sent_bytes, static_cast<int64_t>(size));
    EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
    EXPECT_FALSE(store().writing());
  }
  EXPECT_TRUE(screen_has("- send file to MRU: 1000 bytes"));
  EXPECT_TRUE(screen_has("==========:)"));  // the marks over the dash line, then the smile
}

TEST_P(LinkTransfer, BlockLostOnItsWayIsSentAgain) {
  connect(GetParam());
  store().faults.drop_block = 2;
  const std::string data = make_file("lost.bin", 500);
  ASSERT_EQ(send_file_to_unit(app(), "lost.bin", "lost.bin"), kTransferDone);
  EXPECT_EQ(unit_copy("lost.bin"), data);
}

// A block sent again sends the tool to read the unit's file back: a lost
// acknowledgement left the block in it twice (the transfer fails, no smile),
// a block lost on its way left it once (the transfer is done).
TEST_P(LinkTransfer, BlockSentAgainIsCheckedByReadingTheFileBack) {
  connect(GetParam());
  struct Case {
    size_t size;
    int lose_ack, drop_block;
    int result;
    const char* text;
    size_t kept;
  };
  const Case cases[] = {
      {396, 2, 0, kTransferFailed, "file in MRU is not the file sent: 588 bytes there, 396 sent",
       588},
      {1, 1, 0, kTransferFailed, "file in MRU is not the file sent: 2 bytes there, 1 sent", 2},
      {500, 0, 2, kTransferDone, "- file in MRU checked :)", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    console_clear(app().con);
    store().faults.lose_ack_of_block = c.lose_ack;
    store().faults.drop_block = c.drop_block;
    const std::string data = make_file("again.bin", c.size);
    EXPECT_EQ(send_file_to_unit(app(), "again.bin", "again.bin"), c.result);
    EXPECT_TRUE(screen_has("- a block was sent again: reading the file back from MRU"));
    EXPECT_TRUE(screen_has(c.text));
    EXPECT_EQ(unit_copy("again.bin").size(), c.kept);
    EXPECT_EQ(screen_has("- error in file copy"), c.result != kTransferDone);
    EXPECT_EQ(screen_has(":)"), c.result == kTransferDone);
    pause_ms(app().con, 10);  // the unit takes the close request
    EXPECT_EQ(unit().open_file(), "");
  }
}

// A file that cannot be read back cannot be vouched for.
TEST_P(LinkTransfer, FileThatCannotBeReadBackIsAFailure) {
  sim::UnitDescription d = sample("current.unit");
  d.faults.file_silence_after = 0;  // read requests go unanswered
  connect(GetParam(), d);
  store().faults.lose_ack_of_block = 1;
  make_file("unread.bin", 100);
  EXPECT_EQ(send_file_to_unit(app(), "unread.bin", "unread.bin"), kTransferFailed);
  EXPECT_TRUE(screen_has("- could not read the file back from MRU"));
  EXPECT_TRUE(screen_has("- error in file copy"));
  EXPECT_TRUE(screen_has("- file in MRU may be incomplete"));
  EXPECT_FALSE(screen_has(":)"));
  pause_ms(app().con, 10);  // the unit takes the close request
  EXPECT_EQ(unit().open_file(), "");
  EXPECT_TRUE(unit().output_on());
}

TEST_P(LinkTransfer, StatusMessagesAheadOfAcknowledgementsArePassed) {
  connect(GetParam());
  store().faults.status_before_ack = true;
  const std::string data = make_file("status.bin", 400);
  app().info.unit_status_word = 0;
  app().panel.flags = 0;
  ASSERT_EQ(send_file_to_unit(app(), "status.bin", "status.bin"), kTransferDone);
  EXPECT_EQ(unit_copy("status.bin"), data);
  EXPECT_EQ(store().counters().blocks, 3);  // no block went twice
  // The messages went to the panel's listener: the unit record holds the
  // status word they carried, and the status line waits for the next redraw.
  EXPECT_EQ(app().info.unit_status_word, unit().description().status_word);
  EXPECT_TRUE(app().panel.flags & kPanelStatusLine);
}

TEST_P(LinkTransfer, RefusedBlockFailsAndSwitchesOutputOn) {
  connect(GetParam());
  make_file("refused.bin", 300);
  store().faults.refuse_sub = cat::kFileDataBlockAlt;
  set_unit_output(*app().proto, 0);
  EXPECT_EQ(send_file_to_unit(app(), "refused.bin", "refused.bin"), kTransferFailed);
  EXPECT_TRUE(screen_has("- error in file copy"));
  EXPECT_EQ(unit_copy("refused.bin"), "<none>");
  EXPECT_TRUE(unit().output_on());
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

TEST_P(LinkTransfer, NameOfTwentyOneCharactersIsRefused) {
  connect(GetParam());
  make_file("short.bin", 10);
  console_clear(app().con);  // the message follows on the line in use
  EXPECT_EQ(send_file_to_unit(app(), "short.bin", "abcdefghijklmnopqrstu"), kTransferFailed);
  EXPECT_TRUE(screen_has("too long dst name"));
  EXPECT_EQ(store().counters().opens, 0);
  console_clear(app().con);
  ASSERT_EQ(send_file_to_unit(app(), "short.bin", "abcdefghijklmnopqrst"), kTransferDone);
  EXPECT_EQ(unit_copy("abcdefghijklmnopqrst").size(), 10u);
}

TEST_P(LinkTransfer, MissingFileIsReported) {
  connect(GetParam());
  EXPECT_EQ(send_file_to_unit(app(), "absent.bin", "absent.bin"), kTransferFailed);
  EXPECT_TRUE(screen_has("- could not open absent.bin"));
  EXPECT_EQ(store().counters().opens, 0);
  EXPECT_TRUE(unit().output_on());
}

// The program in link frames: 19 first, the blocks, the close, the install
// under the bytes sent; P then pushes the restart.
TEST_P(LinkTransfer, ProgramIsWrittenAndInstalled) {
  sim::UnitDescription d = sample("current.unit");
  d.sw_version = 5000;  // below 5100: link frames over UDP too
  connect(GetParam(), d);
  const std::string data = make_file("prog.bex", 2000);
  app().settings.program_file = "prog.bex";
  keys("<Return>\n" + contact_test::kQuiet);
  MenuState menu;
  cmd_send_program(app(), menu);
  EXPECT_EQ(installed(), data);
  EXPECT_EQ(store().counters().clears, 1);
  EXPECT_TRUE(screen_has("- rename file in MRU"));
  EXPECT_TRUE(app().con.key_pushed);
  EXPECT_EQ(app().con.pushed_key, 'm');
  EXPECT_TRUE(unit().output_on());
}

// A failed program copy clears the unit's writing state and switches the
// output back on; nothing is installed.
TEST_P(LinkTransfer, FailedProgramClearsWritingStateAndSwitchesOutputOn) {
  sim::UnitDescription d = sample("current.unit");
  d.sw_version = 5000;
  connect(GetParam(), d);
  make_file("prog.bex", 700);
  app().settings.program_file = "prog.bex";
  store().faults.refuse_sub = cat::kFileDataBlockAlt;
  keys("<Return>\n" + contact_test::kQuiet);
  EXPECT_EQ(copy_file_to_unit(app(), kCopyProgram), kTransferFailed);
  EXPECT_EQ(store().counters().clears, 2);  // before and after
  EXPECT_FALSE(store().writing());
  EXPECT_EQ(installed(), "");
  EXPECT_TRUE(unit().output_on());
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

}  // namespace
}  // namespace vorn::transfer_test

namespace vorn::transfer_test {
namespace {

// The stepwise form: 224-byte blocks in 27/6, no resends, the install.
TEST_P(LinkTransfer, StepwiseProgramIsInstalled) {
  connect(GetParam());
  const std::string data = make_file("step.bex", 500);
  EXPECT_EQ(send_program_stepwise(app(), "absent.bex"), kStepwiseCannotOpen);
  ASSERT_EQ(send_program_stepwise(app(), "step.bex"), kTransferDone);
  EXPECT_EQ(installed(), data);
  EXPECT_EQ(store().counters().blocks, 3);
  EXPECT_TRUE(screen_has("state 10000"));
  store().faults.refuse_sub = cat::kFileDataBlock;
  EXPECT_EQ(send_program_stepwise(app(), "step.bex"), kStepwiseFailed);
  EXPECT_EQ(store().counters().clears, 1);
  EXPECT_FALSE(store().writing());
  EXPECT_TRUE(unit().output_on());
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

}  // namespace
}  // namespace vorn::transfer_test
