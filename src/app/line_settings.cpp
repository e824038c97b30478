#include "app/line_settings.h"

#include <cctype>

#include "app/service_settings.h"
#include "common/file_io.h"
#include "common/ini_file.h"

namespace tav {

namespace {

// Handed back as the reason when ReadLineSettings refuses the connection text.
constexpr char kPasswordRefused[] =
    "The line database is not used: [Line] Database in tavwriter.ini holds a password. Keep "
    "the password in the PostgreSQL password file (~/.pgpass) or service file instead.";

// A fixed set of blanks that does not depend on the locale.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// -1 marks a character that is not a hex digit; callers check for it before using the value.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A URI's component with its %XX escapes decoded, as libpq reads it.
std::string PercentDecoded(std::string_view text) {
    // A '%' needs two hex digits after it to be decoded: "pass%77ord" gives "password", while "%4"
    // at the end or "%zz" stay as written.
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
            HexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool UriHasPassword(std::string_view uri, std::size_t schemeEnd) {
    const std::string_view rest = uri.substr(schemeEnd);
    const std::size_t authorityEnd = rest.find_first_of("/?");
    const std::string_view authority = rest.substr(0, authorityEnd);
    const std::size_t at = authority.rfind('@');
    if (at != std::string_view::npos && authority.substr(0, at).find(':') != std::string_view::npos)
        return true;
    const std::size_t query = rest.find('?');
    if (query == std::string_view::npos) return false;
    std::string_view params = rest.substr(query + 1);
    while (!params.empty()) {
        const std::size_t amp = params.find('&');
        const std::string_view param = params.substr(0, amp);
        // Decoding the parameter's name first means an escaped "pass%77ord=..." is caught as well.
        if (PercentDecoded(param.substr(0, param.find('='))) == "password") return true;
        if (amp == std::string_view::npos) break;
        params.remove_prefix(amp + 1);
    }
    return false;
}

// Walks "keyword = value" pairs as libpq does: values may be quoted with single quotes, and a
// backslash takes the next character as it is.
bool KeywordsHavePassword(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i >= text.size()) break;
        std::string keyword;
        while (i < text.size() && text[i] != '=' && !IsBlank(text[i])) keyword += text[i++];
        while (i < text.size() && IsBlank(text[i])) ++i;
        if (i < text.size() && text[i] == '=') ++i;
        while (i < text.size() && IsBlank(text[i])) ++i;
        // The keyword is checked once its '=' is passed, so "password=" with an empty value also
        // counts.
        if (keyword == "password") return true;
        if (i < text.size() && text[i] == '\'') {
            ++i;
            while (i < text.size() && text[i] != '\'') i += text[i] == '\\' ? 2 : 1;
            ++i;
        } else {
            while (i < text.size() && !IsBlank(text[i])) i += text[i] == '\\' ? 2 : 1;
        }
    }
    return false;
}

}  // namespace

bool ConnectionHasPassword(std::string_view connection) {
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (connection.size() >= scheme.size() &&
            std::equal(scheme.begin(), scheme.end(), connection.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return UriHasPassword(connection, scheme.size());
    }
    return KeywordsHavePassword(connection);
}

bool ReadLineSettings(const std::filesystem::path& baseFolder, LineSettings& settings,
                      std::string& reason) {
    settings = {};
    std::string text;
    bool present = false;
    std::string error;
    // An unreadable file is not a refusal: the result is true, there is no database, and the error
    // stays in `unreadable`.
    if (!ReadRegularFileIfPresent(baseFolder / kServiceSettingsFile, text, present, &error)) {
        settings.unreadable = error;
        return true;
    }
    if (!present) return true;
    const IniDocument ini = IniDocument::Parse(text);
    settings.database = ini.Get(kLineSection, "Database").value_or("");
    settings.station = ini.Get(kLineSection, "Station").value_or("");
    settings.rollingWithoutDatabase =
        ProfileIntFromText(ini.Get(kLineSection, "RollingWithoutDatabase").value_or("0")) != 0;
    if (ConnectionHasPassword(settings.database)) {
        // Clearing the database makes Enabled() false; Station and the rolling setting stay as
        // they were read.
        settings.database.clear();
        reason = kPasswordRefused;
        return false;
    }
    return true;
}

// Host "pc7" and key "1-2" give "pc7/1-2"; a Station set in the ini wins over both.
std::string StationName(const LineSettings& settings, const std::string& hostName,
                        const std::string& writerKey) {
    if (!settings.station.empty()) return settings.station;
    if (writerKey.empty()) return hostName;
    return hostName + "/" + writerKey;
}

}  // namespace tav
