/*
 * Copies the secrets of the --secrets INI file into the CLI options. Each [Security] key is
 * lowercased, must pass IsSecurityField, and is appended to options.security in key order.
 * [Service] takes only code and password, in any case. The first other key stops the reading with
 * a message naming the file and key, never a value.
 */
#include "cli/secrets_file.h"

#include <cctype>

#include "common/ini_file.h"
#include "platform/private_file.h"

namespace tav::cli {

namespace {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string ReadSecretsFile(const std::string& file, CliOptions& options) {
    std::string content, error;
    if (!platform::ReadPrivateFile(file, content, error)) return "--secrets: " + error;
    const IniDocument doc = IniDocument::Parse(content);
    for (const std::string& key : doc.Keys("Security")) {
        // Lowercasing lets PNSA and pnsa name the same field; an absent value is stored as empty
        // text.
        const std::string field = Lower(key);
        if (!IsSecurityField(field))
            return "--secrets: " + file + ": [Security] has no field " + key +
                   " (pnsa, pcsa, password, e16key, appkey, blpassword, ocdpassword)";
        options.security.emplace_back(field, doc.Get("Security", key).value_or(""));
        options.securityGiven = true;
    }
    for (const std::string& key : doc.Keys("Service")) {
        const std::string name = Lower(key);
        if (name != "code" && name != "password")
            return "--secrets: " + file + ": [Service] takes code and password, not " + key;
        (name == "code" ? options.serviceCode : options.servicePassword) =
            doc.Get("Service", key).value_or("");
    }
    return {};
}

}  // namespace tav::cli
