#pragma once
// Operator texts of the main window, byte for byte.
namespace tav::texts {

inline constexpr char kProgramCaption[] = "Tav Writer";
inline constexpr char kProgramVersion[] = "V3.37";
// The licence line of --version and the About box.
inline constexpr char kLicenceLine[] = "Free software under the MIT licence; no warranty.";

inline constexpr char kPromptAssignType[] = "Please assign [Type]";
inline constexpr char kPromptPressLoad[] = "Please press [Load] ";
inline constexpr char kPromptDownload[] =
    "Please check Process selection and set (v), \nand press [Download to Buffer] ";

inline constexpr char kStep1[] = "Step 1 --- Please assign [TYPE] ";
inline constexpr char kStep2[] = "Step 2 --- please press [Load] ";
inline constexpr char kStep3[] =
    "Step 3 --- Please check Process selection and set (v), and press [Download to Buffer] ";
inline constexpr char kStep4[] = "Step4---press your action BUTTON in process region ";

// A chosen file that is missing or is no regular file (a folder, a FIFO, a device).
inline constexpr char kFileNotExit[] = "File not Exit!";

// The result picture: ready (no result yet for what is set up now), busy, pass and fail.
inline constexpr char kReadyPicture[] = "res/Ready 165x60.bmp";
inline constexpr char kBusyPicture[] = "res/Busy 165x60.bmp";
inline constexpr char kPassPicture[] = "res/Pass 165x60.bmp";
inline constexpr char kFailPicture[] = "res/Fail 165x60.bmp";
// The dialogs' OK buttons: a check mark.
inline constexpr char kOkPicture[] = "res/iwter_Ok.bmp";
// The progress bar: green while the run is good, red after a failed piece.
inline constexpr unsigned kProgressGood = 0x007800;
inline constexpr unsigned kProgressFailed = 0xC00000;
// A message line that reports a failed piece, and the note beside it: piece number and time.
inline constexpr unsigned kFailureLineColour = 0xC00000;
inline constexpr char kFailureLineNote[] = "#%d %s";

// The station's status field: the state of its Writer.
inline constexpr char kStatusConnected[] = "Connected: %s, firmware %s";
inline constexpr char kStatusNotConnected[] = "Not connected";
inline constexpr char kStatusNoPermission[] = "No permission: this user may not use the Writer";
inline constexpr char kStatusInUse[] = "In use by another program";
inline constexpr char kStatusNotReserved[] = "Cannot be reserved for this program";
// The message list line of a station refused its Writer.
inline constexpr char kRefusedLine[] =
    "Tav Writer %s: %s. Production is off until a Writer is connected.";

inline constexpr char kResetWriter[] = "Please Reset Tav Writer !!";
inline constexpr char kProjectRollingAlarm[] =
    "Alarm!! \nThe stored setting of Rolling Code may need to change,\nPlease confirm the value "
    "of Rolling Code !";

}  // namespace tav::texts
