#include "cli/steps.h"

namespace tav::cli {

std::map<std::string, StepInfo>& StepTable() {
    static std::map<std::string, StepInfo> table;
    return table;
}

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
