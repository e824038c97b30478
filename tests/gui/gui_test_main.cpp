// The window tests share one application object, made before any test and destroyed after
// the last, on the offscreen platform unless another is asked for.
#include <gtest/gtest.h>

#include <QApplication>

#include "platform/posix_files.h"

int main(int argc, char** argv) {
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
