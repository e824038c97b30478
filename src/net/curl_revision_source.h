#pragma once
// Reads the release revision text over HTTPS with libcurl.  Certificates and host names are
// checked, the transfer is bounded in time and size, and no proxy is used.
#include <chrono>
#include <optional>
#include <string>

#include "app/ports.h"

namespace tav::net {

class CurlRevisionSource : public RevisionSource {
  public:
    struct Options {
        std::chrono::milliseconds connectTimeout{3000};
        std::chrono::milliseconds totalTimeout{5000};
        // Plain http is refused unless this is set; only tests against a local server set it.
        bool allowPlainHttp = false;
    };

    CurlRevisionSource();
    explicit CurlRevisionSource(Options options);

    std::optional<std::string> Read(const std::string& address,
                                    std::size_t maxBytes = 400) override;

  private:
    Options options_;
};

}  // namespace tav::net
