#pragma once
// The system's loader of shared libraries, as OpenCurl uses it; each system's file
// (curl_library_posix.cpp, curl_library_windows.cpp) defines it.

namespace tav::net::loader {

// The library of that name, searched for only where the system keeps its libraries (and, on
// Windows, beside the program), never in the current folder; nullptr when it cannot be loaded.
void* Open(const char* name);
void* Find(void* library, const char* symbol);
void Close(void* library);

}  // namespace tav::net::loader
