#pragma once
// The Writer's command table.  Each command is one small unit that builds its request and
// judges its reply; the command and reply codes are written here once.  Request bytes that
// carry no information are sent as 0x00, except where a command fills them otherwise.
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>

#include "link/device_io.h"

namespace tav::link {

// The longest reply of the table (function trail).
inline constexpr std::size_t kMaxReplyLength = 17;
using Reply = std::array<std::uint8_t, kMaxReplyLength>;

template <std::size_t N>
using Request = std::array<std::uint8_t, N>;

// Defaults shared by the commands: reply awaited 3 s, read at once.
struct CommandDefaults {
    std::uint32_t ReplyTimeoutMs() const { return kReplyTimeoutMs; }
    std::chrono::milliseconds WaitBeforeReply() const { return std::chrono::milliseconds{0}; }
};

namespace cmd {

// 0x00: the Writer sends back the file in its buffer: 3-byte size, then 512-byte packets.
struct ReadFile : CommandDefaults {
    static constexpr std::uint8_t kCode = 0x00;
    Request<4> Bytes() const { return {kCode, 0xFF, 0xFF, 0xFF}; }
    std::size_t ReplyLength() const { return 4; }
    bool Accepts(const Reply&) const { return true; }
    static std::uint32_t Size(const Reply& r) { return r[1] | r[2] << 8 | r[3] << 16; }
};

// 0x01: a file of paddedSize bytes follows (configuration messages, then 512-byte blocks).
struct WriteFile : CommandDefaults {
    static constexpr std::uint8_t kCode = 0x01;
    std::uint32_t paddedSize = 0;
    Request<4> Bytes() const {
        return {kCode, static_cast<std::uint8_t>(paddedSize),
                static_cast<std::uint8_t>(paddedSize >> 8),
                static_cast<std::uint8_t>(paddedSize >> 16)};
    }
    std::size_t ReplyLength() const { return 0; }
    bool Accepts(const Reply&) const { return true; }
};

// Acknowledgements inside the write-file transfer.
inline constexpr std::uint8_t kConfig1Ack = 0xAA;
inline constexpr std::uint8_t kConfig2Ack = 0x55;
inline constexpr std::uint8_t kBlockAck = 0xFF;
inline constexpr std::size_t kConfigMessageLength = 64;
inline constexpr std::size_t kConfigAckLength = 2;
inline constexpr std::size_t kBlockSize = 512;

// Builds the 9-byte request shared by function trail and test mode: code, type, ROM size and
// info size high byte first, one value byte, 0xFF, 0xFF.
Request<9> ChipRequest(std::uint8_t code, std::uint8_t deviceType, std::uint32_t romSize,
                       std::uint32_t infoSize, std::uint8_t value);

// 0x51: function trail; 16 bytes of the Writer's own come back.
struct FunctionTrail : CommandDefaults {
    static constexpr std::uint8_t kCode = 0x51;
    static constexpr std::uint8_t kReplyCode = 0x41;
    std::uint8_t deviceType = 0;
    std::uint32_t romSize = 0, infoSize = 0;
    std::uint8_t value = 0;
    Request<9> Bytes() const { return ChipRequest(kCode, deviceType, romSize, infoSize, value); }
    std::size_t ReplyLength() const { return 17; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

// 0x52: pass; no reply, the host then waits 500 ms.
struct Pass : CommandDefaults {
    static constexpr std::uint8_t kCode = 0x52;
    static constexpr std::chrono::milliseconds kWaitAfter{500};
    Request<1> Bytes() const { return {kCode}; }
    std::size_t ReplyLength() const { return 0; }
    bool Accepts(const Reply&) const { return true; }
};

// 0xE0: which rolling-code bank the Writer uses (reply byte 1).
struct RollingBank : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xE0;
    static constexpr std::uint8_t kReplyCode = 0xD0;
    Request<10> Bytes() const { return {kCode}; }
    std::size_t ReplyLength() const { return 2; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

// 0xF0: the chip's checksum, reply bytes 1 and 2.
struct ReadChecksum : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xF0;
    static constexpr std::uint8_t kReplyCode = 0xE0;
    Request<9> Bytes() const { return {kCode}; }
    std::size_t ReplyLength() const { return 3; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

// 0xF3: the chip's code memory: 3-byte size, then packets.  Bytes 3..8 are filler, 0xFF.
struct ReadIcMemory : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xF3;
    Request<9> Bytes() const { return {kCode, 0xF0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }
    std::size_t ReplyLength() const { return 4; }
    bool Accepts(const Reply&) const { return true; }
    static std::uint32_t Size(const Reply& r) { return r[1] | r[2] << 8 | r[3] << 16; }
};

// 0xF6: the chip's info block: 2-byte size, then packets.  Bytes 3..8 are filler, 0xFF.
struct ReadInfoBlock : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xF6;
    Request<9> Bytes() const { return {kCode, 0xF0, 0xF0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}; }
    std::size_t ReplyLength() const { return 3; }
    bool Accepts(const Reply&) const { return true; }
    static std::uint32_t Size(const Reply& r) { return r[1] | r[2] << 8; }
};

// 0xF8: writes the info block; the Writer needs 3 s before it answers.
struct WriteInfoBlock : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xF8;
    static constexpr std::uint8_t kReplyCode = 0xE8;
    Request<9> Bytes() const { return {kCode, 0xF0, 0xF0}; }
    std::size_t ReplyLength() const { return 3; }
    std::chrono::milliseconds WaitBeforeReply() const { return std::chrono::milliseconds{3000}; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode && r[1] == 0x00; }
};

// 0xF9: enters test mode on the chip in the socket.  Reply: 0xE9, status, type echoed.
struct TestMode : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xF9;
    static constexpr std::uint8_t kReplyCode = 0xE9;
    std::uint8_t deviceType = 0;
    std::uint32_t romSize = 0, infoSize = 0;
    std::uint8_t flag = 0xFF;  // 0x00 while the chip is read back
    bool vtFamily = false;
    Request<9> Bytes() const { return ChipRequest(kCode, deviceType, romSize, infoSize, flag); }
    std::size_t ReplyLength() const { return 6; }
    std::uint32_t ReplyTimeoutMs() const { return vtFamily ? 500 : 6000; }
    bool Accepts(const Reply& r) const {
        return r[2] == deviceType && r[0] == kReplyCode && r[1] == 0;
    }
};

// 0xFA: trim and tester operations.  Reply: 0xEA and a 16-bit result, high byte first.
struct Tester : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xFA;
    static constexpr std::uint8_t kReplyCode = 0xEA;
    std::uint8_t operation = 0;
    std::uint8_t value1 = 0, value2 = 0;
    std::size_t replyLength = 3;  // 4 for auto-trim HIRC
    std::uint32_t replyTimeoutMs = kReplyTimeoutMs;
    Request<9> Bytes() const { return {kCode, operation, value1, value2}; }
    std::size_t ReplyLength() const { return replyLength; }
    std::uint32_t ReplyTimeoutMs() const { return replyTimeoutMs; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

// 0xFB: AUTO, runs the selected processes.  The request is built by the production run
// (its 16-bit fields go high byte first); the reply may take the power-on delay plus 9 s.
struct Auto : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xFB;
    static constexpr std::uint8_t kReplyCode = 0xEB;
    Request<10> request{kCode};
    std::uint32_t replyTimeoutMs = 9000;
    Request<10> Bytes() const { return request; }
    std::size_t ReplyLength() const { return 10; }
    std::uint32_t ReplyTimeoutMs() const { return replyTimeoutMs; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode && r[1] == 0; }
};

// 0xFC: firmware version.  Reply: 0xEC, major, minor, model.
struct FirmwareVersion : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xFC;
    static constexpr std::uint8_t kReplyCode = 0xEC;
    Request<4> Bytes() const { return {kCode, 0xF0, 0xF0, 0xFF}; }
    std::size_t ReplyLength() const { return 4; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

// 0xFD: software reset; no reply.
struct SoftwareReset : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xFD;
    Request<9> Bytes() const { return {kCode}; }
    std::size_t ReplyLength() const { return 0; }
    bool Accepts(const Reply&) const { return true; }
};

// 0xFE: flash status of the chip.  Reply: 0xEE, status, value.
struct FlashStatus : CommandDefaults {
    static constexpr std::uint8_t kCode = 0xFE;
    static constexpr std::uint8_t kReplyCode = 0xEE;
    Request<9> Bytes() const { return {kCode}; }
    std::size_t ReplyLength() const { return 3; }
    bool Accepts(const Reply& r) const { return r[0] == kReplyCode; }
};

}  // namespace cmd

// Request length of a command code; 0 for a code the table does not have.
std::size_t RequestLength(std::uint8_t code);

}  // namespace tav::link
