// The chips step: every model and package of the product catalogue, with where the model's
// code lies, so that a program can be checked against its chip before a Writer is attached.
#include <algorithm>
#include <ostream>

#include "cli/steps.h"
#include "config/product_table.h"
#include "image/program_images.h"

namespace tav::cli {

std::vector<std::string> ChipLines() {
    // The IC type lists of the configuration dialog, with the models that writer.cfg may add.
    std::vector<std::string> offered = product::KrTypeList({"KR3142", "60Q", "41Q"});
    for (const std::string& name : product::VtTypeList()) offered.push_back(name);
    std::size_t nameWidth = 0;
    for (int code = 0; code < kProductCount; ++code)
        nameWidth = std::max(
            nameWidth, std::string(product::Row(static_cast<std::uint8_t>(code))->name).size());
    std::vector<std::string> lines;
    for (int code = 0; code < kProductCount; ++code) {
        const auto type = static_cast<std::uint8_t>(code);
        const ProductRow* row = product::Row(type);
        std::string packages;
        for (const std::string& package : product::PackageList(type)) {
            if (package == kSelectEntry) continue;
            packages += (packages.empty() ? "" : ",") + package;
        }
        // A type the configuration dialog cannot show is named, but type= cannot choose it.
        if (!product::DialogData(type) ||
            std::find(offered.begin(), offered.end(), row->name) == offered.end())
            packages = "(not offered)";
        std::string line = row->name;
        line.resize(nameWidth + 1, ' ');
        line += packages;
        if (line.size() < nameWidth + 35) line.resize(nameWidth + 35, ' ');
        line += "  code " + CodeWindowText(type, row->romSize);
        lines.push_back(line);
    }
    return lines;
}

namespace {

StepOutcome Chips(StepContext& c, const Step&) {
    for (const std::string& line : ChipLines()) c.out << line << "\n";
    c.out.flush();
    return StepOutcome::Ok;
}

const StepRegistrar kChipsStep(
    "chips", "chips          lists every model and package with its code window (no Writer)", Chips,
    TakesNoValue);

}  // namespace

}  // namespace tav::cli
