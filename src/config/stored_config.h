#pragma once
// A configuration that arrives in a file (a CFG file or a project file) is taken only when the
// configuration dialog and its check could have set every value of it.  The rules are the
// dialog's own: its package lists and pin rows, its rolling-code checks and the option word
// the check derives from the type, the package, the pins and the option bits.
#include <optional>
#include <string>

namespace tav {

struct SessionSettings;

// The first stored value the dialog would never have set: its key and the value as read.
struct StoredConfigFault {
    std::string key;
    std::string value;
};

enum class StoredConfigScope {
    Choice,   // what a CFG file holds: type, package, pins, rolling code, option bits
    Derived,  // also what the check derives from them: sizes, pin count, option word
};

// Nothing when every value is one the dialog allows for the stored type.
std::optional<StoredConfigFault> CheckStoredConfig(const SessionSettings& stored,
                                                   StoredConfigScope scope);

// The operator's texts for a file of this kind ("project", "CFG") whose key is refused.
std::string StoredValueRefused(const char* fileKind, const StoredConfigFault& fault);
std::string StoredKeyMissing(const char* fileKind, const std::string& key, const char* section);
std::string StoredValueNotWhole(const char* fileKind, const std::string& key,
                                const std::string& value);

}  // namespace tav
