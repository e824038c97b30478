#pragma once
// Values the program must not carry built in: service passwords, access codes, hidden words,
// default keys and the update address.  They are read from "tavwriter.ini", section
// [Service], in the working folder; a missing key gives the value the program has always
// used, so an installation without the file behaves as before.
#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

inline constexpr char kServiceSettingsFile[] = "tavwriter.ini";
inline constexpr char kServiceSection[] = "Service";
inline constexpr char kServiceSettingsUnreadable[] =
    "The service settings file %s cannot be read.\nThe service codes are switched off.";

std::string ServiceSetting(const std::filesystem::path& baseFolder, std::string_view key,
                           std::string_view fallback);

// Whether the settings file stands in the folder but cannot be read (no permission, not a
// regular file).  Its values are then unknown, and the built-in ones must not stand in for
// what it may have changed or switched off.
bool ServiceSettingsUnreadable(const std::filesystem::path& baseFolder);

}  // namespace tav
