/*
 * Holds the one program-wide FileSystem pointer that Files() hands to the file helpers. Until
 * InstallFileSystem sets an adapter, Files() returns a fallback whose every operation fails with
 * std::errc::function_not_supported. InstallFileSystem swaps the pointer and returns the previous
 * one, so a test can put its recording adapter in front and later put the earlier one back.
 */
#include "common/file_system.h"

namespace tav {

namespace {

// Stands in until a program installs its file system: every operation fails, so a program
// that forgot the installation loses no file without saying so.
class NoFileSystem final : public FileSystem {
  public:
    std::error_code Open(const std::filesystem::path&, const OpenRequest&, Handle&) override {
        return Missing();
    }
    std::error_code Facts(Handle, FileFacts&) override { return Missing(); }
    std::error_code Read(Handle, char*, std::size_t, std::size_t&) override { return Missing(); }
    std::error_code Write(Handle, std::string_view, std::size_t&) override { return Missing(); }
    std::error_code Resize(Handle, std::uint64_t) override { return Missing(); }
    std::error_code SetPermissions(Handle, std::uint32_t) override { return Missing(); }
    std::error_code Lock(Handle) override { return Missing(); }
    std::error_code SyncData(Handle) override { return Missing(); }
    std::error_code Sync(Handle) override { return Missing(); }
    std::error_code Close(Handle) override { return Missing(); }
    std::error_code PathFacts(const std::filesystem::path&, FileFacts&) override {
        return Missing();
    }
    std::error_code ReadLink(const std::filesystem::path&, std::filesystem::path&) override {
        return Missing();
    }
    std::error_code Rename(const std::filesystem::path&, const std::filesystem::path&) override {
        return Missing();
    }
    std::error_code Remove(const std::filesystem::path&) override { return Missing(); }
    std::error_code MakeFolder(const std::filesystem::path&) override { return Missing(); }
    std::error_code SyncFolder(const std::filesystem::path&) override { return Missing(); }
    // This is the one member that cannot report failure, so it gives a fixed owner-only 0600
    // instead of an error.
    std::uint32_t NewFilePermissions() override { return 0600; }

  private:
    static std::error_code Missing() {
        return std::make_error_code(std::errc::function_not_supported);
    }
};

// Static storage: the fallback exists before any caller, so Files() can always return a reference.
NoFileSystem noFiles;
FileSystem* installed = nullptr;

}  // namespace

FileSystem& Files() {
    // Null means nothing is installed, which includes after InstallFileSystem(nullptr); that call
    // therefore restores the failing fallback.
    return installed ? *installed : noFiles;
}

// Returning the earlier pointer lets installations nest: a recorder can forward to the returned
// adapter and reinstall it when done.
FileSystem* InstallFileSystem(FileSystem* files) {
    FileSystem* before = installed;
    installed = files;
    return before;
}

}  // namespace tav
