// The catalogue of the unit protocol: frame kinds, binary command codes and
// their sub-codes, proprietary sentence numbers and texts, and the two guard
// bytes of the service and restart commands. The tool and the simulator both
// take every code from here, so they cannot drift apart.
//
// A command frame is "C", the payload length n (1..249), the payload (byte 0
// the command code), and the low 8 bits of the payload's sum. Numbers inside
// payloads are most significant byte first.
#pragma once

#include <cstdint>

namespace vorn::cat {

// Frame kinds --------------------------------------------------------------
constexpr uint8_t kKindCommand = 'C';   // every frame the tool sends
constexpr uint8_t kKindAck = 'a';       // [0] status (0 done), [1] code in its low 6 bits
constexpr uint8_t kKindData = 'c';      // [0] answer code, then data
constexpr uint8_t kKindIdentity = 'I';  // zero-terminated identity text
constexpr uint8_t kKindD = 'd';
constexpr uint8_t kKindM = 'm';
constexpr uint8_t kKindP = 'P';
constexpr uint8_t kKindQ = 'Q';
constexpr uint8_t kKindQLower = 'q';
constexpr uint8_t kAckCodeMask = 0x3F;  // an ack names the code in its low 6 bits

// Guard bytes: the unit obeys its service (39) and restart (30) commands only
// when this byte follows the code. Arbitrary values, fixed on both sides.
constexpr uint8_t kServiceGuard = 0xB7;
constexpr uint8_t kRestartGuard = 0x5C;

// Binary command codes (payload byte 0) -------------------------------------
constexpr uint8_t kCmdPoll = 1;             // [channel]: next data telegram in polling mode
constexpr uint8_t kCmdDataOutput = 2;       // 0, 0, out, 2: unit data output off (8) / on (0)
constexpr uint8_t kCmdIdentity = 8;         // answered by an "I" frame
constexpr uint8_t kCmdStatusItem = 9;       // item: "c" 9, item, 32-bit value
constexpr uint8_t kCmdConfigImage = 10;     // configuration image request
constexpr uint8_t kCmdParamBlock = 11;      // block 0..7 of the calibration parameters
constexpr uint8_t kCmdTerminalTest = 15;    // 1, three 32-bit floats
constexpr uint8_t kCmdSetClock = 17;        // 0, seconds since 1970
constexpr uint8_t kCmdUdpOutputLine = 19;   // text of an output line, two zero bytes
constexpr uint8_t kCmdFile = 27;            // file operations, sub-code first
constexpr uint8_t kCmdRestart = 30;         // guard, restart mode
constexpr uint8_t kCmdHardware = 31;        // board and system records, sub-code first
constexpr uint8_t kCmdRead = 32;            // information pages, event log, diagnostics
constexpr uint8_t kCmdMonitorRestart = 33;  // 1, "RSTARMON", 0, 0
constexpr uint8_t kCmdService = 39;         // guard, service letter, arguments

// Values of command 2.
constexpr uint8_t kOutputOff = 8;
constexpr uint8_t kOutputOn = 0;

// Status items of command 9.
constexpr uint8_t kStatusWordItem = 0;

// Sub-codes of command 27 (file operations).
constexpr uint8_t kFileOpenWrite = 5;
constexpr uint8_t kFileDataBlock = 6;
constexpr uint8_t kFileClose = 7;
constexpr uint8_t kFileInstallProgram = 8;
constexpr uint8_t kFileCleanParams = 10;
constexpr uint8_t kFileOpenRead = 15;
constexpr uint8_t kFileReadBlock = 16;
constexpr uint8_t kFileCloseRead = 17;
constexpr uint8_t kFileClearWriting = 19;
constexpr uint8_t kFileDataBlockAlt = 26;

// Restart modes of command 30 and sentence 28.
constexpr uint8_t kRestartNormal = 48;
constexpr uint8_t kRestartFreeRun = 57;
constexpr uint8_t kRestartCalibration = 66;

// Sub-codes of command 31 (hardware records).
constexpr uint8_t kHwBoardRecord = 1;
constexpr uint8_t kHwSystemConfig = 2;
constexpr uint8_t kHwSensorRecord = 3;
constexpr uint8_t kHwBoardMeasure = 4;
constexpr uint8_t kHwSetupStep6 = 6;
constexpr uint8_t kHwSetupStep7 = 7;
constexpr uint8_t kHwMemoryWord = 9;
constexpr uint8_t kHwTaskInfo = 10;
constexpr uint8_t kHwStackInfo = 11;

// Sub-codes of command 32 (reads). Event blocks are 0..47.
constexpr uint8_t kReadEventBlockLast = 47;
constexpr uint8_t kReadHwErrors = 0x80;
constexpr uint8_t kReadSavedWords = 0x81;
constexpr uint8_t kReadInfoPage0 = 0x84;  // information record pages 0x84..0x87
constexpr uint8_t kReadInfoPage3 = 0x87;
constexpr uint8_t kReadSnoop = 0x88;
constexpr uint8_t kReadPpsInfo = 0x89;
constexpr uint8_t kReadChannelCounters = 0x8A;
constexpr uint8_t kReadTerminalE = 0x9B;

// Service letters of command 39 (after the guard).
constexpr uint8_t kSvcAnnounce = 'a';
constexpr uint8_t kSvcBaud = 'M';
constexpr uint8_t kSvcAuxAddress = 'o';
constexpr uint8_t kSvcVerboseMask = 'K';
constexpr uint8_t kSvcClearEvents = '-';
constexpr uint8_t kSvcClearEvent = '.';
constexpr uint8_t kSvcVirginize = 'B';
constexpr uint8_t kSvcClearStarts = 'H';
constexpr uint8_t kSvcCountStart = 'd';
constexpr uint8_t kSvcCountReport = 'e';
constexpr uint8_t kSvcAnalogSelfTest = 'i';
constexpr uint8_t kSvcAnalogSequence = 'j';
constexpr uint8_t kSvcGyroInfo = 'x';

// Answer codes of "c" frames that describe_frame recognises.
constexpr uint8_t kAnswerText = 7;     // length 35: a zero-terminated text at payload [1]
constexpr uint8_t kAnswerWelcome = 8;  // length 20
constexpr uint8_t kAnswerStatus = 9;   // [1] 0 status word, 1 abnormal mode, >= 16 event
constexpr uint8_t kStatusAbnormal = 1;
constexpr uint8_t kStatusEventBase = 16;
constexpr uint8_t kWelcomeLength = 20;
constexpr uint8_t kTextAnswerLength = 35;

// Proprietary sentences -----------------------------------------------------
// Texts given to send_sentence carry no line end; it adds "*", the checksum
// and CR LF. Raw sentences are written as they stand.
constexpr const char kSentencePrefix[] = "$PQDV,";
constexpr int kSentenceSystemFile = 9;
constexpr int kSentenceRlgPower = 15;
constexpr int kSentenceAuxCommand = 16;
constexpr int kSentenceNorthSeek = 19;
constexpr int kSentenceRemoteStatus20 = 20;
constexpr int kSentenceParamLine = 27;
constexpr int kSentenceRestartOrTest = 28;
constexpr int kSentenceRemoteCommand = 29;
constexpr int kSentenceRemoteStatus30 = 30;
constexpr int kSentenceRemoteStatus31 = 31;
constexpr int kSentenceBinaryOn = 88;
constexpr int kSentenceBinaryOff = 89;
constexpr int kSentenceDebugLevel = 90;

constexpr const char kRawSystemFile[] = "$PQDV,9\r\n";
constexpr const char kRawBinaryOn[] = "$PQDV,88\r\n";  // also the UDP discovery request
constexpr const char kRawBinaryOff[] = "$PQDV,89\r\n";
constexpr const char kRawRestartFormat[] = "$PQDV,28,%02d\r\n";  // restart mode
constexpr const char kRawTest9[] = "$PQDV,28,9\r\n";
constexpr const char kRawTest21[] = "$PQDV,28,21\r\n";
constexpr const char kRawTest28[] = "$PQDV,28,28\r\n";

constexpr const char kFmtRlgPower[] = "$PQDV,15,%ld";
constexpr const char kFmtAuxCommand[] = "$PQDV,16,%ld";
constexpr const char kFmtNorthSeekSet[] = "$PQDV,19,2,NORTH_SEEK,%d %f %f %f,";
constexpr const char kFmtLatitudeSet[] = "$PQDV,19,2,LATITUDE,%f,";
constexpr const char kTextNorthSeekRead[] = "$PQDV,19,1,NORTH_SEEK";
constexpr const char kTextLatitudeRead[] = "$PQDV,19,1,LATITUDE";
constexpr const char kTextNorthSeekStep2[] = "$PQDV,19,3,2";
constexpr const char kTextNorthSeekStep3[] = "$PQDV,19,3,3";
constexpr const char kPrefixRemoteStatus20[] = "$PQDV,20,";
constexpr const char kFmtParamLine[] = "$PQDV,27,%ld,%s";
constexpr const char kFmtParamEnd[] = "$PQDV,27,%ld";
constexpr const char kTextTest22[] = "$PQDV,28,22";
constexpr const char kFmtJunctionBox[] = "$PQDV,28,30,%ld,%ld,%c,%c,%ld,%ld,%c,%c,%ld,%ld";
constexpr const char kFmtAnalogOutputs[] = "$PQDV,28,31,%6.3f,%6.3f,%6.3f,%6.3f";
constexpr const char kFmtRelays[] = "$PQDV,28,32,%d,%d";
constexpr const char kPrefixRemoteCommand[] = "$PQDV,29,";
constexpr const char kPrefixRemoteStatus30[] = "$PQDV,30,";
constexpr const char kPrefixRemoteStatus31[] = "$PQDV,31,";
constexpr const char kFmtDebugLevel[] = "$PQDV,90,%d";

// Remote module commands (sentence 29), each behind one key of its panel.
struct RemoteCommand {
  const char* text;
  const char* label;
};
inline constexpr RemoteCommand kRemoteCommands[] = {
    {"$PQDV,29,3,41", "Active DeRu     "},       {"$PQDV,29,3,3", "Sleep DeRu      "},
    {"$PQDV,29,3,12", "Charge battery"},         {"$PQDV,29,3,18", "Force charge  "},
    {"$PQDV,29,8,1", "MRU ON          "},        {"$PQDV,29,8,0", "MRU OFF         "},
    {"$PQDV,29,10,1", "Navengine ON          "}, {"$PQDV,29,10,0", "Navengine OFF         "},
    {"$PQDV,29,9,1", "L_C ON          "},        {"$PQDV,29,9,0", "L_C OFF         "},
    {"$PQDV,29,7,100", "Interval 100 ms "},      {"$PQDV,29,7,1000", "Interval 1000 ms"},
    {"$PQDV,29,5,0", "Set Test mode 0 "},        {"$PQDV,29,5,1", "Set Test mode 1 "},
    {"$PQDV,29,5,2", "Set Test mode 2 "},        {"$PQDV,29,5,3", "Set Test mode 3 "},
    {"$PQDV,29,5,66", "Set Debug mode  "},       {"$PQDV,29,5,67", "Set Debug mode off "},
    {"$PQDV,29,12,5", "Set tempLim 0.5 "},       {"$PQDV,29,12,305", "Set tempLim 30.5 "},
    {"$PQDV,29,12,-6", "Set tempLim -0.6 "},     {"$PQDV,29,42,0", "Calibrate ADC   "},
};
constexpr const char kTextDebugModeOff[] = "$PQDV,29,5,67";  // also before a program transfer
constexpr const char kFmtSnooze[] = "$PQDV,29,15,%d";        // seconds

}  // namespace vorn::cat
