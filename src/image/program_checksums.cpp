/*
 * Sums over the program image and the checksum report lines built from the session's stored
 * checksums.
 */
#include "image/program_checksums.h"

#include "common/cformat.h"

namespace tav {

std::uint32_t ByteSum(const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    // 32 bits leave ample room: a 64 KB image of 0xFF sums to 0xFEFF01.
    for (std::uint8_t b : image) sum += b;
    return sum;
}

std::uint32_t AddressWeightedSum(const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    // A byte equal to its index's low byte adds nothing: 0x12 at index 0x112 gives 0.
    for (std::size_t i = 0; i < image.size(); ++i) sum += image[i] ^ (i & 0xFF);
    return sum;
}

std::vector<std::string> ChecksumLines(const SessionSettings& s) {
    // Type 28 with user data reports TotalChecksum. Every other case reports H16 plus info.
    if (s.gDeviceType == 28 && s.gHaveUserData)
        return {Format("Tav checksum=0x%.6X", s.TotalChecksum()),
                Format("(H16 checksum=0x%.6X, user data checksum= 0x%.6X)", s.gH16_Checksum,
                       s.gUserDataFileChecksum)};
    return {Format("H16 checksum=0x%.6X,   Info checksum=0x%.6X,   Tav checksum=0x%.6X",
                   s.gH16_Checksum, s.gInfo_Checksum, s.gH16_Checksum + s.gInfo_Checksum)};
}

}  // namespace tav
