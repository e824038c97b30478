#pragma once
// The configuration block: two 64-byte messages that tell the Writer how to program chips on
// its own (sizes, processes, checksums, rolling code, pins, options, security values).  They
// travel inside the write-file transfer, after the size message and before the first block.
#include <array>
#include <cstdint>

#include "app/session_settings.h"

namespace tav {
class CMainDlg;
namespace link {
class WriterOperation;
}

using ConfigMessage = std::array<std::uint8_t, 64>;

// The password block must fit behind the 4 header bytes of the second message.
inline constexpr std::uint8_t kMaxParamBlockLength = 60;

// The first message, in a buffer filled with 0xFF.
ConfigMessage BuildFirstConfigMessage(const SessionSettings& settings);

// Builds the second message over `buffer`, which holds the first message with the first
// acknowledgement's two bytes in bytes 0..1: every byte it does not set keeps its value.
// A password block longer than 60 bytes is not copied (SendConfigBlock refuses it first).
void BuildSecondConfigMessage(const SessionSettings& settings, ConfigMessage& buffer);

// Sends both messages on the open Writer and awaits their acknowledgements (0xAA, 0x55).
// True when the second was acknowledged; adds "Download CFG to Writer....OK. " then, and
// otherwise shows the failure message.  A password block longer than 60 bytes is refused
// before anything is sent.
bool SendConfigBlock(CMainDlg& main, link::WriterOperation& op);

}  // namespace tav
