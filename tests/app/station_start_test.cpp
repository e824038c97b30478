/*
 * Tests StartStation, which returns an empty text when the station may start in a working folder
 * and otherwise the message for the operator. The folder lock is injected as a WorkFolderLock, so
 * each case chooses the lock result with FakeFolderLock and checks which folder was asked for. A
 * second case shows that exit leaves a linked User's target untouched.
 */
#include "app/station_start.h"

#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "support/main_window_fixture.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

// Returns the result fixed at construction and records the folder it was asked to hold.
class FakeFolderLock : public WorkFolderLock {
  public:
    explicit FakeFolderLock(LockResult result) : result_(result) {}
    LockResult Hold(const std::string& folder, std::string& reason) override {
        held = folder;
        // Only a failed lock gives a reason, which the message shows after a colon.
        if (result_ == LockResult::Failed) reason = "Read-only file system";
        return result_;
    }
    std::string held;

  private:
    LockResult result_;
};

// Guards against two stations sharing a working folder, and a linked User whose files the
// window's exit would delete.
TEST(StationStart, TheFolderIsTheStationsAloneAndUserIsAFolderOfItsOwn) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "elsewhere");
    const std::string base = (dir / "base").string();
    const std::string user = (dir / "base" / "User").string();
    // UserLinked points User at an existing folder, UserDangling at a path that does not exist,
    // LogLinked makes Log a directory link.
    enum Layout { Plain, UserLinked, LogLinked, UserDangling };
    const struct {
        Layout layout;
        LockResult lock;
        std::string message;
    } cases[] = {
        {Plain, LockResult::Held, ""},
        {LogLinked, LockResult::Held, ""},  // a share for the logs stays allowed
        {Plain, LockResult::InUse,
         "The working folder " + base +
             " is in use by another Tav Writer station.\nGive each station a working folder "
             "of its own."},
        {Plain, LockResult::Failed,
         "The working folder " + base + " cannot be locked: Read-only file system"},
        {UserLinked, LockResult::Held,
         "The User folder " + user +
             " is a symbolic link.\nThe program empties User when it closes; make User a "
             "folder of its own."},
        {UserDangling, LockResult::Held,
         "The User folder " + user +
             " is a symbolic link.\nThe program empties User when it closes; make User a "
             "folder of its own."},
    };
    // The base folder is rebuilt each round so no link carries over from the previous case.
    for (const auto& c : cases) {
        std::filesystem::remove_all(dir / "base");
        std::filesystem::create_directory(dir / "base");
        if (c.layout == UserLinked) std::filesystem::create_symlink(dir / "elsewhere", user);
        if (c.layout == UserDangling) std::filesystem::create_symlink(dir / "gone", user);
        if (c.layout == LogLinked)
            std::filesystem::create_directory_symlink(dir / "elsewhere", dir / "base" / "Log");
        FakeFolderLock lock(c.lock);
        EXPECT_EQ(StartStation(dir / "base", lock), c.message) << c.layout;
        // Hold is asked for the base folder in every case, the refused link layouts included.
        EXPECT_EQ(lock.held, base);
    }
}

// Exit with User linked elsewhere still ends the window, and the file in the link's target keeps
// its content.
TEST(StationStart, ExitLeavesTheFilesOfALinkedUserAlone) {
    test::MainWindowFixture window;
    std::filesystem::create_directory(window.dir / "elsewhere");
    test::WriteFile(window.dir / "elsewhere" / "data.bin", "keep");
    std::filesystem::create_directory_symlink(window.dir / "elsewhere", window.dir / "User");
    window.main.Click(main_ids::kExit);
    EXPECT_TRUE(window.main.Ended());
    EXPECT_EQ(test::ReadFile(window.dir / "elsewhere" / "data.bin"), "keep");
}

}  // namespace
}  // namespace tav
