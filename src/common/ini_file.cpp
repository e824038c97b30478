/*
 * Keeps an INI file as a vector of raw lines, each tagged with its section, so a read-modify-write
 * leaves every untouched line, comment and blank as it was. Parse splits the text into lines. Get,
 * Set and Remove find lines through lower-cased hash maps, which BuildIndex fills lazily and Set's
 * appends extend line by line. Any insertion or removal in the middle clears indexed_, so the next
 * lookup rebuilds the maps. The free profile functions load the whole file, act on one key and,
 * for a write, save through WriteFileAtomically.
 */
#include "common/ini_file.h"

#include <algorithm>
#include <cctype>

#include "common/file_io.h"

namespace tav {

namespace {

// Only space, tab, CR and LF count as blanks; other control characters stay part of a name or
// value.
std::string_view Trim(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// Compares byte by byte through std::tolower; a different length never matches, whatever the case.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

// A newline separates the parts, and Parse splits lines on it, so no parsed name holds one:
// section "ab" with key "c" cannot meet section "a" with key "bc".
std::string KeyName(std::string_view section, std::string_view key) {
    std::string name = Lower(section);
    name += '\n';
    name += Lower(key);
    return name;
}

// For a "key=value" line: the key, trimmed.
std::optional<std::string_view> KeyOf(std::string_view line) {
    // Comment lines (';') and headers are no keys, even when they hold '='.
    const std::string_view trimmed = Trim(line);
    if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '[') return std::nullopt;
    const auto eq = line.find('=');
    // A line without '=' is no key line; Keys and the index skip it, but it stays in the text.
    if (eq == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(0, eq));
}

// The value of a "key=value" line, blanks removed, and one pair of enclosing quotes removed
// as the profile functions do.
std::string ValueOf(std::string_view line) {
    // Only lines that KeyOf accepted reach here, so the '=' is always found. A value "a b" in
    // double quotes becomes a b, while 'x" keeps both marks because they differ.
    std::string_view value = Trim(line.substr(line.find('=') + 1));
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return std::string(value);
}

std::optional<std::string_view> HeaderOf(std::string_view line) {
    const std::string_view trimmed = Trim(line);
    // Text after ']' is ignored, so "[Main] ; note" names Main; "[Main" without ']' is an ordinary
    // line.
    if (trimmed.size() < 2 || trimmed.front() != '[') return std::nullopt;
    const auto close = trimmed.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    // close is at least 1 because trimmed[0] is '[', so "[]" gives an empty name.
    return Trim(trimmed.substr(1, close - 1));
}

}  // namespace

// current carries the last header's name to each following line; lines before the first header get
// an empty section name.
IniDocument IniDocument::Parse(std::string_view text) {
    IniDocument doc;
    std::string current;
    std::size_t start = 0;
    // A last line without a newline still becomes a line. A trailing newline adds no empty line,
    // because start then equals text.size(). Text() ends every line with CR LF, so "a\nb" comes
    // back as "a\r\nb\r\n".
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view raw = text.substr(start, end - start);
        // Only one CR is dropped, so CR LF and LF both end lines; a lone CR inside a line stays in
        // its text.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Line line{std::string(raw), current, false};
        if (auto header = HeaderOf(raw)) {
            current = std::string(*header);
            line.section = current;
            line.header = true;
        }
        doc.lines_.push_back(std::move(line));
        start = end + 1;
    }
    return doc;
}

IniDocument IniDocument::Load(const std::filesystem::path& path) {
    std::string content;
    if (!ReadRegularFile(path, content)) return {};
    return Parse(content);
}

void IniDocument::IndexLine(std::size_t i) const {
    const Line& line = lines_[i];
    if (line.header) {
        // try_emplace keeps the first header of a repeated section, so Set appends to the first
        // [X] block. lastHeader_ ends as the last header of the whole file, which Set uses to spot
        // the section that runs to the end.
        headers_.try_emplace(Lower(line.section), static_cast<int>(i));
        lastHeader_ = static_cast<int>(i);
    } else if (const auto name = KeyOf(line.text)) {
        // The first of a repeated key is the one the profile functions find.
        keys_.try_emplace(KeyName(line.section, *name), static_cast<int>(i));
    }
}

// The maps are mutable, so const lookups may fill them on demand; indexed_ prevents a second
// rebuild.
void IniDocument::BuildIndex() const {
    if (indexed_) return;
    keys_.clear();
    headers_.clear();
    lastHeader_ = -1;
    for (std::size_t i = 0; i < lines_.size(); ++i) IndexLine(i);
    indexed_ = true;
}

// Returns -1 when missing. Otherwise it gives the first occurrence, even when a later block of the
// same section repeats the key.
int IniDocument::FindKey(std::string_view section, std::string_view key) const {
    BuildIndex();
    const auto it = keys_.find(KeyName(section, key));
    return it == keys_.end() ? -1 : it->second;
}

int IniDocument::FindHeader(std::string_view section) const {
    BuildIndex();
    const auto it = headers_.find(Lower(section));
    return it == headers_.end() ? -1 : it->second;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const {
    const int i = FindKey(section, key);
    if (i < 0) return std::nullopt;
    return ValueOf(lines_[static_cast<std::size_t>(i)].text);
}

// Scans the lines rather than the index: it costs a pass, but it never depends on indexed_.
bool IniDocument::HasSection(std::string_view section) const {
    return std::any_of(lines_.begin(), lines_.end(),
                       [&](const Line& l) { return l.header && SameName(l.section, section); });
}

// Walks every block that has the section's name, so a section split over two headers gives the
// keys of both, duplicates included.
std::vector<std::string> IniDocument::Keys(std::string_view section) const {
    std::vector<std::string> keys;
    bool inside = false;
    for (const Line& line : lines_) {
        if (line.header) {
            inside = SameName(line.section, section);
            continue;
        }
        if (!inside) continue;
        if (auto name = KeyOf(line.text)) keys.emplace_back(*name);
    }
    return keys;
}

// Key and value are stored as given, with no blanks or quotes added; a value with leading blanks
// reads back without them.
void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value) {
    std::string text;
    text.reserve(key.size() + value.size() + 1);
    text.append(key).append(1, '=').append(value);
    const int found = FindKey(section, key);
    // Replacing in place keeps the line's position and its keys_ entry, so the index stays valid.
    if (found >= 0) {
        lines_[static_cast<std::size_t>(found)].text = std::move(text);
        return;
    }
    const int header = FindHeader(section);
    // A new section goes at the very end, after any trailing blanks. Both lines are indexed as
    // they are appended, which also moves lastHeader_ to the new header, so no rebuild is needed.
    if (header < 0) {
        std::string headerText;
        headerText.reserve(section.size() + 2);
        headerText.append(1, '[').append(section).append(1, ']');
        lines_.push_back(Line{std::move(headerText), std::string(section), true});
        IndexLine(lines_.size() - 1);
        lines_.push_back(Line{std::move(text), std::string(section), false});
        IndexLine(lines_.size() - 1);
        return;
    }
    // Append after the last key line of the section (blank lines after it stay after it).
    std::size_t insertAt;
    // Example: with lines [A], a=1, blank, blank, and [A] the last header, insertAt steps back
    // from 4 to 2. The new key lands after a=1 and the blanks stay at the end.
    if (header == lastHeader_) {
        // The last section runs to the end of the file: look back over its trailing blanks.
        insertAt = lines_.size();
        while (insertAt > static_cast<std::size_t>(header) + 1 &&
               Trim(lines_[insertAt - 1].text).empty())
            --insertAt;
    } else {
        // A middle section ends at the next header, and insertAt follows its last non-blank line,
        // comments included. For [A], a=1, blank, [B], insertAt becomes 2.
        insertAt = static_cast<std::size_t>(header) + 1;
        for (std::size_t i = insertAt; i < lines_.size() && !lines_[i].header; ++i)
            if (!Trim(lines_[i].text).empty()) insertAt = i + 1;
    }
    // The existing header's stored name is used, so the new line carries the file's spelling
    // rather than the caller's.
    const std::string name = lines_[static_cast<std::size_t>(header)].section;
    // Inserting at the end shifts no line, so indexing just this line keeps the maps right. An
    // insert in the middle moves later lines, so it forces a rebuild.
    if (insertAt == lines_.size()) {
        lines_.push_back(Line{std::move(text), name, false});
        IndexLine(lines_.size() - 1);
        return;
    }
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt),
                  Line{std::move(text), name, false});
    indexed_ = false;
}

bool IniDocument::Remove(std::string_view section, std::string_view key) {
    const int found = FindKey(section, key);
    if (found < 0) return false;
    // Only the first occurrence is removed; after the forced rebuild, a repeated key shows its
    // next copy.
    lines_.erase(lines_.begin() + found);
    indexed_ = false;
    return true;
}

std::string IniDocument::Text() const {
    std::string text;
    for (const Line& line : lines_) {
        text += line.text;
        // Every line, the last one included, ends with CR LF.
        text += "\r\n";
    }
    return text;
}

bool IniDocument::Save(const std::filesystem::path& path) const {
    // Through a temporary file: a save that fails leaves the earlier file as it was.
    return WriteFileAtomically(path, Text());
}

// Loads the whole file, changes one key and saves all of it atomically, so writing many keys is
// cheaper through one IniDocument.
bool WriteProfileString(const std::filesystem::path& file, std::string_view section,
                        std::string_view key, std::string_view value) {
    IniDocument doc = IniDocument::Load(file);
    doc.Set(section, key, value);
    return doc.Save(file);
}

std::string ReadProfileString(const std::filesystem::path& file, std::string_view section,
                              std::string_view key, std::string_view fallback, std::size_t size) {
    // size counts a terminator, as the profile functions do: size 1 returns "" and size 4 keeps at
    // most three characters, fallback included.
    if (size == 0) return {};
    std::string value = IniDocument::Load(file).Get(section, key).value_or(std::string(fallback));
    if (value.size() > size - 1) value.resize(size - 1);
    return value;
}

// Never fails: digits are read up to the first non-digit and the rest is ignored, so "12abc" gives
// 12, "abc" gives 0 and "0x1F" gives 31. A value too large for 32 bits wraps modulo 2^32.
std::uint32_t ProfileIntFromText(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    std::uint32_t value = 0;
    // "0x" with no digit after it reads as 0, because the loop stops at once.
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        for (i += 2; i < text.size() && std::isxdigit(static_cast<unsigned char>(text[i])); ++i)
            value = value * 16u +
                    (std::isdigit(static_cast<unsigned char>(text[i]))
                         ? static_cast<std::uint32_t>(text[i] - '0')
                         : static_cast<std::uint32_t>(
                               std::tolower(static_cast<unsigned char>(text[i])) - 'a' + 10));
    } else {
        for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
            value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
    }
    // Unsigned negation keeps the 32-bit two's-complement pattern.
    return negative ? 0u - value : value;
}

// Unlike ProfileIntFromText, this refuses a bare sign, a bare "0x", any stray character and any
// value above 0xFFFFFFFF.
std::optional<std::uint32_t> WholeProfileInt(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    const bool hex = text.size() > 1 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    if (hex) text.remove_prefix(2);
    if (text.empty()) return std::nullopt;
    // Sixty-four bits plus a check after each digit catch overflow before it wraps: "4294967296"
    // fails at its last digit.
    std::uint64_t value = 0;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (hex ? !std::isxdigit(u) : !std::isdigit(u)) return std::nullopt;
        const unsigned digit =
            std::isdigit(u) ? unsigned(c - '0') : unsigned(std::tolower(u) - 'a' + 10);
        value = value * (hex ? 16u : 10u) + digit;
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    // A negative value must fit the signed 32-bit range: "-2147483648" gives 0x80000000,
    // "-2147483649" is refused, and "-0" gives 0.
    if (negative && value > 0x80000000u) return std::nullopt;
    const auto result = static_cast<std::uint32_t>(value);
    return negative ? 0u - result : result;
}

std::uint32_t ReadProfileInt(const std::filesystem::path& file, std::string_view section,
                             std::string_view key, std::uint32_t fallback) {
    // A key that is present with an empty value reads as 0, not as the fallback.
    const auto value = IniDocument::Load(file).Get(section, key);
    return value ? ProfileIntFromText(*value) : fallback;
}

}  // namespace tav
