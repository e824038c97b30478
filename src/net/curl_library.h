#pragma once
// libcurl is opened when the update check first reads, not linked to the programs: with the
// check off, neither program maps libcurl or the TLS, Kerberos and LDAP stacks it pulls in,
// and starts that much faster.
#include <curl/curl.h>

namespace tav::net {

// The system's libcurl, by its name only (never a path): libcurl.so.4 on POSIX,
// libcurl-x64.dll on Windows.
extern const char kCurlSoname[];

// The entry points the revision reader calls.
struct CurlLibrary {
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
};

// The library named, loaded and globally set up on the first call for that name, and the same
// one on every later call.  Nothing when it is missing, lacks an entry point or fails its
// set-up; that outcome is kept too.  A loaded library stays loaded for the life of the process:
// libcurl and its TLS stack do not support being unloaded.  Safe to call from any thread.
const CurlLibrary* OpenCurl(const char* soname = kCurlSoname);

}  // namespace tav::net
