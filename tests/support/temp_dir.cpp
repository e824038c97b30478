/*
 * Makes and removes each test's temporary folder and gives whole-file helpers that read and write
 * in binary, so bytes pass unchanged. Plant puts a folder or a FIFO where a test expects a file.
 */
#include "support/temp_dir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

#include "support/posix_bits.h"

namespace tav::test {

TempDir::TempDir() {
    std::random_device seed;
    std::mt19937_64 random(seed());
    // Random names make a clash unlikely. create_directory returns false for a name that already
    // exists, so up to 100 names are tried before throwing.
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto candidate =
            std::filesystem::temp_directory_path() / ("tavwriter-test-" + std::to_string(random()));
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

std::vector<unsigned char> ReadBytes(const std::filesystem::path& path) {
    const std::string text = ReadFile(path);
    return std::vector<unsigned char>(text.begin(), text.end());
}

void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

const char* Name(NotAFile kind) {
    return kind == NotAFile::Folder ? "folder" : "FIFO";
}

// The parent folders are made first, so a nested path can be planted in a fresh folder.
void Plant(const std::filesystem::path& path, NotAFile kind) {
    std::filesystem::create_directories(path.parent_path());
    if (kind == NotAFile::Folder) {
        std::filesystem::create_directory(path);
    } else if (MakeFifo(path, 0600) != 0) {
        throw std::runtime_error("cannot make a FIFO at " + path.string());
    }
}

}  // namespace tav::test
