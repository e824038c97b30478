#include "net/curl_revision_source.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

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

void GlobalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

CurlRevisionSource::CurlRevisionSource() : CurlRevisionSource(Options{}) {}

CurlRevisionSource::CurlRevisionSource(Options options) : options_(options) {
    GlobalInit();
}

std::optional<std::string> CurlRevisionSource::Read(const std::string& address,
                                                    std::size_t maxBytes) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return std::nullopt;
    CURL* h = curl.get();
    Sink sink;
    sink.limit = maxBytes;
    const char* protocols = options_.allowPlainHttp ? "http,https" : "https";

    bool ok = curl_easy_setopt(h, CURLOPT_URL, address.c_str()) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, protocols) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, protocols) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_USERAGENT, kAgent) == CURLE_OK &&
              // Direct access: no proxy from the environment.
              curl_easy_setopt(h, CURLOPT_PROXY, "") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOPROXY, "*") == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS,
                               static_cast<long>(options_.connectTimeout.count())) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_TIMEOUT_MS,
                               static_cast<long>(options_.totalTimeout.count())) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Collect) == CURLE_OK &&
              curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink) == CURLE_OK;
    if (!ok) return std::nullopt;

    const CURLcode result = curl_easy_perform(h);
    if (result == CURLE_OK || (result == CURLE_WRITE_ERROR && sink.full)) return sink.text;
    return std::nullopt;
}

}  // namespace tav::net
