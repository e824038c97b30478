#pragma once
// Reads the release revision text over HTTPS with libcurl.  Certificates and host names are
// checked, the transfer is bounded in time and size, and no proxy is used.  libcurl is loaded
// by the first read; where it is missing, every read fails as a network error would.
#include <chrono>
#include <optional>
#include <string>

#include "app/ports.h"
#include "net/curl_library.h"

namespace tav::net {

class CurlRevisionSource : public RevisionSource {
  public:
    struct Options {
        std::chrono::milliseconds connectTimeout{3000};
        std::chrono::milliseconds totalTimeout{5000};
        // Plain http is refused unless this is set; only tests against a local server set it.
        bool allowPlainHttp = false;
        // The library's soname; only tests name another (one that does not exist).
        std::string library = kCurlSoname;
    };

    CurlRevisionSource();
    explicit CurlRevisionSource(Options options);

    std::optional<std::string> Read(const std::string& address,
                                    std::size_t maxBytes = 400) override;

  private:
    Options options_;
};

}  // namespace tav::net
