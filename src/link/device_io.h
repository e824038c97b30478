#pragma once
// The two transfer primitives.  Each one gives its own transfer its own timeout and puts the
// bridge's timeouts back afterwards, whatever the outcome, so no transfer inherits another's.
#include <cstdint>

#include "app/ports.h"

namespace tav::link {

// Standard timeouts: every request is written within 1 s, replies are awaited 3 s.
inline constexpr std::uint32_t kWriteTimeoutMs = 1000;
inline constexpr std::uint32_t kReplyTimeoutMs = 3000;

// One write with write timeout = timeoutMs (read timeout 0 meanwhile).  True when the bridge
// reported success; the byte count is the caller's to check.
bool DeviceWrite(Bridge& bridge, BridgeHandle handle, const std::uint8_t* buffer,
                 std::uint32_t length, std::uint32_t& written, std::uint32_t timeoutMs);

// One read with read timeout = timeoutMs (write timeout 0 meanwhile).  True when the bridge
// reported success; fewer bytes than asked may have arrived.
bool DeviceRead(Bridge& bridge, BridgeHandle handle, std::uint8_t* buffer, std::uint32_t length,
                std::uint32_t& got, std::uint32_t timeoutMs);

}  // namespace tav::link
