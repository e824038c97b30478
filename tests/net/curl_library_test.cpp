#include "net/curl_library.h"

#include <gtest/gtest.h>

namespace tav {
namespace {

// A library that is not there is no library, on every call, and the program goes on: the
// update check then fails as it does without a network.
TEST(CurlLibrary, AMissingLibraryIsNone) {
    for (const char* name : {"libtavwriter-no-such-curl.so.4", "libtavwriter-no-such-curl.dll"}) {
        EXPECT_EQ(net::OpenCurl(name), nullptr) << name;
        EXPECT_EQ(net::OpenCurl(name), nullptr) << name;
    }
}

}  // namespace
}  // namespace tav
