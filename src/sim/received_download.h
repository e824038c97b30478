#pragma once
// What the virtual Writer makes of a download before it programs a chip from it, as the box
// does: the configuration block declares what was sent (the image's size, its segment table,
// the program's checksum, the user data and their checksum), and each of these is checked
// against the bytes that arrived.  The program is rebuilt from the received bytes alone.
//
// A mismatch is answered as the box answers it:
//   - the image is not what the block declares (its size, its segment table, the framing or
//     a record checksum of its records, an address outside the code memory): 0x0B, the
//     H16 verify error;
//   - a checksum differs (the program's sum or CRC, the user data's CRC, the checksum AUTO
//     carries against the block's totals): 0x1F, "Tav Checksum Not Match".
// An enciphered (e16) VT program is deciphered only by the chip, so its structure is checked
// but not its content.
#include <cstdint>
#include <vector>

namespace tav::sim {

inline constexpr std::uint8_t kErrH16Verify = 0x0B;
inline constexpr std::uint8_t kErrChecksum = 0x1F;

struct ReceivedDownload {
    std::uint8_t error = 0;              // 0: the download is what its block declares
    std::vector<std::uint8_t> program;   // the code memory to program (ROM size bytes)
    bool programKnown = false;           // false for an enciphered program
    std::vector<std::uint8_t> userData;  // VT8302: its 8 KiB user-data area; else empty
};

// configBlock: the two 64-byte configuration messages as received, one after the other.
// image: the received image, as long as the size message announced.
ReceivedDownload CheckReceivedDownload(const std::vector<std::uint8_t>& configBlock,
                                       const std::vector<std::uint8_t>& image);

// The low 16 bits of the checksum an AUTO command must carry for this configuration block:
// the user data's alone when only they are programmed, else the program's and the option
// word's, plus the user data's when there are user data.
std::uint16_t ExpectedAutoChecksum(const std::vector<std::uint8_t>& configBlock);

}  // namespace tav::sim
