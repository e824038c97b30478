// The project file reader: any text either gives the set-up or is refused with ProjectError;
// a stored file name that is taken never leaves User.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/session_settings.h"
#include "project/project_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tav::SessionSettings settings;
    try {
        const auto content = tav::ReadProjectFile(text, settings);
        if (content) {
            if (const auto name = tav::StoredFileName(content->fileName)) {
                if (name->empty() || *name == "." || *name == ".." ||
                    name->find_first_of("/\\") != std::string::npos)
                    std::abort();
            }
        }
    } catch (const tav::ProjectError&) {
    }
    return 0;
}
