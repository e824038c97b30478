#include "image/program_checksums.h"

namespace tav {

std::uint32_t ByteSum(const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    for (std::uint8_t b : image) sum += b;
    return sum;
}

std::uint32_t AddressWeightedSum(const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < image.size(); ++i) sum += image[i] ^ (i & 0xFF);
    return sum;
}

}  // namespace tav
