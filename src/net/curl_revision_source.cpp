#include "net/curl_revision_source.h"

#include <memory>

#include "net/curl_library.h"

namespace tav::net {

namespace {

constexpr char kAgent[] = "Tav";
constexpr long kMaxRedirects = 3;

struct Sink {
    std::string text;
    std::size_t limit = 0;
    bool full = false;
};

// Keeps at most the limit; once it is reached the transfer is stopped, which curl reports as
// a write error that Read then takes as the end of the text.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* user) {
    Sink& sink = *static_cast<Sink*>(user);
    const std::size_t offered = size * count;
    const std::size_t room = sink.limit - sink.text.size();
    if (offered < room) {
        sink.text.append(data, offered);
        return offered;
    }
    sink.text.append(data, room);
    sink.full = true;
    return offered == room ? offered : 0;
}

}  // namespace

CurlRevisionSource::CurlRevisionSource() : CurlRevisionSource(Options{}) {}

CurlRevisionSource::CurlRevisionSource(Options options) : options_(std::move(options)) {}

std::optional<std::string> CurlRevisionSource::Read(const std::string& address,
                                                    std::size_t maxBytes) {
    // A missing library is one more way for the read to fail.
    const CurlLibrary* lib = OpenCurl(options_.library.c_str());
    if (lib == nullptr) return std::nullopt;
    std::unique_ptr<CURL, void (*)(CURL*)> curl(lib->easyInit(), lib->easyCleanup);
    if (!curl) return std::nullopt;
    CURL* h = curl.get();
    const auto set = [&](CURLoption option, auto value) {
        return lib->easySetopt(h, option, value) == CURLE_OK;
    };
    Sink sink;
    sink.limit = maxBytes;
    const char* protocols = options_.allowPlainHttp ? "http,https" : "https";

    const bool ok =
        set(CURLOPT_URL, address.c_str()) && set(CURLOPT_PROTOCOLS_STR, protocols) &&
        set(CURLOPT_REDIR_PROTOCOLS_STR, protocols) && set(CURLOPT_FOLLOWLOCATION, 1L) &&
        set(CURLOPT_MAXREDIRS, kMaxRedirects) && set(CURLOPT_SSL_VERIFYPEER, 1L) &&
        set(CURLOPT_SSL_VERIFYHOST, 2L) && set(CURLOPT_USERAGENT, kAgent) &&
        // Direct access: no proxy from the environment.
        set(CURLOPT_PROXY, "") && set(CURLOPT_NOPROXY, "*") &&
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options_.connectTimeout.count())) &&
        set(CURLOPT_TIMEOUT_MS, static_cast<long>(options_.totalTimeout.count())) &&
        set(CURLOPT_NOSIGNAL, 1L) && set(CURLOPT_FAILONERROR, 1L) &&
        set(CURLOPT_WRITEFUNCTION, &Collect) && set(CURLOPT_WRITEDATA, &sink);
    if (!ok) return std::nullopt;

    const CURLcode result = lib->easyPerform(h);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.full)) return sink.text;
    return std::nullopt;
}

}  // namespace tav::net
