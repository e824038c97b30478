#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_dir.h"

namespace tav {
namespace {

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

// Names that are no regular file: each is refused with an error naming it, and none can block
// the caller (a FIFO without a writer or reader would hold a plain open for ever).
class OtherFileKinds : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directory(dir / "folder");
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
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

}  // namespace
}  // namespace tav
