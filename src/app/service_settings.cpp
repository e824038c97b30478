#include "app/service_settings.h"

#include "common/ini_file.h"

namespace tav {

std::string ServiceSetting(const std::filesystem::path& baseFolder, std::string_view key,
                           std::string_view fallback) {
    return ReadProfileString(baseFolder / kServiceSettingsFile, kServiceSection, key, fallback);
}

}  // namespace tav
