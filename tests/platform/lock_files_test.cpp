/*
 * Checks the lock files that keep stations apart. LockFiles turns a key into one lock-file name
 * inside its folder and holds at most one key at a time, answering Held, InUse or Failed with a
 * reason; WorkFolderLockFile holds a fixed-name lock inside a work folder. Two holder objects in
 * one process stand in for two stations. Symlinks, directories and FIFOs under the lock name must
 * fail at once without touching what they point to.
 */
#include "platform/lock_files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "support/posix_bits.h"
#include "support/temp_dir.h"

namespace tav::platform {
namespace {

// The name is tavwriter-, the key and .lock; slashes, spaces, percent signs and control or high
// bytes become %XX in capitals, so a key cannot leave the folder, and a%20b, whose percent becomes
// %25, cannot share the name of a b.
TEST(LockFiles, NamesStayInTheFolderAndNeverShareAFile) {
    struct Case {
        const char* key;
        const char* name;
    };
    const Case cases[] = {
        {"sim-0", "tavwriter-sim-0.lock"},
        {"1-2.3", "tavwriter-1-2.3.lock"},
        {"../../etc/x", "tavwriter-..%2F..%2Fetc%2Fx.lock"},
        {"a b%", "tavwriter-a%20b%25.lock"},
        {"a%20b", "tavwriter-a%2520b.lock"},
        {"\n\xff", "tavwriter-%0A%FF.lock"},
    };
    for (const Case& c : cases) EXPECT_EQ(LockFiles::FileName(c.key), c.name) << c.key;
}

TEST(LockFiles, OneHolderPerKeyUntilItLetsGo) {
    test::TempDir dir;
    // Two holders in one process lock through descriptors of their own, as two processes do.
    LockFiles station(dir / "locks"), other(dir / "locks");
    // The reason is written only on failure; it is still empty after all these Held and InUse
    // answers.
    std::string reason;
    EXPECT_EQ(station.Hold("sim-1", reason), LockResult::Held);
    EXPECT_EQ(station.Hold("sim-1", reason), LockResult::Held);  // again: still held
    EXPECT_EQ(other.Hold("sim-1", reason), LockResult::InUse);
    EXPECT_EQ(other.Hold("sim-2", reason), LockResult::Held);
    // Holding another key lets go of the first.
    EXPECT_EQ(station.Hold("sim-3", reason), LockResult::Held);
    EXPECT_EQ(other.Hold("sim-1", reason), LockResult::Held);
    EXPECT_EQ(station.Hold("sim-1", reason), LockResult::InUse);
    // Release frees the key without a new one being held.
    other.Release();
    EXPECT_EQ(station.Hold("sim-1", reason), LockResult::Held);
    EXPECT_EQ(reason, "");
}

TEST(LockFiles, WhatCannotBeLockedSaysWhy) {
    test::TempDir dir;
    test::WriteFile(dir / "target", "keep");
    // The link points at a real file whose contents are checked at the end: failing must not write
    // through it.
    std::filesystem::create_symlink(dir / "target", dir / "tavwriter-sim-0.lock");
    std::filesystem::create_directory(dir / "tavwriter-sim-1.lock");
    test::WriteFile(dir / "file", "");
    struct Case {
        std::filesystem::path folder;
        std::string key;
        std::string reasonPart;
    };
    // Rows: a symlink, a directory, a folder under a regular file, no folder at all, and a
    // 300-character key, whose name would be 315 characters long.
    const Case cases[] = {
        {dir.Path(), "sim-0", "tavwriter-sim-0.lock"},  // a link is never followed
        {dir.Path(), "sim-1", "is not a regular file"},
        {dir / "file" / "locks", "sim-0", "cannot be made"},
        {{}, "sim-0", "--lock-dir"},
        {dir.Path(), std::string(300, 'k'), "too long"},
    };
    for (const Case& c : cases) {
        // The key is cut to 10 characters so the long row keeps the trace readable.
        SCOPED_TRACE(c.folder.string() + " " + c.key.substr(0, 10));
        LockFiles locks(c.folder);
        std::string reason;
        EXPECT_EQ(locks.Hold(c.key, reason), LockResult::Failed);
        EXPECT_NE(reason.find(c.reasonPart), std::string::npos) << reason;
    }
    EXPECT_EQ(test::ReadFile(dir / "target"), "keep");
}

// Guards against a FIFO planted in the shared lock folder blocking every station for ever.
TEST(LockFiles, AFifoUnderTheNameIsRefusedAtOnce) {
    test::TempDir dir;
    const auto fifo = dir / LockFiles::FileName("sim-0");
    ASSERT_EQ(test::MakeFifo(fifo, 0666), 0);
    LockFiles locks(dir.Path());
    std::string reason;
    // Hold runs on its own thread so that an open blocking on the FIFO shows as a 20-second
    // timeout rather than a hung test.
    auto held = std::async(std::launch::async, [&] { return locks.Hold("sim-0", reason); });
    if (held.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        ADD_FAILURE() << "Hold waits on the FIFO";
        // A writer lets the blocked open return, so that the test can end.
        const int fd = test::OpenFifo(fifo, test::FifoEnd::WriteWaiting);
        held.wait();
        test::CloseFd(fd);
    }
    EXPECT_EQ(held.get(), LockResult::Failed);
    EXPECT_NE(reason.find("is not a regular file"), std::string::npos) << reason;
}

TEST(WorkFolderLockFile, OneStationPerFolder) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "fifo");
    // The FIFO sits where the lock file of the folder dir/fifo would be.
    ASSERT_EQ(test::MakeFifo((dir / "fifo" / WorkFolderLockFile::kFileName), 0666), 0);
    std::string reason;
    {
        WorkFolderLockFile station, other;
        EXPECT_EQ(station.Hold(dir.Path().string(), reason), LockResult::Held);
        EXPECT_EQ(other.Hold(dir.Path().string(), reason), LockResult::InUse);
        // The same folder by another path is the same lock.
        EXPECT_EQ(other.Hold((dir / "fifo" / "..").string(), reason), LockResult::InUse);
        EXPECT_EQ(other.Hold((dir / "fifo").string(), reason), LockResult::Failed);
        EXPECT_NE(reason.find("is not a regular file"), std::string::npos) << reason;
    }
    // Gone with its holder.
    WorkFolderLockFile next;
    EXPECT_EQ(next.Hold(dir.Path().string(), reason), LockResult::Held);
}

}  // namespace
}  // namespace tav::platform
