#pragma once
// The AUTO process command: the Writer runs the selected processes on the chip in its socket
// and answers with one result code.  Its 16-bit fields are sent high byte first, unlike the
// rest of the command table.
#include <array>
#include <cstdint>

#include "app/session_settings.h"

namespace tav {

constexpr std::uint8_t kAutoCommandCode = 0xFB;
constexpr std::uint8_t kAutoReplyCode = 0xEB;
constexpr std::uint32_t kAutoCommandLength = 10;
constexpr std::uint32_t kAutoReplyLength = 10;
constexpr std::uint32_t kAutoWriteTimeoutMs = 1000;

using AutoRequest = std::array<std::uint8_t, kAutoCommandLength>;
using AutoReply = std::array<std::uint8_t, kAutoReplyLength>;

// The checksum the Writer compares with what it programmed: the user-data checksum alone
// when only the user data is programmed, otherwise the program and option-word checksums
// plus the user-data checksum when there is user data.
std::uint32_t AutoExpectedChecksum(const SessionSettings& settings);

// The 10 request bytes for the current selection gChkProcess.
AutoRequest BuildAutoCommand(const SessionSettings& settings);

// How long the reply may take: the power-on delay plus 9 seconds.
std::uint32_t AutoReplyTimeoutMs(const SessionSettings& settings);

// True for the pass reply 0xEB 0x00.
inline bool IsAutoPass(const AutoReply& reply) {
    return reply[0] == kAutoReplyCode && reply[1] == 0;
}

}  // namespace tav
