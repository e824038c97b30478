#include "production/auto_command.h"

namespace tav {

namespace {

void PutHighFirst(link::Request<10>& request, std::size_t at, std::uint32_t value) {
    request[at] = static_cast<std::uint8_t>(value >> 8);
    request[at + 1] = static_cast<std::uint8_t>(value);
}

}  // namespace

std::uint32_t AutoExpectedChecksum(const SessionSettings& settings) {
    if (settings.OnlyProgramUserData) return settings.gUserDataFileChecksum;
    std::uint32_t sum = settings.gH16_Checksum + settings.gInfo_Checksum;
    if (settings.gHaveUserData) sum += settings.gUserDataFileChecksum;
    return sum;
}

link::cmd::Auto AutoCommandFor(const SessionSettings& settings) {
    link::cmd::Auto command;
    // Unlike the rest of the command table, the 16-bit fields go high byte first.
    command.request = {link::cmd::Auto::kCode, settings.gDeviceType};
    PutHighFirst(command.request, 2, settings.gRomSize);
    PutHighFirst(command.request, 4, settings.gInfoSize);
    PutHighFirst(command.request, 6, settings.gChkProcess);
    PutHighFirst(command.request, 8, AutoExpectedChecksum(settings));
    // The Writer powers the chip up and waits the power-on delay before it starts.
    command.replyTimeoutMs = static_cast<std::uint32_t>(settings.PowerOnDelay + 9) * 1000u;
    return command;
}

}  // namespace tav
