// The menu side of the transfer: the configuration checks (magic, address
// warning), R with its restart offer, the other file under its base name,
// the parameter-file wash, and the line-by-line transfer of IMU units with a
// line that would break a sentence refused before anything is sent.
#include "frame/main_menu.h"
#include "frame/transfer_commands.h"
#include "lib/hostile_files.h"
#include "transfer_fixture.h"

namespace vorn::transfer_test {
namespace {

using contact_test::kQuiet;

class TransferCommands : public TransferFixture {};

TEST_F(TransferCommands, ConfigurationMagicIsCheckedOnTheFirstLine) {
  struct Case {
    const char* text;
    int expected;
  };
  const Case cases[] = {{"T051008        # FILE MAGIC NUMBER\nVERSION 1\n", 1},
                        {"T05100\n", 0},
                        {"# T051008\n", 0},
                        {"", 0}};
  for (const Case& c : cases) {
    write_file("magic.cfu", c.text);
    EXPECT_EQ(is_cfu_file("magic.cfu"), c.expected) << c.text;
  }
  EXPECT_EQ(is_cfu_file("absent.cfu"), 0);
  vorn::testing::EndlessLine endless("endless.cfu", 'T');
  EXPECT_EQ(is_cfu_file(endless.path().string()), 0);
  EXPECT_LT(endless.taken(), vorn::testing::EndlessLine::kBounded);  // the magic, not the line
}

TEST_F(TransferCommands, ConfigurationIsSentAndRestartOffered) {
  connect(Over::kUdp);
  const std::string text =
      "T051008        # FILE MAGIC NUMBER\nVERSION 2\nMRU_IP 127.0.0.9 255.0.0.0\n";
  write_file("user.cfu", text);
  app().settings.config_dir = "user.cfu";
  // file prompt, the address warning's key, "restart ?" no.
  keys("<Return>\nx\nn\n" + kQuiet);
  MenuState menu;
  cmd_send_config(app(), menu);
  EXPECT_EQ(unit_copy("mru.cfu"), text);
  EXPECT_TRUE(screen_has("User config has non-default IP : 127.0.0.9"));
  EXPECT_TRUE(screen_has("- restart ?"));
  EXPECT_FALSE(app().con.key_pushed);  // no restart, no reconnect
  EXPECT_TRUE(unit().output_on());
}

// Yes to "restart ?" runs the restart command, which pushes the reconnect.
TEST_F(TransferCommands, RestartAfterTheConfigurationChainsToTheRestartCommand) {
  connect(Over::kUdp);
  write_file("user.cfu", "T051008\nVERSION 2\n");
  app().settings.config_dir = "user.cfu";
  // file prompt, "restart ?" yes, the refused right's key.
  keys("<Return>\ny\nk\n" + kQuiet);
  const int restarts = unit().counters().restarts;
  MenuState menu;
  cmd_send_config(app(), menu);
  EXPECT_TRUE(screen_has("Restarting.."));
  EXPECT_EQ(unit().counters().restarts, restarts + 1);
  EXPECT_EQ(app().con.pushed_key, '?');
}

// A configuration the unit kept with a block twice is a failure: no restart
// is offered for it.
TEST_F(TransferCommands, ConfigurationKeptWrongOffersNoRestart) {
  connect(Over::kUdp);
  write_file("user.cfu", "T051008\nVERSION 2\n");
  app().settings.config_dir = "user.cfu";
  store().faults.lose_ack_of_block = 1;
  keys("<Return>\n" + kQuiet);
  MenuState menu;
  cmd_send_config(app(), menu);
  EXPECT_TRUE(screen_has("file in MRU is not the file sent"));
  EXPECT_TRUE(screen_has("- error in file copy"));
  EXPECT_FALSE(screen_has("- restart ?"));
  EXPECT_FALSE(app().con.key_pushed);
}

TEST_F(TransferCommands, FileWithoutMagicIsNotSent) {
  connect(Over::kUdp);
  write_file("bad.cfu", "T05100\n");
  app().settings.config_dir = "bad.cfu";
  keys("<Return>\nx\n" + kQuiet);
  EXPECT_EQ(copy_file_to_unit(app(), kCopyConfig), kTransferCancelled);
  EXPECT_TRUE(screen_has("bad cfu file"));
  EXPECT_EQ(store().counters().opens, 0);
}

TEST_F(TransferCommands, OtherFileGoesUnderItsBaseNameAndIsRemembered) {
  connect(Over::kUdp);
  std::filesystem::create_directories("sub");
  const std::string data = make_file("sub/cal01.par", 300);
  app().transfer.other_file = "sub/cal01.par";
  keys("<Return>\n" + kQuiet);
  MenuState menu;
  cmd_send_other(app(), menu);
  EXPECT_EQ(unit_copy("cal01.par"), data);
  EXPECT_EQ(app().transfer.other_file, "sub/cal01.par");
}

TEST_F(TransferCommands, ParameterWashIsAcknowledged) {
  connect(Over::kUdp);
  EXPECT_EQ(wash_par_in_unit(app()), kTransferDone);
  EXPECT_EQ(store().counters().washes, 1);
  store().faults.refuse_sub = cat::kFileCleanParams;
  EXPECT_EQ(wash_par_in_unit(app()), kTransferFailed);
  EXPECT_TRUE(screen_has("- error in parfile wash"));
  EXPECT_TRUE(unit().output_on());
}

class LineTransfer : public TransferFixture, public ::testing::WithParamInterface<Over> {};

INSTANTIATE_TEST_SUITE_P(Links, LineTransfer, ::testing::Values(Over::kUdp, Over::kSerial),
                         [](const auto& info) { return over_name(info.param); });

TEST_P(LineTransfer, LinesArriveAsTheFileHasThem) {
  connect(GetParam(), sample("imu.unit"));
  ASSERT_TRUE(app().contact.imu_unit);
  const std::string text = "P130404\nGAIN 1.5 2.5\n\n## kept 3\nOFFSET 7\n";
  write_file("imu.par", text);
  app().transfer.other_file = "imu.par";
  keys("<Return>\n" + kQuiet);
  MenuState menu;
  cmd_send_param_lines(app(), menu);
  EXPECT_EQ(unit_copy("imu.par"), text);
  EXPECT_TRUE(screen_has("this works, we are done :-)"));
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

TEST_P(LineTransfer, LineThatWouldBreakASentenceIsRefusedBeforeAnythingIsSent) {
  connect(GetParam(), sample("imu.unit"));
  for (const char* bad : {"GAIN 1*2\n", "GAIN $1\n", "GAIN 1\r2\n"}) {
    SCOPED_TRACE(bad);
    write_file("bad.par", std::string("P130404\n") + bad);
    app().transfer.other_file = "bad.par";
    keys("<Return>\n" + kQuiet);
    EXPECT_EQ(send_file_lines(app()), kTransferFailed);
    EXPECT_TRUE(screen_has("cannot go in a sentence"));
    EXPECT_EQ(store().counters().opens, 0);
  }
}

// A line without end is refused as too long once its bound is read.
TEST_P(LineTransfer, EndlessLineIsRefusedWithoutReadingIt) {
  connect(GetParam(), sample("imu.unit"));
  vorn::testing::EndlessLine endless("endless.par");
  EXPECT_EQ(send_lines_of(app(), endless.path().string()), kTransferFailed);
  EXPECT_LT(endless.taken(), vorn::testing::EndlessLine::kBounded);
  EXPECT_TRUE(screen_has("line 1 cannot go in a sentence"));
  EXPECT_EQ(store().counters().opens, 0);
}

TEST_P(LineTransfer, CommentIsCutAfterLeadingHashes) {
  connect(GetParam(), sample("imu.unit"));
  write_file("c.par", "GAIN 1 # old value\n#only\n");
  app().transfer.other_file = "c.par";
  keys("<Return>\n" + kQuiet);
  ASSERT_EQ(send_file_lines(app()), kTransferDone);
  EXPECT_EQ(unit_copy("c.par"), "GAIN 1 \n#only\n");
}

}  // namespace
}  // namespace vorn::transfer_test
