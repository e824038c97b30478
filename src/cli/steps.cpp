/*
 * Shared helpers for the steps: the registry that StepRegistrar fills, error reporting, list
 * selection in dialogs, value checks, and parsing of NAME=VALUE words and separated lists.
 */
#include "cli/steps.h"

#include <algorithm>
#include <cctype>

namespace tav::cli {

// A function-local static is built on its first call. Registrars constructed during static
// initialisation in other files therefore find the table ready.
std::map<std::string, StepInfo>& StepTable() {
    static std::map<std::string, StepInfo> table;
    return table;
}

// Returns false so a caller can write return Fail(...).
bool Fail(StepContext& context, const std::string& why) {
    context.op.Err() << "tavwriter-cli: " << why << "\n";
    return false;
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::toupper(static_cast<unsigned char>(x)) ==
                      std::toupper(static_cast<unsigned char>(y));
           });
}

// Selects the first matching entry. With no match nothing is selected, and the message names the
// text and the list.
bool Choose(StepContext& context, WindowModel& dialog, int id, const std::string& text,
            const char* what, bool ignoreCase) {
    const auto& entries = dialog.Ctl(id).entries;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (ignoreCase ? SameIgnoringCase(entries[i], text) : entries[i] == text) {
            dialog.Select(id, static_cast<int>(i));
            return true;
        }
    }
    return Fail(context, text + " is not in the " + what + " list");
}

std::string TakesNoValue(StepContext&, const Step& step) {
    return step.hasValue ? step.name + " takes no value" : std::string();
}

// NAME= with nothing after it is refused just like a bare NAME.
std::string TakesFile(StepContext&, const Step& step) {
    return step.hasValue && !step.value.empty() ? std::string() : step.name + "= needs a file name";
}

// Unknown words show only names of up to 20 lowercase letters, digits or hyphens. So "lod=x"
// prints "lod=..." and "Key=1" prints "(not shown)".
std::string StepWord(const std::string& word) {
    const Step step = ParseStep(word);
    const auto it = StepTable().find(step.name);
    if (it != StepTable().end())
        return it->second.secret && step.hasValue ? step.name + "=..." : word;
    // A word that is no step may be a mistyped one, or a secret gone astray: its name is
    // shown only when it looks like a step's name, and its value never.
    const bool plain =
        !step.name.empty() && step.name.size() <= 20 &&
        step.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-") == std::string::npos;
    if (!plain) return "(not shown)";
    return step.hasValue ? step.name + "=..." : step.name;
}

// Splits at the first '=', so "a=b=c" gives name a and value b=c.
Step ParseStep(const std::string& word) {
    Step step;
    const auto eq = word.find('=');
    if (eq == std::string::npos) {
        step.name = word;
    } else {
        step.name = word.substr(0, eq);
        step.value = word.substr(eq + 1);
        step.hasValue = true;
    }
    return step;
}

// Every separator cuts, so "" gives one empty item and "a,,b" gives three. At npos, substr takes
// the rest of the text.
std::vector<std::string> SplitList(const std::string& text, char separator) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (true) {
        const auto end = text.find(separator, start);
        items.push_back(text.substr(start, end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return items;
}

}  // namespace tav::cli
