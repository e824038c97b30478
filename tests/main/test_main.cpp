// The tests run on the system's file system, as the programs do; a test that watches the file
// operations puts its recorder in front of it for its own duration.
#include <gtest/gtest.h>

#include "platform/system_files.h"

int main(int argc, char** argv) {
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
