#include "common/file_io.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "support/posix_bits.h"
#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

const std::error_code kDiskFull = std::make_error_code(std::errc::no_space_on_device);

// The temporary file that saves of target use (a save of the bytes it already holds).
std::string TemporaryOf(const std::filesystem::path& target) {
    test::RecordingFiles files;
    EXPECT_TRUE(WriteFileAtomically(target, test::ReadFile(target)));
    const auto renames = files.Entries("rename ");
    if (renames.empty()) return {};
    return renames[0].substr(7, renames[0].find(' ', 7) - 7);
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNoTemporaryFile) {
    test::TempDir dir;
    const auto target = dir.Path() / "p.Tav";
    ASSERT_TRUE(WriteFileAtomically(target, "old"));
    ASSERT_TRUE(WriteFileAtomically(target, std::string("new\r\n\0x", 7)));
    EXPECT_EQ(test::ReadFile(target), std::string("new\r\n\0x", 7));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

TEST(WriteFileAtomically, AFailedWriteKeepsTheOldFileAndNamesTheTarget) {
    test::TempDir dir;
    const auto target = dir.Path() / "keep.cfg";
    ASSERT_TRUE(WriteFileAtomically(target, "good"));
    // A folder with that name in the way makes the rename fail.
    const auto blocked = dir.Path() / "sub";
    std::filesystem::create_directories(blocked / "x");
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(blocked, "bytes", &error));
    EXPECT_NE(error.find(blocked.string()), std::string::npos) << error;
    EXPECT_EQ(test::ReadFile(target), "good");
    // A folder that does not exist: nothing is created.
    EXPECT_FALSE(WriteFileAtomically(dir.Path() / "missing" / "f", "x", &error));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "missing"));
}

// The new bytes are on the disk before the name points at them, and the name is on the disk
// before the save reports success.
TEST(WriteFileAtomically, SyncsTheFileBeforeTheRenameAndTheFolderAfter) {
    test::TempDir dir;
    const auto target = dir.Path() / "p.Tav";
    test::WriteFile(target, "old");
    test::RecordingFiles files;
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    const auto renames = files.Entries("rename ");
    ASSERT_EQ(renames.size(), 1u);
    const std::string temp = renames[0].substr(7, renames[0].find(' ', 7) - 7);
    const int written = files.Find("write " + temp);
    const int synced = files.Find("sync " + temp);
    const int renamed = files.Find("rename " + temp + " -> p.Tav");
    const int folderSynced = files.Find("sync-folder " + dir.Path().filename().string());
    EXPECT_TRUE(written >= 0 && written < synced && synced < renamed && renamed < folderSynced)
        << ::testing::PrintToString(files.Journal());
    EXPECT_EQ(test::ReadFile(target), "new");
    // The temporary name is short, whatever the target's length.
    EXPECT_LE(temp.size(), 32u) << temp;
}

// A failure at any step before the rename leaves the old file as it was and nothing beside it.
TEST(WriteFileAtomically, AFailureAtEachStepLeavesTheOldFileWhole) {
    test::TempDir dir;
    const auto target = dir.Path() / "p.Tav";
    test::WriteFile(target, "old project");
    const std::string temp = TemporaryOf(target);
    for (const std::string& step :
         {std::string("path-facts p.Tav"), "open " + temp, "resize " + temp, "write " + temp,
          "chmod " + temp, "sync " + temp, "rename " + temp + " -> p.Tav"}) {
        SCOPED_TRACE(step);
        test::RecordingFiles files;
        files.Fail(step, kDiskFull);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(target, "a new, longer project text", &error));
        EXPECT_NE(error.find(target.string()), std::string::npos) << error;
        EXPECT_NE(error.find("No space left on device"), std::string::npos) << error;
        EXPECT_EQ(test::ReadFile(target), "old project");
        EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"p.Tav"});
    }
    // Another save of the same file holds the temporary file: this one leaves it alone.
    test::RecordingFiles files;
    files.Fail("lock " + temp, std::make_error_code(std::errc::device_or_resource_busy));
    std::string error;
    EXPECT_FALSE(WriteFileAtomically(target, "new", &error));
    EXPECT_EQ(error,
              "Cannot write " + target.string() + ": another save of this file is under way");
    EXPECT_EQ(test::ReadFile(target), "old project");
    EXPECT_EQ(files.Entries("remove"), std::vector<std::string>{});
}

// A save cut short (killed after writing its temporary file) leaves that file to the next save
// of the same target, which takes it over; a name as long as the file system allows is saved.
TEST(WriteFileAtomically, TheNextSaveTakesOverWhatAKilledOneLeftAndLongNamesAreSaved) {
    test::TempDir dir;
    const auto target = dir.Path() / "writer.cfg";
    test::WriteFile(target, "old");
    const std::string temp = TemporaryOf(target);
    {
        // Neither renamed nor removed: what a kill before the rename leaves.
        test::RecordingFiles files;
        files.Fail("rename " + temp + " -> writer.cfg", kDiskFull);
        files.Fail("remove " + temp, kDiskFull);
        EXPECT_FALSE(WriteFileAtomically(target, "a much longer text than the next one"));
    }
    ASSERT_EQ(Names(dir.Path()), (std::vector<std::string>{temp, "writer.cfg"}));
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"writer.cfg"});
    EXPECT_EQ(test::ReadFile(target), "new");

    const std::string longest(255, 'n');
    ASSERT_TRUE(WriteFileAtomically(dir.Path() / longest, "long")) << longest.size();
    EXPECT_EQ(test::ReadFile(dir.Path() / longest), "long");
}

// A link is kept and the file it leads to is replaced; what is no regular file is refused
// before anything is written beside it.
TEST(WriteFileAtomically, LinksAreFollowedAndOtherKindsRefused) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "real");
    test::WriteFile(dir / "real" / "p.Tav", "old");
    std::filesystem::create_symlink("real/p.Tav", dir / "relative");
    std::filesystem::create_symlink(dir / "relative", dir / "chain");
    ASSERT_TRUE(WriteFileAtomically(dir / "chain", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "chain"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "relative"));
    EXPECT_EQ(test::ReadFile(dir / "real" / "p.Tav"), "new");
    // A link that leads nowhere yet: the file is made where it points.
    std::filesystem::create_symlink("real/made.cfg", dir / "dangling");
    ASSERT_TRUE(WriteFileAtomically(dir / "dangling", "made"));
    EXPECT_EQ(test::ReadFile(dir / "real" / "made.cfg"), "made");

    ASSERT_EQ(test::MakeFifo((dir / "fifo"), 0600), 0);
    std::filesystem::create_symlink("/dev/null", dir / "device");
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"fifo", "device", "folder"}) {
        SCOPED_TRACE(name);
        std::string error;
        EXPECT_FALSE(WriteFileAtomically(dir / name, "bytes", &error));
        EXPECT_EQ(error, "Cannot write " + (dir / name).string() + ": not a regular file");
    }
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"chain", "dangling", "device", "fifo",
                                                           "folder", "real", "relative"}));
    EXPECT_EQ(Names(dir / "real"), (std::vector<std::string>{"made.cfg", "p.Tav"}));
    EXPECT_EQ(std::filesystem::status(dir / "fifo").type(), std::filesystem::file_type::fifo);
}

// Saving keeps who may read the file: a project holding passwords must not become readable by
// every account.  A new file holding secrets is the owner's alone.
TEST(WriteFileAtomically, AnExistingFileKeepsItsModeAndNewSecretsAreTheOwners) {
    test::TempDir dir;
    const auto target = dir.Path() / "p.Tav";
    test::WriteFile(target, "old");
    std::filesystem::permissions(target, std::filesystem::perms(0640));
    ASSERT_TRUE(WriteFileAtomically(target, "new"));
    EXPECT_EQ(test::ModeOf(target), 0640u);
    ASSERT_TRUE(WriteFileAtomically(target, "newer", nullptr, NewFileAccess::OwnerOnly));
    EXPECT_EQ(test::ModeOf(target), 0640u);

    ASSERT_TRUE(WriteFileAtomically(dir / "new.Tav", "x", nullptr, NewFileAccess::OwnerOnly));
    EXPECT_EQ(test::ModeOf(dir / "new.Tav"), 0600u);
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(WriteFileAtomically(dir / "new.cfg", "x"));
    ::umask(mask);
    EXPECT_EQ(test::ModeOf(dir / "new.cfg"), 0644u);
}

// An appended text is on the disk before the call returns, and a failed one leaves nothing of
// itself: a full disk must not leave a torn line for the next one to be joined to.
TEST(WriteWorkFile, ASyncedAppendIsSyncedAndWrittenWholeOrNotAtAll) {
    test::TempDir dir;
    const auto log = dir.Path() / "log.txt";
    test::WriteFile(log, "header\n");
    {
        test::RecordingFiles files;
        ASSERT_TRUE(WriteWorkFile(log, "line 1\n", WorkFileMode::AppendAndSync));
        const int written = files.Find("write log.txt");
        const int synced = files.Find("sync-data log.txt");
        EXPECT_TRUE(written >= 0 && written < synced && synced < files.Find("close log.txt"))
            << ::testing::PrintToString(files.Journal());
    }
    for (const char* step : {"write log.txt", "sync-data log.txt"}) {
        SCOPED_TRACE(step);
        test::RecordingFiles files;
        files.Fail(step, kDiskFull);
        std::string error;
        EXPECT_FALSE(WriteWorkFile(log, "line 2 is longer\n", WorkFileMode::AppendAndSync, &error));
        EXPECT_EQ(error, "Cannot write " + log.string() + ": No space left on device");
        EXPECT_EQ(test::ReadFile(log), "header\nline 1\n");
    }
    ASSERT_TRUE(WriteWorkFile(log, "line 2\n", WorkFileMode::AppendAndSync));
    EXPECT_EQ(test::ReadFile(log), "header\nline 1\nline 2\n");
}

// A replaced work file that could not be written holds no old bytes (the Writer would be sent
// an earlier program); when it cannot even be emptied it is removed.
// Guards against "No such file or directory" standing for the real reason a User folder
// could not be made (permission denied), and against a removed folder losing the write.
TEST(WriteWorkFile, AMissingFolderIsMadeOrTheSystemsReasonIsGiven) {
    test::TempDir dir;
    const auto user = dir.Path() / "User";
    const auto file = user / "newH16_20260101000000.h16";
    for (const WorkFileMode mode :
         {WorkFileMode::Replace, WorkFileMode::Append, WorkFileMode::AppendAndSync}) {
        std::filesystem::remove_all(user);
        {
            test::RecordingFiles files;
            files.Fail("make-folder User", std::make_error_code(std::errc::permission_denied));
            std::string error;
            EXPECT_FALSE(WriteWorkFile(file, "x", mode, &error));
            EXPECT_EQ(error, "Cannot write " + file.string() + ": Permission denied");
        }
        EXPECT_FALSE(std::filesystem::exists(user));
        ASSERT_TRUE(WriteWorkFile(file, "bytes", mode));
        EXPECT_EQ(test::ReadFile(file), "bytes");
    }
    // Only the file's own folder is made.
    std::string error;
    EXPECT_FALSE(WriteWorkFile(dir / "a" / "b" / "c.txt", "x", WorkFileMode::Replace, &error));
    EXPECT_EQ(error, "Cannot write " + (dir / "a" / "b" / "c.txt").string() +
                         ": No such file or directory");
}

TEST(WriteWorkFile, AFailedReplaceLeavesNoOldBytes) {
    test::TempDir dir;
    const auto image = dir.Path() / "iH16.BIN";
    for (const bool cutFails : {false, true}) {
        SCOPED_TRACE(cutFails);
        test::WriteFile(image, "the old program image");
        test::RecordingFiles files;
        files.Fail("write iH16.BIN", kDiskFull);
        if (cutFails) files.Fail("resize iH16.BIN", kDiskFull, true);
        EXPECT_FALSE(WriteWorkFile(image, "new image", WorkFileMode::Replace));
        if (cutFails)
            EXPECT_FALSE(std::filesystem::exists(image));
        else
            EXPECT_EQ(test::ReadFile(image), "");
    }
}

// Names that are no regular file: each is refused with an error naming it, and none can block
// the caller (a FIFO without a writer or reader would hold a plain open for ever).
class OtherFileKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir / "folder");
        ASSERT_EQ(test::MakeFifo((dir / "fifo"), 0600), 0);
        test::WriteFile(dir / "outside.txt", "outside");
        std::filesystem::create_symlink(dir / "outside.txt", dir / "link");
        std::filesystem::create_symlink(dir / "nowhere.txt", dir / "dangling");
    }
    test::TempDir dir;
};

TEST_F(OtherFileKinds, ReadingTakesOnlyARegularFile) {
    test::WriteFile(dir / "p.h16", std::string("a\0b", 3));
    std::string content, error;
    ASSERT_TRUE(ReadRegularFile(dir / "p.h16", content, &error)) << error;
    EXPECT_EQ(content, std::string("a\0b", 3));
    // A link the operator chose to a regular file is read like the file.
    ASSERT_TRUE(ReadRegularFile(dir / "link", content));
    EXPECT_EQ(content, "outside");
    for (const char* name : {"folder", "fifo", "missing.h16", "dangling"}) {
        SCOPED_TRACE(name);
        error.clear();
        EXPECT_FALSE(ReadRegularFile(dir / name, content, &error));
        EXPECT_NE(error.find((dir / name).string()), std::string::npos) << error;
    }
}

TEST_F(OtherFileKinds, WorkFilesAreWrittenOnlyAsRegularFilesOfTheirOwn) {
    const auto file = dir / "iH16.BIN";
    ASSERT_TRUE(WriteWorkFile(file, "first", WorkFileMode::Replace));
    ASSERT_TRUE(WriteWorkFile(file, "+2", WorkFileMode::Append));
    ASSERT_TRUE(WriteWorkFile(file, "+3", WorkFileMode::AppendAndSync));
    EXPECT_EQ(test::ReadFile(file), "first+2+3");
    // Replace writes over the old bytes and cuts the file to the new length.
    for (const char* bytes : {"new", "a longer text", ""}) {
        ASSERT_TRUE(WriteWorkFile(file, bytes, WorkFileMode::Replace));
        EXPECT_EQ(test::ReadFile(file), bytes);
    }
    ASSERT_TRUE(WriteWorkFile(dir / "log.txt", "line\n", WorkFileMode::AppendAndSync));
    EXPECT_EQ(test::ReadFile(dir / "log.txt"), "line\n");

    for (const char* name : {"link", "dangling", "folder", "fifo"}) {
        for (WorkFileMode mode : {WorkFileMode::Replace, WorkFileMode::AppendAndSync}) {
            SCOPED_TRACE(name);
            std::string error;
            EXPECT_FALSE(WriteWorkFile(dir / name, "planted", mode, &error));
            EXPECT_NE(error.find((dir / name).string()), std::string::npos) << error;
        }
    }
    // Neither the link's target nor the place a dangling link points to was written.
    EXPECT_EQ(test::ReadFile(dir / "outside.txt"), "outside");
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere.txt"));
    std::string error;
    WriteWorkFile(dir / "link", "x", WorkFileMode::Replace, &error);
    EXPECT_NE(error.find("symbolic link"), std::string::npos) << error;
}

// The kind is judged on the file opened: a name swapped for a FIFO after any look at it is
// refused, not read as an empty file.
TEST_F(OtherFileKinds, AFileSwappedForAFifoBeforeTheOpenIsRefused) {
    const auto file = dir / "p.h16";
    test::WriteFile(file, "records");
    test::RecordingFiles files;
    files.BeforeOpen([&](const std::filesystem::path& opened) {
        if (opened != file) return;
        std::filesystem::remove(file);
        ASSERT_EQ(test::MakeFifo(file, 0600), 0);
    });
    std::string content = "stale", error;
    EXPECT_FALSE(ReadRegularFile(file, content, &error));
    EXPECT_EQ(error, "Cannot read " + file.string() + ": not a regular file");
    EXPECT_EQ(files.Entries("path-facts"), std::vector<std::string>{});
}

// A FIFO that someone reads is opened at once: it must still receive nothing.
TEST_F(OtherFileKinds, AFifoWithAReaderReceivesNothing) {
    const int reader = test::OpenFifo((dir / "fifo"), test::FifoEnd::ReadNow);
    ASSERT_GE(reader, 0);
    for (WorkFileMode mode :
         {WorkFileMode::Replace, WorkFileMode::Append, WorkFileMode::AppendAndSync}) {
        std::string error;
        EXPECT_FALSE(WriteWorkFile(dir / "fifo", "planted", mode, &error));
        EXPECT_EQ(error, "Cannot write " + (dir / "fifo").string() + ": not a regular file");
    }
    EXPECT_FALSE(WriteFileAtomically(dir / "fifo", "planted"));
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    test::CloseFd(reader);
    EXPECT_EQ(std::filesystem::status(dir / "fifo").type(), std::filesystem::file_type::fifo);
}

}  // namespace
}  // namespace tav
