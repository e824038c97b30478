#include "common/file_io.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace tav
