/*
 * Opens libcurl at most once per name and hands out its entry points. OpenCurl serialises callers
 * on a mutex. The first call for a name runs Load, which opens the library, resolves the global
 * set-up and four easy functions, then runs the set-up. The map keeps that outcome.
 */
#include "net/curl_library.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "net/curl_library_loader.h"

namespace tav::net {

namespace {

template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(loader::Find(library, name));
    return function != nullptr;
}

std::unique_ptr<CurlLibrary> Load(const char* soname) {
    void* library = loader::Open(soname);
    if (library == nullptr) return nullptr;
    auto curl = std::make_unique<CurlLibrary>();
    CURLcode (*globalInit)(long) = nullptr;
    // The && chain stops at the first symbol that is not found.
    const bool complete = Resolve(library, "curl_global_init", globalInit) &&
                          Resolve(library, "curl_easy_init", curl->easyInit) &&
                          Resolve(library, "curl_easy_setopt", curl->easySetopt) &&
                          Resolve(library, "curl_easy_perform", curl->easyPerform) &&
                          Resolve(library, "curl_easy_cleanup", curl->easyCleanup);
    if (!complete) {
        // Nothing of it has run yet, so it can go again.
        loader::Close(library);
        return nullptr;
    }
    // A failed set-up may have left parts of the TLS stack running: the library stays.
    if (globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
    return curl;
}

}  // namespace

const CurlLibrary* OpenCurl(const char* soname) {
    static std::mutex mutex;
    static std::map<std::string, std::unique_ptr<CurlLibrary>> opened;
    const std::lock_guard<std::mutex> lock(mutex);
    // try_emplace adds an empty entry only for a new name, so Load runs once per name. Later calls
    // return its table, or nullptr, without retrying.
    auto [at, fresh] = opened.try_emplace(soname);
    if (fresh) at->second = Load(soname);
    return at->second.get();
}

}  // namespace tav::net
