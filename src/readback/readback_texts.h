/*
 * Operator texts, picture paths and two file names used by the read-back. Each string is kept
 * exactly as it is shown or used, so changing any character changes what the operator sees or
 * which file is opened.
 */
#pragma once
// Operator texts and file names of the read-back, byte for byte.
namespace tav::readback::texts {

inline constexpr char kCodeFile[] = "iChipNVM.BIN";
inline constexpr char kInfoFile[] = "iChipInfo.BIN";

// These are relative paths, so they resolve against the process's working directory, not against
// the executable's location.
inline constexpr char kBusyPicture[] = "res/Busy 165x60.bmp";
inline constexpr char kPassPicture[] = "res/Pass 165x60.bmp";
inline constexpr char kFailPicture[] = "res/Fail 165x60.bmp";

// Adjacent literals join into one string, and the space before the closing period is part of the
// text.
inline constexpr char kDownloadCorrectInfo[] =
    "Please download correct IC infomation like IC type,setting, password,etc., to Tav writer "
    "via [Download to Buffer] .";
inline constexpr char kBootloaderMismatch[] =
    "Bootloader password is mismatched or bootloader is disabled!!";
inline constexpr char kOcdDisable[] = "Process Fail, ErrCode=0x08, ERR_OCD_Disable !!!";
inline constexpr char kOcdPassword[] = "Process Fail, ErrCode=0x07, ERR_OCD_Password !!!";
inline constexpr char kBlPassword[] = "Process Fail, ErrCode=0x07, ERR_BL_Password !!!";

// Each of the OK texts ends in a space, and that space belongs to the constant.
inline constexpr char kFlashShortcutOk[] = "Rx File from Flash memory on Tav Writer....OK. ";
inline constexpr char kPassSendFailure[] = "Target device failure while sending Pass command.";
inline constexpr char kReadSendFailure[] = "Failed sending READ message to target device.";
inline constexpr char kReadSizeFailure[] = "Failed reading file size message from target NVM.";
inline constexpr char kCodeReadOk[] = "Rx File from NVM on IC....OK. ";
inline constexpr char kInfoSendFailure[] =
    "Failed sending READ InfoBlock message to target device.";
inline constexpr char kInfoSizeFailure[] =
    "Failed reading file size message from target InfoBlock.";
inline constexpr char kInfoReadOk[] = "Rx File from InfoBlock on IC....OK. ";

}  // namespace tav::readback::texts
