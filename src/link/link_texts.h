#pragma once
// Operator texts of the Writer link, byte for byte.
namespace tav::link::texts {

// Opening the Writer.
inline constexpr char kOpenFailure[] = "Target device failure while opening Tav Writer.";
// The Writer is listed but cannot be opened.
inline constexpr char kOpenUsbFailed[] = "!!! Open USB connection failed. ";
inline constexpr char kDisconnected[] = "open Tav Writer Error, dis-connected ! ";
inline constexpr char kConnected[] = "Tav Writer Connected.";
inline constexpr char kUnplugged[] = "Tav Writer Dis-connected";
// One station per Writer: the Writer (named by its key) is reserved by another program.
inline constexpr char kWriterInUse[] =
    "The Tav Writer %s is in use by another program.\nClose that program or choose another "
    "Writer.";
inline constexpr char kWriterNotLocked[] =
    "The Tav Writer %s cannot be reserved for this program:\n%s";

// Write file to Writer (Tx Board).
inline constexpr char kFailedOpeningFile[] = "Failed opening file:\n%s";
inline constexpr char kSizeWriteFailure[] =
    "Target device failure while sending file size information.";
inline constexpr char kSizeWriteIncomplete[] = "Incomplete write file size message sent to device.";
inline constexpr char kFileDataFailure[] =
    "Target device failure while sending file data.\nCheck file size.";
inline constexpr char kTxOk[] = "Tx iH16 to Flash memory on Tav Writer....OK. ";

// Read file from Writer (Rx Board).
inline constexpr char kReceivedFileName[] = "iWterFh.BIN";
inline constexpr char kReadRequestFailure[] = "Failed sending read file message to target device.";
inline constexpr char kReadSizeFailure[] = "Failed reading file size message from target device.";
inline constexpr char kPacketFailure[] = "Failed reading file packet from target device.";
inline constexpr char kRxOk[] = "Rx File from Writer....OK. ";
inline constexpr char kZeroLength[] = "File has 0 length:\n%s";

// Configuration block.
inline constexpr char kConfigOk[] = "Download CFG to Writer....OK. ";
inline constexpr char kConfigFailure[] =
    "Target device failure while sending CFG data.\nCheck CFG size.";

// Firmware check.
inline constexpr char kFwVerSendFailure[] = "Target device failure while sending FwVer command.";
inline constexpr char kIncompatible[] =
    "!!! Error, Check Firmware and Software Version are incompatible. ";
inline constexpr char kFirmwareOk[] = "===== Check Firmware....OK. =====";
inline constexpr char kVersionLine244[] =
    "Writer 244 : Firmware Version is V%x.%x%x, Software  Version is V%x.%x%x";
inline constexpr char kVersionLineZavaz[] =
    "Zavaz Eduvad : Firmware Version is V%x.%x%x, Software  Version is V%x.%x%x";
inline constexpr char kVersionLineOther[] =
    "Firmware Version is V%x.%x%x, Software  Version is V%x.%x%x";
inline constexpr char kPhotoWriter[] = "res/WriterPhto.bmp";
inline constexpr char kPhotoZavaz[] = "res/ZavazEduvadPhoto.bmp";

}  // namespace tav::link::texts
