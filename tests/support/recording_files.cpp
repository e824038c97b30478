/*
 * Records and scripts file-system calls. Each call appends an entry of the form "verb filename" to
 * a journal, then either returns a failure registered with Fail or forwards to the file system
 * that was installed when the object was built. The constructor installs this object and the
 * destructor reinstalls the inner one, so lifetimes must nest. Handles are mapped to file names at
 * a successful Open and dropped at Close, which lets later entries name the file. Tests read the
 * journal with Find and Entries.
 */
#include "support/recording_files.h"

namespace tav::test {

RecordingFiles::RecordingFiles() : inner_(&Files()) {
    InstallFileSystem(this);
}

RecordingFiles::~RecordingFiles() {
    InstallFileSystem(inner_);
}

// An entry ending in '*' matches by prefix. skip lets that many matching calls pass before the
// failure fires. Without always, the failure fires once; with it, every later match fails too.
void RecordingFiles::Fail(const std::string& entry, std::error_code error, bool always, int skip) {
    failures_.push_back({entry, error, always, skip, false});
}

// Returns the index of the first exact match at or after from, or -1. Passing a previous result
// plus one checks the order of calls.
int RecordingFiles::Find(const std::string& entry, int from) const {
    for (int i = from; i < static_cast<int>(journal_.size()); ++i)
        if (journal_[static_cast<std::size_t>(i)] == entry) return i;
    return -1;
}

// For example, the prefix "write " collects every write entry in call order.
std::vector<std::string> RecordingFiles::Entries(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : journal_)
        if (entry.compare(0, prefix.size(), prefix) == 0) found.push_back(entry);
    return found;
}

bool RecordingFiles::Record(const std::string& entry, std::error_code& error) {
    // The entry is journaled before any failure is applied, so failed calls show in the journal
    // too. Failures are tried in the order they were registered, and the first that fires wins.
    journal_.push_back(entry);
    for (Failure& f : failures_) {
        // "open p*" matches "open p.h16" by comparing the entry's first five characters with the
        // pattern minus its '*'.
        const bool matches =
            !f.entry.empty() && f.entry.back() == '*'
                ? entry.compare(0, f.entry.size() - 1, f.entry, 0, f.entry.size() - 1) == 0
                : entry == f.entry;
        if (!matches || (f.used && !f.always)) continue;
        // With skip 1, the first matching call passes and decrements skip; the second one fails.
        if (f.skip > 0) {
            --f.skip;
            continue;
        }
        f.used = true;
        error = f.error;
        return true;
    }
    return false;
}

std::string RecordingFiles::NameOf(Handle handle) const {
    const auto it = names_.find(handle);
    // Handles never opened through this object, or already closed, are journaled as "?".
    return it == names_.end() ? "?" : it->second;
}

std::error_code RecordingFiles::Open(const std::filesystem::path& file, const OpenRequest& request,
                                     Handle& handle) {
    if (beforeOpen_) beforeOpen_(file);
    std::error_code error;
    // Only the file name is used, so same-named files in different folders share journal entries
    // and failures.
    if (Record("open " + file.filename().string(), error)) return error;
    error = inner_->Open(file, request, handle);
    // The name is recorded only for a handle the inner file system actually opened.
    if (!error) names_[handle] = file.filename().string();
    return error;
}

std::error_code RecordingFiles::Facts(Handle handle, FileFacts& facts) {
    std::error_code error;
    if (Record("facts " + NameOf(handle), error)) return error;
    return inner_->Facts(handle, facts);
}

std::error_code RecordingFiles::Read(Handle handle, char* buffer, std::size_t size,
                                     std::size_t& read) {
    std::error_code error;
    if (Record("read " + NameOf(handle), error)) return error;
    return inner_->Read(handle, buffer, size, read);
}

std::error_code RecordingFiles::Write(Handle handle, std::string_view bytes, std::size_t& written) {
    std::error_code error;
    // A scripted write failure still writes the first half of the bytes (5 of 10), imitating a
    // write cut short. written is left as the caller passed it.
    if (Record("write " + NameOf(handle), error)) {
        std::size_t half = 0;
        inner_->Write(handle, bytes.substr(0, bytes.size() / 2), half);
        return error;
    }
    return inner_->Write(handle, bytes, written);
}

std::error_code RecordingFiles::Resize(Handle handle, std::uint64_t size) {
    std::error_code error;
    if (Record("resize " + NameOf(handle), error)) return error;
    return inner_->Resize(handle, size);
}

std::error_code RecordingFiles::SetPermissions(Handle handle, std::uint32_t permissions) {
    std::error_code error;
    if (Record("chmod " + NameOf(handle), error)) return error;
    return inner_->SetPermissions(handle, permissions);
}

std::error_code RecordingFiles::Lock(Handle handle) {
    std::error_code error;
    if (Record("lock " + NameOf(handle), error)) return error;
    return inner_->Lock(handle);
}

std::error_code RecordingFiles::SyncData(Handle handle) {
    std::error_code error;
    if (Record("sync-data " + NameOf(handle), error)) return error;
    return inner_->SyncData(handle);
}

std::error_code RecordingFiles::Sync(Handle handle) {
    std::error_code error;
    if (Record("sync " + NameOf(handle), error)) return error;
    return inner_->Sync(handle);
}

std::error_code RecordingFiles::Close(Handle handle) {
    // The name is read and the mapping erased before recording, so the handle is forgotten even
    // when the close fails.
    const std::string name = NameOf(handle);
    names_.erase(handle);
    std::error_code error;
    // A failed close still closes.
    const bool fails = Record("close " + name, error);
    const std::error_code closed = inner_->Close(handle);
    return fails ? error : closed;
}

std::error_code RecordingFiles::PathFacts(const std::filesystem::path& file, FileFacts& facts) {
    std::error_code error;
    if (Record("path-facts " + file.filename().string(), error)) return error;
    return inner_->PathFacts(file, facts);
}

std::error_code RecordingFiles::ReadLink(const std::filesystem::path& link,
                                         std::filesystem::path& target) {
    std::error_code error;
    if (Record("read-link " + link.filename().string(), error)) return error;
    return inner_->ReadLink(link, target);
}

std::error_code RecordingFiles::Rename(const std::filesystem::path& from,
                                       const std::filesystem::path& to) {
    std::error_code error;
    // The entry names both files, so a failure must match on the full "rename a -> b" text or on a
    // prefix of it.
    if (Record("rename " + from.filename().string() + " -> " + to.filename().string(), error))
        return error;
    return inner_->Rename(from, to);
}

std::error_code RecordingFiles::Remove(const std::filesystem::path& file) {
    std::error_code error;
    if (Record("remove " + file.filename().string(), error)) return error;
    return inner_->Remove(file);
}

std::error_code RecordingFiles::MakeFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (Record("make-folder " + folder.filename().string(), error)) return error;
    return inner_->MakeFolder(folder);
}

std::error_code RecordingFiles::SyncFolder(const std::filesystem::path& folder) {
    std::error_code error;
    if (Record("sync-folder " + folder.filename().string(), error)) return error;
    return inner_->SyncFolder(folder);
}

// Forwarded without a journal entry, so this call can never be made to fail.
std::uint32_t RecordingFiles::NewFilePermissions() {
    return inner_->NewFilePermissions();
}

}  // namespace tav::test
