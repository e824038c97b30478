#pragma once
// The IC type groups that decide which images, checksums and files a program load makes.
#include <cstdint>

#include "app/session_settings.h"

namespace tav {

// Types whose program goes to the Writer as the 64 KiB segment image.
inline bool IsKr35xxGroup(std::uint8_t type) {
    switch (type) {
        case 2:
        case 7:
        case 8:
        case 12:
        case 13:
        case 14:
        case 16:
        case 20:
        case 21:
        case 24:
        case 26:
        case 33:
            return true;
        default:
            return false;
    }
}

// The KR35XX types that may carry records in 0x7E80..0x7EFF below their code window (the
// rolling-code area); type 14 is not one of them.
inline bool SkipsRollingArea(std::uint8_t type) {
    return type != 14 && IsKr35xxGroup(type);
}

// Types whose program goes to the Writer as the binary record image, with the password block
// found in the program.
inline bool IsRecordImageGroup(std::uint8_t type) {
    switch (type) {
        case 5:
        case 6:
        case 10:
        case 11:
        case 15:
        case 17:
        case 18:
        case 19:
        case 22:
        case 29:
            return true;
        default:
            return false;
    }
}

// Types whose program must start at or above 0x8010 while rolling code is on.
inline bool NeedsRollingCodeGap(std::uint8_t type) {
    switch (type) {
        case 5:
        case 6:
        case 10:
        case 11:
        case 15:
        case 22:
            return true;
        default:
            return false;
    }
}

// VT types that are offered the enciphered (e16) program files.
inline bool OffersE16(std::uint8_t type) {
    switch (type) {
        case 25:
        case 27:
        case 28:
        case 30:
        case 31:
        case 32:
            return true;
        default:
            return false;
    }
}

// The VT type whose user data are compressed into their own segment area.
constexpr std::uint8_t kCompressedUserDataType = 28;

}  // namespace tav
