// The answers of the line transfer: the fourth field must read 1, and a
// field is read only within the received frame.
#include <gtest/gtest.h>

#include <cstring>

#include "transfer/line_transfer.h"

namespace vorn {
namespace {

RxFrame frame_of(const char* text) {
  RxFrame f{};
  std::strncpy(reinterpret_cast<char*>(f.data()), text, f.size() - 1);
  return f;
}

TEST(LineAnswer, OnlyAOneInTheFourthFieldAccepts) {
  struct Case {
    const char* answer;
    bool accepted;
  };
  const Case cases[] = {
      {"$PQDV,27,6,1*3A\r\n", true},
      {"$PQDV,27,6,1\r\n", true},
      {"$PQDV,27,6,01\n", true},
      {"$PQDV,27,6,0*3B\r\n", false},
      {"$PQDV,27,6,1x*00\r\n", false},
      {"$PQDV,27,6,*00\r\n", false},
      {"$PQDV,27,6\r\n", false},
      {"$PQDV,27,6,2,1\r\n", false},
      {"", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(line_answer_accepted(frame_of(c.answer)), c.accepted) << c.answer;
  EXPECT_EQ(answer_field(frame_of("$PQDV,27,6,1*3A\r\n"), 2), "27");
}

// A frame whose bytes hold no zero: the field ends with the frame, not with
// whatever lies behind it in memory.
TEST(LineAnswer, FieldEndsWithTheFrame) {
  struct {
    RxFrame frame;
    char behind[16];
  } answer;
  answer.frame.fill('7');
  std::memcpy(answer.frame.data(), "$PQDV,27,6,", 11);
  std::memset(answer.behind, '8', sizeof answer.behind);
  const std::string field = answer_field(answer.frame, 4);
  EXPECT_EQ(field.size(), answer.frame.size() - 11);
  EXPECT_EQ(field.find('8'), std::string::npos);
  EXPECT_FALSE(line_answer_accepted(answer.frame));
}

}  // namespace
}  // namespace vorn
