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

inline constexpr char kResetWriter[] = "Please Reset Tav Writer !!";
inline constexpr char kProjectRollingAlarm[] =
    "Alarm!! \nThe stored setting of Rolling Code may need to change,\nPlease confirm the value "
    "of Rolling Code !";

}  // namespace tav::texts
