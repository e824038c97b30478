#pragma once
// A fresh folder below the system's temporary folder, removed with the object.
#include <filesystem>
#include <string>
#include <vector>

namespace tav::test {

class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  private:
    std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);
std::vector<unsigned char> ReadBytes(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& content);

// What a test puts in place of a file the program reads: neither may hang the read or pass for
// an empty file.
enum class NotAFile { Folder, Fifo };
const char* Name(NotAFile kind);
// Makes path a folder or a FIFO without a writer.
void Plant(const std::filesystem::path& path, NotAFile kind);

}  // namespace tav::test
