#pragma once
// The AUTO process command as the session fills it: the selected processes and the checksum
// the Writer compares with what it programmed.
#include <cstdint>

#include "app/session_settings.h"
#include "link/commands.h"

namespace tav {

// The user-data checksum alone when only the user data is programmed; otherwise the program
// and option-word checksums, plus the user-data checksum when there is user data.
std::uint32_t AutoExpectedChecksum(const SessionSettings& settings);

// The AUTO command for the current selection gChkProcess.
link::cmd::Auto AutoCommandFor(const SessionSettings& settings);

}  // namespace tav
