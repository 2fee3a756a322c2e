// The program as a datagram stream over UDP loopback: two datagrams for 2000
// bytes, the install, the slow save counted, a status message ahead of an
// acknowledgement; a lost acknowledgement and a refusal take the failure
// path (19, output on, nothing installed); a unit whose serial number needs
// more than 16 bits takes the program too.
#include "transfer_fixture.h"

namespace vorn::transfer_test {
namespace {

class ProgramStream : public TransferFixture {
 protected:
  void SetUp() override {
    TransferFixture::SetUp();
    connect(Over::kUdp);  // software 5611: the stream
    data_ = make_file("prog.bex", 2000);
    app().settings.program_file = "prog.bex";
    keys("<Return>\n" + contact_test::kQuiet);
  }
  std::string data_;
};

TEST_F(ProgramStream, TwoThousandBytesGoInTwoDatagramsAndAreInstalled) {
  ASSERT_EQ(program_goes_as_stream(app()), 1);
  const uint16_t sequence = app().link->file_sequence;
  ASSERT_EQ(transfer_program(app()), kTransferDone);
  EXPECT_EQ(installed(), data_);
  EXPECT_EQ(unit_copy("run1.bex"), data_);
  EXPECT_EQ(store().counters().blocks, 2);  // 1024 + 976 data bytes: 1040 and 992 long
  EXPECT_EQ(store().counters().bad_datagrams, 0);
  EXPECT_EQ(static_cast<uint16_t>(app().link->file_sequence - sequence), 2);
  EXPECT_EQ(store().counters().clears, 0);
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
  EXPECT_TRUE(unit().output_on());
}

TEST_F(ProgramStream, SlowSaveIsCountedAndStatusAheadOfAckPassed) {
  store().faults.close_delay_ms = 6500;
  store().faults.status_before_ack = true;
  ASSERT_EQ(transfer_program(app()), kTransferDone);
  EXPECT_EQ(installed(), data_);
  EXPECT_TRUE(screen_has("- save file in MRU"));
}

TEST_F(ProgramStream, LostAcknowledgementTakesTheFailurePath) {
  store().faults.lose_ack_of_block = 1;
  set_unit_output(*app().proto, 0);
  EXPECT_EQ(transfer_program(app()), kTransferFailed);
  EXPECT_TRUE(screen_has("timeout on ack from MRU"));
  EXPECT_TRUE(screen_has("- error in Program file copy"));
  EXPECT_EQ(store().counters().blocks, 1);  // never sent twice
  EXPECT_EQ(store().counters().clears, 1);
  EXPECT_FALSE(store().writing());
  EXPECT_EQ(installed(), "");
  EXPECT_TRUE(unit().output_on());
  EXPECT_EQ(app().rx.poll_limit, kPollLimitDefault);
}

TEST_F(ProgramStream, RefusedDatagramTakesTheFailurePath) {
  store().faults.refuse_sub = cat::kFileDataBlockAlt;
  EXPECT_EQ(transfer_program(app()), kTransferFailed);
  EXPECT_EQ(store().counters().blocks, 0);
  EXPECT_EQ(store().counters().clears, 1);
  EXPECT_EQ(installed(), "");
  EXPECT_TRUE(unit().output_on());
}

TEST_F(ProgramStream, DatagramOverItsLimitIsNotSent) {
  const uint8_t big[kDatagramDataMax + 1] = {};
  const uint16_t sequence = app().link->file_sequence;
  EXPECT_EQ(udp_send_file_datagram(*app().link, kUdpLinkEndpoint, big, kDatagramDataMax + 1), -1);
  EXPECT_EQ(app().link->file_sequence, sequence);
}

}  // namespace
}  // namespace vorn::transfer_test

namespace vorn::transfer_test {
namespace {

// The remote module is told to leave its debug mode before the stream.
class RemoteModuleStream : public TransferFixture {};

TEST_F(RemoteModuleStream, DebugModeIsSwitchedOffFirst) {
  connect(Over::kUdp, sample("remote.unit"));
  ASSERT_TRUE(app().contact.remote_module_unit);
  const std::string data = make_file("prog.bex", 1500);
  app().settings.program_file = "prog.bex";
  keys("<Return>\n" + contact_test::kQuiet);
  EXPECT_EQ(send_program_udp(app(), 1), kTransferDone);
  EXPECT_TRUE(screen_has("Turn off debug mode"));
  EXPECT_TRUE(screen_has(" -> " + sentence_text("$PQDV,29,5,67").substr(0, 16)));
  EXPECT_EQ(installed(), data);
}

}  // namespace
}  // namespace vorn::transfer_test

namespace vorn::transfer_test {
namespace {

// A unit whose serial number needs more than 16 bits: its welcome gives the
// number's low 16 bits, the datagrams carry them, and the unit takes them as
// its own.
class WideSerialStream : public TransferFixture {};

TEST_F(WideSerialStream, UnitAboveSixteenBitsTakesTheProgram) {
  sim::UnitDescription d = sample("current.unit");
  d.serial = 70000;
  connect(Over::kUdp, d);
  ASSERT_EQ(app().link->udp.unit_serial_filter, 70000 - 65536);
  ASSERT_EQ(app().info.serial, 70000);
  const std::string data = make_file("prog.bex", 2000);
  app().settings.program_file = "prog.bex";
  keys("<Return>\n" + contact_test::kQuiet);
  EXPECT_EQ(send_program_udp(app(), 1), kTransferDone);
  EXPECT_EQ(installed(), data);
  EXPECT_EQ(store().counters().bad_datagrams, 0);
}

}  // namespace
}  // namespace vorn::transfer_test
