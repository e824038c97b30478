#pragma once
// The [Line] section of tavwriter.ini: where the line database is and what this station is
// called in it.  Without the section, or with an empty Database, the station works alone.
#include <filesystem>
#include <string>
#include <string_view>

namespace tav {

inline constexpr char kLineSection[] = "Line";

struct LineSettings {
    // A libpq connection string ("host=db dbname=line") or URI ("postgresql://db/line");
    // empty: no line database.
    std::string database;
    // The station's name in the line's records; empty: the host name and the Writer's key.
    std::string station;
    // A rolling-code download may go on while the database cannot be reached (its serial
    // range is then not reserved).  Off unless the settings turn it on.
    bool rollingWithoutDatabase = false;
    // Why tavwriter.ini could not be read, when it stands there but cannot be: its [Line] is
    // unknown, and the station works without a line database, saying so.
    std::string unreadable;

    bool Enabled() const { return !database.empty(); }
};

// The [Line] settings of the working folder's tavwriter.ini.  False, with the reason, when
// they cannot be used: a password written in the connection text is refused, since it would
// stand in the clear in a file every operator can read.  A file that cannot be read gives
// no line database and `unreadable` (the service codes are off then as well).
bool ReadLineSettings(const std::filesystem::path& baseFolder, LineSettings& settings,
                      std::string& reason);

// Whether a libpq connection string or URI carries a password.
bool ConnectionHasPassword(std::string_view connection);

// The station's name: the one set, else "HOST/KEY" (the host name and the Writer's key; the
// host name alone while no Writer is selected).
std::string StationName(const LineSettings& settings, const std::string& hostName,
                        const std::string& writerKey);

}  // namespace tav
