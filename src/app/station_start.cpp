#include "app/station_start.h"

#include "common/cformat.h"

namespace tav {

std::string StartStation(const std::filesystem::path& baseFolder, WorkFolderLock& lock) {
    const std::string folder = baseFolder.string();
    std::string reason;
    switch (lock.Hold(folder, reason)) {
        case LockResult::Held:
            break;
        case LockResult::InUse:
            return Format(start_texts::kFolderInUse, folder.c_str());
        case LockResult::Failed:
            return Format(start_texts::kFolderNotLocked, folder.c_str(), reason.c_str());
    }
    // Not followed: a link would make the emptying of User at exit reach another folder.
    std::error_code ec;
    const std::filesystem::path user = baseFolder / "User";
    if (std::filesystem::symlink_status(user, ec).type() == std::filesystem::file_type::symlink)
        return Format(start_texts::kUserIsLink, user.string().c_str());
    return {};
}

}  // namespace tav
