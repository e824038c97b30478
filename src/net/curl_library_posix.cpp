// Shared libraries on POSIX: dlopen by soname.
#include <dlfcn.h>

#include "net/curl_library.h"
#include "net/curl_library_loader.h"

namespace tav::net {

const char kCurlSoname[] = "libcurl.so.4";

namespace loader {

void* Open(const char* name) {
    // A bare soname makes the dynamic loader search only the system's library folders.
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* Find(void* library, const char* symbol) {
    return dlsym(library, symbol);
}

void Close(void* library) {
    dlclose(library);
}

}  // namespace loader
}  // namespace tav::net
