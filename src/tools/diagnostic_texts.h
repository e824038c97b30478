/*
 * Holds the operator texts for six diagnostic commands: software reset, test mode, function trail,
 * write info block, flash status and read checksum. Each command's texts form one group. The
 * send-failure and read-failure texts go to a critical message box, and the others are added as
 * message lines, as diagnostics.cpp uses them. The trail lines are printf-style formats that take
 * the reply bytes.
 */
#pragma once
// Operator texts of the diagnostic commands, byte for byte.
namespace tav::tools::texts {

// The only text of the software reset, shown whenever its exchange does not come back Ok.
inline constexpr char kSwResetSendFailure[] =
    "Target device failure while sending Software Reset command.";

// Used when the request could not be written; the read-failure text below is used when it was
// written but no reply could be read.
inline constexpr char kTestModeSendFailure[] =
    "Target device failure while sending TestMode command.";
inline constexpr char kTestModeReadFailure[] = "Fail reading TestMode result.";
// Shown when byte 2 of the test-mode reply differs from the configured device type; that check
// comes before any status byte is looked at.
inline constexpr char kIcTypeError[] = "!!!  IC Type Err...! ";
inline constexpr char kTestModeOk[] = "===== Check TestMode....OK. =====";
// Chosen when the reply code matches and the status byte is 1.
inline constexpr char kTestModeP70[] = "!!! Check TestMode Fail...at P70 ";
// These three are only chosen for the VT family: status 7 gives the OCD password text, 9 the BL
// password text, 8 the OCD disabled text.
inline constexpr char kTestModeOcdPassword[] = "===== Check TestMode..Fail : OCD password. =====";
inline constexpr char kTestModeBlPassword[] = "===== Check TestMode..Fail : BL password. =====";
inline constexpr char kTestModeOcdDisabled[] = "===== Check TestMode..Fail : OCD disabled. =====";
inline constexpr char kTestModeModeError[] = "!!! Check TestMode Fail...at mode err ";

inline constexpr char kTrailOk[] = "===== Function Trail ....OK. =====";
// Each of the four lines takes four bytes as two-digit uppercase hex, so reply bytes 1..16 fill
// them in order; a byte of 0x0A prints as "0x0A".
inline constexpr char kTrailLine1[] =
    "msg[1]=0x%.2X,   msg[2]=0x%.2X,   msg[3]=0x%.2X,   msg[4]=0x%.2X";
inline constexpr char kTrailLine2[] =
    "msg[5]=0x%.2X,   msg[6]=0x%.2X,   msg[7]=0x%.2X,   msg[8]=0x%.2X";
inline constexpr char kTrailLine3[] =
    "msg[9]=0x%.2X,   msg[10]=0x%.2X,   msg[11]=0x%.2X,   msg[12]=0x%.2X";
inline constexpr char kTrailLine4[] =
    "msg[13]=0x%.2X,   msg[14]=0x%.2X,   msg[15]=0x%.2X,   msg[16]=0x%.2X";
// Shown only when the trail exchange is refused.
inline constexpr char kTrailFailed[] = "!!!  Function Trail Failed ...!!! ";
inline constexpr char kTrailSendFailure[] =
    "Target device failure while sending FunctionTrail command.";
inline constexpr char kTrailReadFailure[] = "Fail reading Function Trail result.";

inline constexpr char kInfoWriteSendFailure[] =
    "Target device failure while sending Write Info Block command.";
inline constexpr char kInfoWriteReadFailure[] = "Fail reading Write Info Block result.";
inline constexpr char kInfoWriteOk[] = "===== Write Info Block....OK. =====";
// The address here is part of the fixed text; no value is formatted into it.
inline constexpr char kInfoWriteFailLine[] = "!!! Write Info Block Fail...at address 0xaaaa ";
// Shown in a critical box right after the line above, on the same refusal.
inline constexpr char kInfoWriteFailBox[] = "******* Write Info Block Fail ******";

inline constexpr char kFlashStatusOk[] = "===== Check Flash Status ....OK. =====";
inline constexpr char kFlashStatusFailed[] = "!!!  Check Flash Status Failed ...!!! ";
inline constexpr char kFlashStatusSendFailure[] =
    "Target device failure while sending Check Flash Status command.";
inline constexpr char kFlashStatusReadFailure[] = "Fail reading Check Flash Status result.";

inline constexpr char kChecksumOk[] = "===== Read Checksum ....OK. =====";
inline constexpr char kChecksumFailed[] = "!!!  Read Checksum Failed ...!!! ";
inline constexpr char kChecksumSendFailure[] =
    "Target device failure while sending Read Checksum command.";
inline constexpr char kChecksumReadFailure[] = "Fail reading Read Checksum result.";

}  // namespace tav::tools::texts
