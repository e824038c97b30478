#pragma once
// The one settings record shared by every window: configuration, security values, user data,
// options, work-flow state and the image buffers.  Every field starts with its fixed start
// value; each feature resets the fields it owns where it must.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace tav {

using Key16 = std::array<std::uint8_t, 16>;

struct SessionSettings {
    // --- IC selection and configuration ------------------------------------------------
    std::uint8_t gConfigType = 3;
    std::uint8_t gDeviceType = 255;
    std::string ProductName;
    std::string PackageName;
    std::uint8_t gPinIndex = 255;
    std::uint8_t gPinNum = 255;
    std::array<std::uint8_t, 10> gPinL{255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::array<std::uint8_t, 10> gPinR{255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    std::uint8_t gTypeCfg = 0xFF;
    std::uint32_t gRomSize = 0xFFFF;
    std::uint32_t gInfoSize = 0xFF;
    std::uint32_t gCodeSize = 0;
    std::uint32_t gHexSize = 0xFFFF;
    std::uint8_t gRollingEnable = 0;
    std::uint32_t gRollingStart = 1;
    std::uint32_t gRollingStep = 1;
    std::uint32_t gRollingEnd = 10000;
    std::uint8_t gPort0 = 255;
    std::uint8_t gPort1 = 255;
    std::uint8_t gPort2 = 255;
    std::uint32_t gChkProcess = 0;
    std::uint32_t gH16_Checksum = 0;
    std::uint32_t gInfo_Checksum = 0;
    std::uint8_t TypeDialogMark = 0xFF;

    // Working fields of the configuration dialog.
    std::uint8_t ProtectEnable = 0;
    std::uint8_t ShowTypeName = 0;
    std::uint8_t SilentTypeCheck = 0;
    std::uint8_t P47Loaded = 0;
    std::uint8_t P47LoadedSum = 0;
    std::uint8_t P47LoadedPackage = 0;
    std::uint8_t P47FreshLoad = 0;
    std::uint8_t P77Chosen = 0;

    // --- Security values -----------------------------------------------------------------
    Key16 CipherKey{};
    Key16 VtKeyA{};
    std::string BlPasswordText;
    Key16 VtKeyB{};
    std::string OcdPasswordText;
    std::int32_t CustomerDefinedId = 0;  // 0xFFFF: not set
    std::int32_t WriterId = 0;           // 0xFFFF: not set
    std::int32_t IcQuantity = 0;         // 0xFFFFFF: not set
    std::string E16KeyText;
    std::string AppKeyText;
    Key16 AppKey{};
    std::uint16_t PnsaValue = 0xFEFF;
    // 0xFEFF less the shortest password of 8 bytes.
    std::uint16_t PcsaValue = 0xFEF7;
    std::uint8_t KeyLengthBytes = 16;
    std::uint8_t PasswordTextLength = 14;
    std::uint8_t PasswordFromDialog = 0;
    std::array<std::uint8_t, 64> ParamBlock{};
    std::uint8_t ParamBlockLength = 0;

    // --- User data -------------------------------------------------------------------------
    std::uint8_t gHaveUserData = 0;
    std::uint8_t OnlyProgramUserData = 0;
    std::string gUserDataName;
    std::uint32_t gUserDataFileSize = 0;
    std::uint32_t gUserDataAddressStart = 0;
    std::uint32_t gUserDataAddressEnd = 0;
    std::uint32_t gUserDataFileChecksum = 0;
    std::string UserDataStartText;
    std::string UserDataEndText;
    std::string UserDataPagesText;
    std::uint8_t UserDataPagesEcho = 0;

    // --- Options -------------------------------------------------------------------------
    std::uint8_t gOptionCfg = 0xFF;
    std::int16_t PowerOnDelay = 0;
    std::uint8_t CheckForUpdates = 0;

    // --- Session state (not persisted) ---------------------------------------------------
    std::string BaseFolder;
    std::uint8_t StepState = 0;
    std::uint8_t ProjectLoaded = 0;
    std::uint8_t WriterReady = 0;
    std::uint8_t FlashStatus = 0;
    std::uint8_t ProtectionState = 0;
    std::uint32_t WriterChecksum = 0;
    std::uint8_t ReadBackActive = 0;
    std::uint8_t ReadDone = 0;
    std::uint32_t DownloadedProcess = 0;
    std::uint8_t SingleProcess = 0;
    std::uint8_t DeviceMissing = 0;
    std::int32_t PassCount = 0;
    std::int32_t FailCount = 0;
    std::string LogFilePath;
    std::uint8_t WriterModel = 1;
    std::uint8_t LastCommandOk = 0;

    // --- Program image ---------------------------------------------------------------------
    std::vector<std::uint8_t> ImageBuffer;      // gRomSize bytes, 0xFF where no data
    std::vector<std::uint8_t> SegmentImage64;   // 0x10000 bytes, KR35XX group
    std::vector<std::uint8_t> SegmentImage128;  // 0x20000 bytes, VT family
    std::vector<std::uint8_t> HexImage;         // gHexSize bytes, record image
    std::uint32_t SegmentTableLength = 0;
    std::uint32_t UserSegmentTableLength = 0;
    std::uint16_t ImageCrc = 0;
    std::string AutoPassword;
    std::string AutoPasswordAddress;
    std::string AutoPasswordLengthAddress;

    // --- Read-back view ----------------------------------------------------------------------
    int ItemCount = 0;
    std::vector<std::string> ItemNames;
    std::vector<std::string> ItemValues;
    std::vector<std::string> ItemOthers;
    std::uint32_t InfoBase = 0;
    std::uint32_t ProtectStart = 0;
    std::uint32_t ProtectSize = 0;
    int ViewMode = 0;

    // VT when the product name begins with "VT", KR otherwise.
    bool IsVtFamily() const { return ProductName.rfind("VT", 0) == 0; }

    // The checksum the operator compares: gH16_Checksum + gInfo_Checksum, plus the user-data
    // checksum for type 28 with user data (32-bit sum).
    std::uint32_t TotalChecksum() const;
};

}  // namespace tav
