/*
 * Reads [Service] keys from the working folder's settings file, and tells a missing file from an
 * unreadable one.
 */
#include "app/service_settings.h"

#include "common/file_io.h"
#include "common/ini_file.h"

namespace tav {

std::string ServiceSetting(const std::filesystem::path& baseFolder, std::string_view key,
                           std::string_view fallback) {
    return ReadProfileString(baseFolder / kServiceSettingsFile, kServiceSection, key, fallback);
}

bool ServiceSettingsUnreadable(const std::filesystem::path& baseFolder) {
    const std::filesystem::path file = baseFolder / kServiceSettingsFile;
    std::error_code ec;
    // symlink_status does not follow links, so even a dangling link counts as present and goes on
    // to the read.
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, ec))) return false;
    std::string content;
    return !ReadRegularFile(file, content);
}

}  // namespace tav
