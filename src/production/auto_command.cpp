#include "production/auto_command.h"

namespace tav {

namespace {

void PutHighFirst(AutoRequest& request, std::size_t at, std::uint32_t value) {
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

AutoRequest BuildAutoCommand(const SessionSettings& settings) {
    AutoRequest request{};
    request[0] = kAutoCommandCode;
    request[1] = settings.gDeviceType;
    PutHighFirst(request, 2, settings.gRomSize);
    PutHighFirst(request, 4, settings.gInfoSize);
    PutHighFirst(request, 6, settings.gChkProcess);
    PutHighFirst(request, 8, AutoExpectedChecksum(settings));
    return request;
}

std::uint32_t AutoReplyTimeoutMs(const SessionSettings& settings) {
    return static_cast<std::uint32_t>(settings.PowerOnDelay + 9) * 1000u;
}

}  // namespace tav
