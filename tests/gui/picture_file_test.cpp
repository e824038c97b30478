/*
 * Checks the order in which PictureFile looks for a relative picture name. Copies of one file are
 * placed in a temporary installed share, build folder and working folder, and the lookup is run
 * with different program folders.
 */
#include "gui/picture_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tav {
namespace {

// The working folder's picture wins; without it the one beside the program, then the one
// installed in ../share/tavwriter.
TEST(PictureFile, WorkingFolderThenBesideTheProgramThenTheInstalledShare) {
    test::TempDir dir;
    const auto work = dir / "work";
    const auto build = dir / "build";
    const auto bin = dir / "prefix" / "bin";
    const std::string name = "res/Pass 165x60.bmp";
    std::filesystem::create_directories(work / "res");
    std::filesystem::create_directories(build / "res");
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(dir / "prefix" / "share" / "tavwriter" / "res");
    const auto installed = dir / "prefix" / "share" / "tavwriter" / name;
    test::WriteFile(installed, "BM");
    test::WriteFile(build / name, "BM");

    // With bin as the program folder and no copy in work or bin, the lookup reaches
    // prefix/share/tavwriter.
    EXPECT_EQ(gui::PictureFile(work, bin, name).toStdString(), installed.string());
    EXPECT_EQ(gui::PictureFile(work, build, name).toStdString(), (build / name).string());
    test::WriteFile(work / name, "BM");
    // Once work has its own copy, that copy wins over the installed one.
    EXPECT_EQ(gui::PictureFile(work, bin, name).toStdString(), (work / name).string());
    // When no folder has the file, the result is empty.
    EXPECT_TRUE(gui::PictureFile(work, bin, "res/none.bmp").isEmpty());
}

}  // namespace
}  // namespace tav
