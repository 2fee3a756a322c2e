// The layouts of the telegram formats: sizes, lead bytes, field positions
// and scales, shared by the decoders (decode_binary.cpp, decode_text.cpp)
// and the encoder (telegram_encode.cpp) so the two cannot drift apart.
// Internal to the live-data folder.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::tg::layout {

constexpr double kPi = 3.14159265358979;

// DAZOZA: kind, length, the payload (id first, then the values), the sum.
constexpr size_t kDazozaPayloadAt = 2;
constexpr size_t kDazozaPayloadMax = 249;

// NMEAP: "$PQDV,<n>,<token>,<fields>*<sum>"; n 10 good, 11..13 reduced.
constexpr int kNmeapGoodSentence = 10;
constexpr int kNmeapReducedSentence = 11;
constexpr int kNmeapLastSentence = 13;
constexpr size_t kTextLineMax = 449;  // characters before the line end that the receiver keeps

// TSS1-type text: ":", horizontal acceleration (2 hex digits, a signed
// byte), vertical acceleration (4 hex digits), a blank, heave (a sign and
// four digits), the status, roll, a blank, pitch; then CR LF.
struct FieldAt {
  size_t at, width;
};
constexpr FieldAt kHorizontalAt = {1, 2};
constexpr FieldAt kVerticalAt = {3, 4};
constexpr FieldAt kHeaveAt = {8, 5};
constexpr size_t kStatusAt = 13;
constexpr FieldAt kRollAt = {14, 5};
constexpr FieldAt kPitchAt = {20, 5};
constexpr size_t kTss1Length = 25;  // the characters before the CR
constexpr int kDecimalFieldLimit = 9999;
constexpr double kHorizontalScale = 0.03835;       // m/s^2 per count
constexpr double kVerticalScale = 0.000625;        // m/s^2 per count
constexpr double kTss1HeaveScale = 0.01;           // m per count
constexpr double kTss1AngleScale = 0.00017453278;  // 0.01 degree in radians

// XT9000, little-endian: status, 0x90, roll, pitch, heave, heading; angles
// in 0.01 degree (with its own pi), heave in 0.01 m.
constexpr size_t kXtSize = 10;
constexpr uint8_t kXtLead = 0x90;  // the second byte, and the status of a good telegram
constexpr uint8_t kXtReducedStatus = 0x91;
constexpr double kXtAngle = 0.01 * 3.14159265359 / 180.0;
constexpr double kXtHeaveScale = 0.01;

// ATLAS, big-endian, between two 0x10 bytes: roll and pitch as fractions of
// a turn, heave in millimetres, the status (bit 0 reduced, 2/4/6 aiding).
constexpr size_t kAtlasSize = 9;
constexpr uint8_t kDle = 0x10;
constexpr double kAtlasAngleStep = 9.58738e-05;  // 2 pi / 65536
constexpr double kAtlasTurn = 6.2831855;         // taken off raw values above the half turn
constexpr uint16_t kAtlasHalfTurn = 0x7FFF;
constexpr double kAtlasHeaveScale = 1000.0;
constexpr uint8_t kAtlasReducedBit = 0x01;
constexpr uint8_t kAtlasAidingStep = 2;  // 2 G, 4 H, 6 F

// The 0xAA frames: BIN23 (0xAA 0x51, 44 bytes) and PFREE (0xAA 0x52, 13).
constexpr uint8_t kAaLead = 0xAA;
constexpr uint8_t kBin23Second = 0x51;
constexpr uint8_t kPfreeSecond = 0x52;
constexpr size_t kAaFieldsAt = 2;
constexpr size_t kBin23Size = 44;
constexpr size_t kPfreeSize = 13;
// BIN23 fields from byte 2: seconds, fraction, latitude, longitude, height,
// four 16-bit hundredths (heave and three velocities), six 16-bit angles
// (roll, pitch, yaw, three rates), the status word.
constexpr double kBin23FractionScale = 100000.0;
constexpr double kBin23LatScale = kPi / 2147483648.0;  // pi / 2^31
constexpr double kBin23Hundredths = 100.0;
constexpr double kBin23AngleScale = kPi / 32768.0;
constexpr int kBin23HundredthFields = 4;
constexpr int kBin23AngleFields = 6;
constexpr int kBin23AngleSlot = 4;  // the slots of the ten variables: hundredths first
// PFREE fields from byte 2: seconds, fraction in 1/10000 s, heave in 0.01 m.
constexpr double kPfreeTimeLead = 128.0;
constexpr double kPfreeFractions = 10000.0;
constexpr double kPfreeHeaveScale = 0.01;

// STIM: 0x90, three signed 24-bit values in 1/2^14 degree, the status, the
// CRC-8 of the first 11 bytes.
constexpr size_t kStimSize = 12;
constexpr uint8_t kStimLead = 0x90;
constexpr double kStimPerDegree = 16384.0;
constexpr double kStimDegree = 0.017453292;
constexpr int kStimAxes = 3;
constexpr size_t kStimStatusAt = 10;
constexpr size_t kStimChecked = 11;

}  // namespace vorn::tg::layout
