#pragma once
// Control ids of the main window's dialog template.
namespace tav::main_ids {

constexpr int kTemplate = 102;  // the dialog template

constexpr int kExit = 1;
constexpr int kTxBoard = 1000;
constexpr int kRxBoard = 1001;
constexpr int kFileName = 1002;
constexpr int kDeviceList = 1003;
constexpr int kLoad = 1004;
constexpr int kHiddenEdit = 1005;
constexpr int kConvert = 1006;
constexpr int kRelist = 1007;  // command only: re-lists the Writers
constexpr int kBlank = 1009;
constexpr int kProgram = 1010;
constexpr int kVerify = 1011;
constexpr int kTestMode = 1013;
constexpr int kMessageList = 1015;
constexpr int kReadOtp = 1016;
constexpr int kTxInfo = 1019;
constexpr int kType = 1020;
constexpr int kAuto = 1022;
constexpr int kRxInfo = 1025;
constexpr int kChkBlank = 1026;
constexpr int kChkProgram = 1027;
constexpr int kChkVerify = 1028;
constexpr int kChkRolling = 1029;
constexpr int kDownload = 1030;
constexpr int kProgress = 1032;
constexpr int kProject = 1033;
constexpr int kConfiguration = 1034;
constexpr int kSwReset = 1035;
constexpr int kOption = 1036;
constexpr int kAbout = 1037;
constexpr int kLogo = 1038;
constexpr int kSecurity = 1039;
constexpr int kResultPicture = 1040;
constexpr int kErase = 1041;
constexpr int kTavChecksum = 1071;
constexpr int kChecksumDetail = 1072;
constexpr int kChkErase = 1079;
constexpr int kChkProtect = 1080;
constexpr int kTrial = 1081;
constexpr int kRunCont = 1082;
constexpr int kRead = 1085;
constexpr int kWriterPhoto = 1100;
constexpr int kEngVersion = 1116;
constexpr int kCounter = 1131;
// The label of the checksum display (not numbered in the template).
constexpr int kTavChecksumLabel = 2100;
// The labels of the Writer list and of the process check boxes (not numbered either).
constexpr int kDeviceListLabel = 2101;
constexpr int kInAutoLabel = 2102;

}  // namespace tav::main_ids
