#pragma once
// Operator texts of the program load, byte for byte.
namespace tav::texts {

inline constexpr char kH16Filter[] = "h16 Files (*.h16)|*.h16|All Files (*.*)|*.*||";
inline constexpr char kE16Filter[] = "h16 Files (*.h16)|*.h16|e16 Files (*.e16)|*.e16|";
inline constexpr char kNotInProgrammingArea[] =
    "The address of h16 is not in the available programming area!! \r\nPlease check h16.";
inline constexpr char kStartAddressLarger[] = "The start address of h16 is larger than ";
inline constexpr char kPleaseCheckH16[] = " !! \r\nPlease check h16.";
inline constexpr char kRollingStartTooLow[] =
    "The start address should be greater than 0x8010.\nPlease check your h16 file or source "
    "code!!";
inline constexpr char kNoAutoPassword[] =
    "Writer can't get password automatically.\nPlease input password manually if you want to "
    "Read IC!!";
inline constexpr char kOverlap[] = "The addresses of H16 and user data are overlapping!!!";
inline constexpr char kCodeSizeZero[] = "Code Size is 0 KB";

// Checks the load makes beyond the address window.
inline constexpr char kRecordPastEnd[] =
    "The record at 0x%04X with %u bytes runs past address 0xFFFF !! \r\nPlease check h16.";
// The line after an address refusal: the copy's line and file name, the record's address and
// length, the chip and where its code lies.
inline constexpr char kRecordOutsideWindow[] =
    "Line %zu of %s: the record at 0x%04X (%u bytes) is outside the code window of %s: %s";
inline constexpr char kUserDataUnreadable[] =
    "The user data file is missing or shorter than %u bytes !! \r\nPlease check the user data.";

// Asked at the first damaged record of a plain program: the file's path, then what is wrong
// ("Line 12: record checksum is 0x3A, the record's bytes need 0x3B.").
inline constexpr char kBadRecordQuestion[] =
    "The program file %s has a damaged record:\r\n%s\r\nLoad it anyway?";

}  // namespace tav::texts
