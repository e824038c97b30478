#pragma once
// A file system for tests: it passes every operation to the one installed before it, writes
// each into a journal ("open log.txt", "sync-data log.txt", "rename .tav-....tmp -> p.Tav",
// by file name), and fails a chosen one.  Installed while the object lives.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/file_system.h"

namespace tav::test {

class RecordingFiles final : public FileSystem {
  public:
    RecordingFiles();
    ~RecordingFiles() override;
    RecordingFiles(const RecordingFiles&) = delete;
    RecordingFiles& operator=(const RecordingFiles&) = delete;

    // The first operation whose journal entry is entry (ending in '*': begins with what comes
    // before it), after skip of them went through, fails with error without being carried
    // out; a write that fails writes the first half of its bytes first (a disk that fills up
    // in the middle of a line).  With always, every later one fails too.
    void Fail(const std::string& entry, std::error_code error, bool always = false, int skip = 0);
    // Runs before each open, with the file about to be opened.
    void BeforeOpen(std::function<void(const std::filesystem::path&)> hook) {
        beforeOpen_ = std::move(hook);
    }
    // Adds an entry of the test's own (what the operator was shown, say) to the journal.
    void Note(const std::string& entry) { journal_.push_back(entry); }

    const std::vector<std::string>& Journal() const { return journal_; }
    // Position of the first entry equal to entry at or after from; -1 when there is none.
    int Find(const std::string& entry, int from = 0) const;
    // The entries that begin with prefix, in order.
    std::vector<std::string> Entries(const std::string& prefix) const;
    void Clear() { journal_.clear(); }

    std::error_code Open(const std::filesystem::path& file, const OpenRequest& request,
                         Handle& handle) override;
    std::error_code Facts(Handle handle, FileFacts& facts) override;
    std::error_code Read(Handle handle, char* buffer, std::size_t size, std::size_t& read) override;
    std::error_code Write(Handle handle, std::string_view bytes, std::size_t& written) override;
    std::error_code Resize(Handle handle, std::uint64_t size) override;
    std::error_code SetPermissions(Handle handle, std::uint32_t permissions) override;
    std::error_code Lock(Handle handle) override;
    std::error_code SyncData(Handle handle) override;
    std::error_code Sync(Handle handle) override;
    std::error_code Close(Handle handle) override;
    std::error_code PathFacts(const std::filesystem::path& file, FileFacts& facts) override;
    std::error_code ReadLink(const std::filesystem::path& link,
                             std::filesystem::path& target) override;
    std::error_code Rename(const std::filesystem::path& from,
                           const std::filesystem::path& to) override;
    std::error_code Remove(const std::filesystem::path& file) override;
    std::error_code MakeFolder(const std::filesystem::path& folder) override;
    std::error_code SyncFolder(const std::filesystem::path& folder) override;
    std::uint32_t NewFilePermissions() override;

  private:
    // Journals entry; true when it is to fail (error set).
    bool Record(const std::string& entry, std::error_code& error);
    std::string NameOf(Handle handle) const;

    FileSystem* inner_;
    std::vector<std::string> journal_;
    std::map<Handle, std::string> names_;
    struct Failure {
        std::string entry;
        std::error_code error;
        bool always = false;
        int skip = 0;
        bool used = false;
    };
    std::vector<Failure> failures_;
    std::function<void(const std::filesystem::path&)> beforeOpen_;
};

}  // namespace tav::test
