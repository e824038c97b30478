// Shared libraries on Windows: LoadLibraryExW of a DLL beside the program or in the system's
// folder.
#include <windows.h>

#include <string>

#include "net/curl_library.h"
#include "net/curl_library_loader.h"

namespace tav::net {

// The name the curl project gives its 64-bit Windows build.
const char kCurlSoname[] = "libcurl-x64.dll";

namespace loader {

void* Open(const char* name) {
    // The name is UTF-8 inside the program.
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, nullptr, 0);
    if (size <= 0) return nullptr;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name, -1, wide.data(), size);
    // Never the current folder nor PATH, where anyone could plant a DLL of that name: only
    // the program's own folder and the system's.
    return ::LoadLibraryExW(wide.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
}

void* Find(void* library, const char* symbol) {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(library), symbol));
}

void Close(void* library) {
    ::FreeLibrary(static_cast<HMODULE>(library));
}

}  // namespace loader
}  // namespace tav::net
