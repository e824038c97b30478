// The window's zoom as the settings file keeps it.
#include "app/window_settings.h"

#include <gtest/gtest.h>

#include <system_error>

#include "support/recording_files.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

TEST(WindowSettings, OnlyAZoomStepIsTakenFromTheFile) {
    const struct {
        const char* text;  // the file's text; nullptr: no file
        int zoom;
    } cases[] = {
        {nullptr, 100},
        {"[Window]\r\nZoom=150\r\n", 150},
        {"[window]\r\nzoom = 200 \r\n", 200},
        {"[Window]\r\nZoom=130\r\n", 100},   // no step
        {"[Window]\r\nZoom=150%\r\n", 100},  // more than a number
        {"[Window]\r\nZoom=\r\n", 100},
        {"[Service]\r\nZoom=150\r\n", 100},  // another section's key
    };
    for (const auto& c : cases) {
        test::TempDir dir;
        if (c.text) test::WriteFile(dir / "tavwriter.ini", c.text);
        EXPECT_EQ(ReadZoomPercent(dir.Path()), c.zoom) << (c.text ? c.text : "no file");
    }
}

TEST(WindowSettings, TheZoomIsWrittenBesideTheOtherSettings) {
    test::TempDir dir;
    test::WriteFile(dir / "tavwriter.ini", "[Usb]\r\nVendorId=0x1234\r\n");
    ASSERT_TRUE(WriteZoomPercent(dir.Path(), 175));
    EXPECT_EQ(ReadZoomPercent(dir.Path()), 175);
    EXPECT_EQ(test::ReadFile(dir / "tavwriter.ini"),
              "[Usb]\r\nVendorId=0x1234\r\n[Window]\r\nZoom=175\r\n");
}

// Guards a fault: a settings file that stands there but cannot be read (no permission) was
// written over with the zoom alone, losing the service and USB settings it holds.
TEST(WindowSettings, AnUnreadableFileIsNotWrittenOver) {
    test::TempDir dir;
    test::WriteFile(dir / "tavwriter.ini", "[Usb]\r\nVendorId=0x1234\r\n");
    {
        test::RecordingFiles files;
        files.Fail("open tavwriter.ini", std::make_error_code(std::errc::permission_denied));
        EXPECT_FALSE(WriteZoomPercent(dir.Path(), 150));
    }
    EXPECT_EQ(test::ReadFile(dir / "tavwriter.ini"), "[Usb]\r\nVendorId=0x1234\r\n");
}

TEST(WindowSettings, ZoomStepsHoldAtTheirEnds) {
    const struct {
        int from, direction, to;
    } cases[] = {{100, +1, 125}, {175, +1, 200}, {200, +1, 200}, {125, -1, 100},
                 {100, -1, 100}, {130, +1, 150}, {130, -1, 125}, {150, 0, 150}};
    for (const auto& c : cases)
        EXPECT_EQ(StepZoom(c.from, c.direction), c.to) << c.from << " " << c.direction;
}

}  // namespace
}  // namespace tav
