#include "image/block_cipher.h"

#include <algorithm>
#include <cstring>

namespace tav {

namespace {

// Multiplication in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1.
constexpr std::uint8_t Times2(std::uint8_t a) {
    return static_cast<std::uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0x00));
}

constexpr std::uint8_t Multiply(std::uint8_t a, std::uint8_t b) {
    std::uint8_t product = 0;
    while (b) {
        if (b & 1) product ^= a;
        a = Times2(a);
        b >>= 1;
    }
    return product;
}

constexpr std::uint8_t RotateLeft(std::uint8_t b, int n) {
    return static_cast<std::uint8_t>((b << n) | (b >> (8 - n)));
}

// The substitution box: the multiplicative inverse (0 for 0) followed by the affine map.
// Computed rather than tabulated so that it is plainly the published construction.
// The inverse comes from the powers of the generator 3: the inverse of 3^i is 3^(255-i).  (A
// search over all products would exceed the compile-time evaluation limit of clang.)
constexpr std::array<std::uint8_t, 256> MakeSubstitution() {
    std::array<std::uint8_t, 255> power{};
    std::array<int, 256> exponent{};
    std::uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        exponent[x] = i;
        x = Multiply(x, 3);
    }
    std::array<std::uint8_t, 256> box{};
    for (int a = 0; a < 256; ++a) {
        const std::uint8_t inverse = a == 0 ? 0 : power[(255 - exponent[a]) % 255];
        box[a] =
            static_cast<std::uint8_t>(inverse ^ RotateLeft(inverse, 1) ^ RotateLeft(inverse, 2) ^
                                      RotateLeft(inverse, 3) ^ RotateLeft(inverse, 4) ^ 0x63);
    }
    return box;
}

constexpr auto kSubstitution = MakeSubstitution();

}  // namespace

void BlockCipher::SetKey(const std::uint8_t* key, const std::uint8_t* chain, int keyLength,
                         int blockLength) {
    ready_ = false;
    if (key == nullptr) throw CipherError(kEmptyKey);
    if (keyLength != 16 && keyLength != 24 && keyLength != 32) throw CipherError(kBadKeyLength);
    if (blockLength != 16 && blockLength != 24 && blockLength != 32)
        throw CipherError(kBadBlockLength);

    const int keyColumns = keyLength / 4;  // Nk
    columns_ = blockLength / 4;
    rounds_ = std::max(keyColumns, columns_) + 6;
    chain_.fill(0);
    if (chain) std::memcpy(chain_.data(), chain, static_cast<std::size_t>(blockLength));

    // Key expansion: the first Nk words are the key; each later word is the word Nk back
    // XOR the previous word, which is rotated, substituted and given the round constant at
    // every Nk-th word (and only substituted halfway through for keys over six words).
    const int words = columns_ * (rounds_ + 1);
    std::uint8_t* w = roundKeys_.data();
    std::memcpy(w, key, static_cast<std::size_t>(keyLength));
    std::uint8_t roundConstant = 1;
    for (int i = keyColumns; i < words; ++i) {
        std::uint8_t temp[4];
        std::memcpy(temp, w + 4 * (i - 1), 4);
        if (i % keyColumns == 0) {
            const std::uint8_t first = temp[0];
            temp[0] = static_cast<std::uint8_t>(kSubstitution[temp[1]] ^ roundConstant);
            temp[1] = kSubstitution[temp[2]];
            temp[2] = kSubstitution[temp[3]];
            temp[3] = kSubstitution[first];
            roundConstant = Times2(roundConstant);
        } else if (keyColumns > 6 && i % keyColumns == 4) {
            for (auto& b : temp) b = kSubstitution[b];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = static_cast<std::uint8_t>(w[4 * (i - keyColumns) + j] ^ temp[j]);
    }
    ready_ = true;
}

void BlockCipher::EncipherBlock(const std::uint8_t* in, std::uint8_t* out) const {
    if (!ready_) throw CipherError(kNotInitialized);
    const int nb = columns_;
    // The state, column by column: byte r of column c is state[4c + r], as the input is laid out.
    std::uint8_t state[32];
    std::uint8_t shifted[32];
    const int length = 4 * nb;
    auto addRoundKey = [&](int round) {
        const std::uint8_t* k = roundKeys_.data() + round * length;
        for (int i = 0; i < length; ++i) state[i] ^= k[i];
    };
    // Row r moves left by 0, 1, 2, 3 columns, or 0, 1, 3, 4 for eight-column blocks.
    const int shift[4] = {0, 1, nb == 8 ? 3 : 2, nb == 8 ? 4 : 3};
    auto substituteAndShift = [&]() {
        for (int c = 0; c < nb; ++c)
            for (int r = 0; r < 4; ++r)
                shifted[4 * c + r] = kSubstitution[state[4 * ((c + shift[r]) % nb) + r]];
        std::memcpy(state, shifted, static_cast<std::size_t>(length));
    };

    std::memcpy(state, in, static_cast<std::size_t>(length));
    addRoundKey(0);
    for (int round = 1; round < rounds_; ++round) {
        substituteAndShift();
        for (int c = 0; c < nb; ++c) {
            std::uint8_t* col = state + 4 * c;
            const std::uint8_t a0 = col[0], a1 = col[1], a2 = col[2], a3 = col[3];
            const std::uint8_t all = a0 ^ a1 ^ a2 ^ a3;
            // 2a + 3b + c + d = a ^ all ^ 2(a ^ b), and so on round the column.
            col[0] = static_cast<std::uint8_t>(a0 ^ all ^ Times2(a0 ^ a1));
            col[1] = static_cast<std::uint8_t>(a1 ^ all ^ Times2(a1 ^ a2));
            col[2] = static_cast<std::uint8_t>(a2 ^ all ^ Times2(a2 ^ a3));
            col[3] = static_cast<std::uint8_t>(a3 ^ all ^ Times2(a3 ^ a0));
        }
        addRoundKey(round);
    }
    substituteAndShift();
    addRoundKey(rounds_);
    std::memcpy(out, state, static_cast<std::size_t>(length));
}

void EncipherBlock(const std::uint8_t* key, int keyBits, const std::uint8_t* in,
                   std::uint8_t* out) {
    if (keyBits != 128 && keyBits != 256) return;
    static const std::uint8_t kZeroChain[16] = {};
    BlockCipher cipher;
    cipher.SetKey(key, kZeroChain, keyBits / 8, 16);
    cipher.EncipherBlock(in, out);
}

}  // namespace tav
