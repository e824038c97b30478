// Who may read a saved project: it holds the chip's passwords.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/control_ids.h"
#include "image/h16_fixture.h"
#include "project/project_file.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

std::uint32_t ModeOf(const std::filesystem::path& file) {
    struct stat info {};
    EXPECT_EQ(::stat(file.c_str(), &info), 0) << file;
    return info.st_mode & 0777;
}

// Guards a fault: every save reset the project file to 0644, readable by every account.
TEST(ProjectFileMode, ANewProjectIsTheOwnersAndASavedOneKeepsItsMode) {
    test::MainWindowFixture f;
    std::filesystem::create_directories(f.dir / "User");
    f.settings.gDeviceType = 7;
    f.settings.ProductName = "KR3579";
    f.settings.gRomSize = 0x4000;
    f.main.SetText(main_ids::kChecksumDetail, "KR3579LQ032");
    test::WriteFile(f.dir / "p.h16", test::H16({test::Rec(0xC000, {1, 2})}));
    f.main.SetProgramFile((f.dir / "p.h16").string());

    const mode_t mask = ::umask(022);
    const auto project = f.dir / "p.Tav";
    EXPECT_TRUE(SaveProject(f.main, project.string()));
    EXPECT_EQ(ModeOf(project), 0600u);
    std::filesystem::permissions(project, std::filesystem::perms(0640));
    EXPECT_TRUE(SaveProject(f.main, project.string()));
    EXPECT_EQ(ModeOf(project), 0640u);
    ::umask(mask);
}

}  // namespace
}  // namespace tav
