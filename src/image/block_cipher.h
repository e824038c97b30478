#pragma once
// The Rijndael block cipher, enciphering direction only: the Writer deciphers the program
// itself, so the PC never needs the inverse.  Blocks are enciphered one at a time with no
// chaining; the chain block is accepted for the object's interface and otherwise unused.
#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace tav {

// Raised by BlockCipher with one of its four texts.
class CipherError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class BlockCipher {
  public:
    static constexpr char kEmptyKey[] = "Empty key";
    static constexpr char kBadKeyLength[] = "Incorrect key length";
    static constexpr char kBadBlockLength[] = "Incorrect block length";
    static constexpr char kNotInitialized[] = "Object not Initialized";

    // keyLength and blockLength in bytes: 16, 24 or 32 each.  chain may be null.
    void SetKey(const std::uint8_t* key, const std::uint8_t* chain, int keyLength, int blockLength);
    // Enciphers one block of BlockLength() bytes.
    void EncipherBlock(const std::uint8_t* in, std::uint8_t* out) const;
    int BlockLength() const { return 4 * columns_; }

  private:
    bool ready_ = false;
    int columns_ = 4;  // Nb: 32-bit columns per block
    int rounds_ = 10;  // Nr
    std::array<std::uint8_t, 32> chain_{};
    // (Nr + 1) round keys of Nb columns, at most 15 x 8 columns of 4 bytes.
    std::array<std::uint8_t, 15 * 32> roundKeys_{};
};

// One 16-byte block under a 128- or 256-bit key.  Any other key length leaves out untouched.
void EncipherBlock(const std::uint8_t* key, int keyBits, const std::uint8_t* in, std::uint8_t* out);

}  // namespace tav
