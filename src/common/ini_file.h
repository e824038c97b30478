#pragma once
// INI files with the behaviour of the Windows profile functions, which wrote the project and
// CFG files this program must keep reading and writing:
//  - section and key names match without regard to case;
//  - a write replaces the key's value in place, or appends the key to its section, or appends
//    the section to the file; lines are written with CR LF;
//  - a read skips blanks around the value; a missing key gives the default;
//  - an integer read skips leading blanks, takes "0x" as hexadecimal, takes a leading '-' and
//    keeps the 32-bit pattern ("-16" reads as 0xFFFFFFF0), and stops at the first non-digit.
// CR LF and LF are both accepted when reading.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tav {

// An INI file held in memory, for reading or writing many keys at once.
class IniDocument {
  public:
    IniDocument() = default;
    // Parses text; CR LF and LF both end lines.
    static IniDocument Parse(std::string_view text);
    // Loads a file; a missing or unreadable file gives an empty document.
    static IniDocument Load(const std::filesystem::path& path);

    // The value, blanks around it removed, or nothing when the section or key is missing.
    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    // Replaces the key in place, or appends it to its section, or appends the section.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    // Removes a key; true when it was there.
    bool Remove(std::string_view section, std::string_view key);
    bool HasSection(std::string_view section) const;
    // Key names of a section in file order.
    std::vector<std::string> Keys(std::string_view section) const;

    // The text with CR LF line ends.
    std::string Text() const;
    // Writes the file; false when it cannot be written.
    bool Save(const std::filesystem::path& path) const;

  private:
    struct Line {
        std::string text;     // the raw line without its line end
        std::string section;  // for a section header: its name; else the section it belongs to
        bool header = false;
    };
    int FindKey(std::string_view section, std::string_view key) const;
    int FindHeader(std::string_view section) const;
    // Where each key and each section's first header stand, so that a file of thousands of
    // keys is read and written in one pass.  Built on first use; appending at the end keeps
    // it, any other change of the line order drops it.
    void BuildIndex() const;
    void IndexLine(std::size_t i) const;
    std::vector<Line> lines_;
    mutable bool indexed_ = false;
    mutable std::unordered_map<std::string, int> keys_;     // "section\nkey", lower case
    mutable std::unordered_map<std::string, int> headers_;  // section, lower case
    mutable int lastHeader_ = -1;
};

// The same semantics, one call per key, as the program files use them.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value);
// At most size - 1 characters are returned (size 0 returns nothing).
std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view fallback,
                              std::size_t size = 4096);
std::uint32_t ReadProfileInt(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::uint32_t fallback);

// The integer rule of the profile functions applied to a value text.
std::uint32_t ProfileIntFromText(std::string_view text);
// The same number, but only when the text is nothing else: blanks, an optional sign, then
// decimal digits or "0x" and hexadecimal digits that fit 32 bits, then blanks.  Nothing for a
// text that is empty, cut short or holds anything more.
std::optional<std::uint32_t> WholeProfileInt(std::string_view text);

}  // namespace tav
