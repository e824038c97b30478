// The update check end to end over HTTP, against a small server the test runs on 127.0.0.1.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "link/update_check.h"
#include "net/curl_revision_source.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace std::chrono_literals;
using test::ScriptedOperator;
using test::TempDir;
using test::WriteFile;

// Serves one fixed response to every request on a loopback port, for a bounded time and a
// bounded number of connections.
class LoopbackHttpServer {
  public:
    // Binds to port 0 on the loopback address so the system picks a free port, then reads it back
    // with getsockname. If any step fails, port_ stays 0 and no thread starts, which tests detect
    // through Port().
    explicit LoopbackHttpServer(std::string response) : response_(std::move(response)) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(listener_, 4) != 0 ||
            getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    // stop_ ends the serving loop within one 50 ms poll, so the join returns promptly. The
    // listener closes only after the thread is done with it.
    ~LoopbackHttpServer() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (listener_ >= 0) close(listener_);
    }

    int Port() const { return port_; }
    std::string Url() const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/download/Velmora_rev.txt";
    }
    int Requests() const { return requests_; }
    std::string LastRequest() const { return lastRequest_; }

  private:
    // Each accepted connection has one request read and recorded, gets the fixed response and is
    // closed. The loop stops after 8 connections, after 10 seconds or on stop, so a retrying
    // client cannot keep the server alive.
    void Serve() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        for (int served = 0; served < 8 && !stop_ && std::chrono::steady_clock::now() < deadline;) {
            pollfd waiting{listener_, POLLIN, 0};
            // A poll timeout or error just goes back to recheck the stop and deadline conditions.
            if (poll(&waiting, 1, 50) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            ++served;
            std::string request = ReadRequest(client);
            lastRequest_ = request;
            ++requests_;
            send(client, response_.data(), response_.size(), MSG_NOSIGNAL);
            // SHUT_WR tells the client the response is complete before the socket closes.
            shutdown(client, SHUT_WR);
            close(client);
        }
    }
    // Reads until the blank line that ends the HTTP headers. It gives up after 32 reads, after 2
    // seconds without data, or when the peer closes, and any body is left unread.
    static std::string ReadRequest(int client) {
        std::string request;
        char buffer[512];
        for (int reads = 0; reads < 32 && request.find("\r\n\r\n") == std::string::npos; ++reads) {
            pollfd readable{client, POLLIN, 0};
            if (poll(&readable, 1, 2000) <= 0) break;
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<std::size_t>(got));
        }
        return request;
    }

    std::string response_;
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> requests_{0};
    std::string lastRequest_;
};

// Builds a 200 response with an exact Content-Length and Connection: close, so the client knows
// where the body ends.
std::string Ok(const std::string& body) {
    return "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// Plain HTTP must be allowed for the loopback server, and the short timeouts keep the failing
// cases quick.
net::CurlRevisionSource::Options LocalOptions() {
    net::CurlRevisionSource::Options options;
    options.allowPlainHttp = true;
    options.connectTimeout = 2000ms;
    options.totalTimeout = 4000ms;
    return options;
}

struct Outcome {
    bool shown;
    std::vector<std::string> messages;
};

// Runs the start-up update check with writer.cfg asking for it and the address pointed at url.
Outcome RunCheck(const std::string& url,
                 const net::CurlRevisionSource::Options& options = LocalOptions()) {
    // Each run gets its own folder, with writer.cfg turning the check on and tavwriter.ini naming
    // the address.
    TempDir dir;
    WriteFile(dir / "writer.cfg", "CheckForUpdates = 1\r\n");
    WriteFile(dir / "tavwriter.ini", "[Service]\r\nRevisionAddress=" + url + "\r\n");
    SessionSettings settings;
    settings.BaseFolder = dir.Path().string();
    ScriptedOperator op;
    net::CurlRevisionSource source(options);
    const bool shown = UpdateCheck(settings, op, &source);
    return {shown, op.messages};
}

// Only a body where the marker follows other text and carries a newer version shows the message.
// Each case reaches the server exactly once.
TEST(UpdateCheckOverHttp, RevisionTexts) {
    struct Case {
        const char* body;
        bool shown;
    };
    const Case cases[] = {
        {"Tav release list\r\nTav Writer 244 V3.38\r\n", true},
        {"Tav release list\r\nTav Writer 244 V3.37\r\n", false},
        {"Tav release list\r\nno release line\r\n", false},
        {"Tav Writer 244 V3.38\r\n", false},  // marker at the first character
    };
    for (const Case& c : cases) {
        LoopbackHttpServer server(Ok(c.body));
        ASSERT_NE(server.Port(), 0);
        const Outcome outcome = RunCheck(server.Url());
        EXPECT_EQ(outcome.shown, c.shown) << c.body;
        EXPECT_EQ(server.Requests(), 1);
        if (c.shown) {
            ASSERT_EQ(outcome.messages.size(), 1u);
            EXPECT_EQ(outcome.messages[0],
                      "The last version of Tav Writer firmware and software is V3.38 .\n\rPlease "
                      "go to Tav offical website, download and install it if needed.");
        } else {
            EXPECT_TRUE(outcome.messages.empty());
        }
    }
}

// Read with its default limit. The request line must carry the URL's path, and the headers must
// carry the source's fixed User-Agent.
TEST(UpdateCheckOverHttp, RequestSaysWhoAsks) {
    LoopbackHttpServer server(Ok("x"));
    net::CurlRevisionSource source(LocalOptions());
    EXPECT_EQ(source.Read(server.Url()), "x");
    EXPECT_NE(server.LastRequest().find("GET /download/Velmora_rev.txt HTTP/1.1\r\n"),
              std::string::npos);
    EXPECT_NE(server.LastRequest().find("User-Agent: Tav\r\n"), std::string::npos);
}

TEST(UpdateCheckOverHttp, UnreachableOrInvalidAddressesAreSilent) {
    // A port that was free a moment ago: the connection is refused.
    int port = 0;
    {
        // The probe binds a free port and frees it when the block ends, leaving a port nothing
        // listens on.
        LoopbackHttpServer probe(Ok(""));
        port = probe.Port();
    }
    // Refused connections over http, https and IPv6, port 0, a missing host, an unsupported scheme
    // and an empty address must all end without a message.
    const std::string addresses[] = {
        "http://127.0.0.1:" + std::to_string(port) + "/Velmora_rev.txt",
        "https://127.0.0.1:" + std::to_string(port) + "/Velmora_rev.txt",
        "http://127.0.0.1:0/Velmora_rev.txt",
        "http://[::1]:" + std::to_string(port) + "/Velmora_rev.txt",
        "http:///Velmora_rev.txt",
        "ftp://127.0.0.1/Velmora_rev.txt",
        "",
    };
    for (const std::string& address : addresses) {
        const Outcome outcome = RunCheck(address);
        EXPECT_FALSE(outcome.shown) << address;
        EXPECT_TRUE(outcome.messages.empty()) << address;
    }
}

// libcurl is opened by the first read: where it is missing the check fails as it does when
// the network does, and nothing is sent.
TEST(UpdateCheckOverHttp, AMissingLibraryIsAFailedCheck) {
    LoopbackHttpServer server(Ok("Tav release list\r\nTav Writer 244 V3.38\r\n"));
    ASSERT_NE(server.Port(), 0);
    net::CurlRevisionSource::Options options = LocalOptions();
    options.library = "libtavwriter-no-such-curl.so.4";
    // A second attempt shows the missing library fails every time, not just once.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const Outcome outcome = RunCheck(server.Url(), options);
        EXPECT_FALSE(outcome.shown);
        EXPECT_TRUE(outcome.messages.empty());
    }
    // The server saw no request, so nothing was sent without the library.
    EXPECT_EQ(server.Requests(), 0);
    // The same server through the system's library.
    EXPECT_TRUE(RunCheck(server.Url()).shown);
}

TEST(RevisionSource, ReadsAtMostTheLimit) {
    const std::string body = std::string(1000, 'a') + "Tav Writer 244 V9.99";
    LoopbackHttpServer server(Ok(body));
    net::CurlRevisionSource source(LocalOptions());
    // The body has 1000 bytes of padding before the marker. With a 400-byte limit Read returns
    // only the first 400, so the marker never arrives.
    EXPECT_EQ(source.Read(server.Url(), 400), std::string(400, 'a'));
}

TEST(RevisionSource, AnHttpErrorIsAFailure) {
    // An error page is not a revision text, whatever it says.
    LoopbackHttpServer server(
        "HTTP/1.1 404 Not Found\r\nContent-Length: 22\r\nConnection: close\r\n\r\n"
        "x Tav Writer 244 V9.99");
    net::CurlRevisionSource source(LocalOptions());
    // Read returns an empty optional, not the 22-byte error body.
    EXPECT_EQ(source.Read(server.Url()), std::nullopt);
}

TEST(RevisionSource, PlainHttpIsRefusedByDefault) {
    LoopbackHttpServer server(Ok("x Tav Writer 244 V9.99"));
    // Default options leave allowPlainHttp off, so an http address is refused before any
    // connection, as the zero request count shows.
    net::CurlRevisionSource source;
    EXPECT_EQ(source.Read(server.Url()), std::nullopt);
    EXPECT_EQ(server.Requests(), 0);
}

}  // namespace
}  // namespace tav
