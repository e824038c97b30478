/*
 * Sums the checksums shown to the operator; the unsigned 32-bit sum wraps on overflow.
 */
#include "app/session_settings.h"

namespace tav {

std::uint32_t SessionSettings::TotalChecksum() const {
    std::uint32_t total = gH16_Checksum + gInfo_Checksum;
    if (gDeviceType == 28 && gHaveUserData) total += gUserDataFileChecksum;
    return total;
}

}  // namespace tav
