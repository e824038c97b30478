// A production piece's host time with the line database: none set, the database up, down
// (nothing listens), and slow (a loopback proxy that holds every chunk it relays for a few
// milliseconds).  Shipping runs on the sender's thread, so a piece should cost about the same
// in every case; the "inline" rows ship in the piece's own thread for comparison.  A real
// PostgreSQL server is started in a temporary folder (the tests' own fixture).
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "bench_operator.h"
#include "line/pg_line_records.h"
#include "line/pg_server.h"
#include "sim/virtual_bridge.h"

namespace {

// Each relay holds every chunk it reads for this long before writing it on, so a request and its
// reply through the proxy wait at least twice this, about 10 ms.
constexpr auto kProxyDelay = std::chrono::milliseconds(5);

// Relays loopback TCP connections to a port, holding each chunk before it passes it on.
class SlowProxy {
  public:
    // Binding with port zero lets the system pick a free loopback port, which getsockname reads
    // back into port_. The acceptor starts only after listen, so Port() can be used as soon as the
    // constructor returns.
    explicit SlowProxy(int target) : target_(target) {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        listen(listener_, 16);
        acceptor_ = std::thread([this] { Accept(); });
    }
    // stop_ is set first so every loop ends within one 100 ms poll timeout. The acceptor is joined
    // before the relays because it is the thread that appends to relays_, so the vector stops
    // growing before it is walked.
    ~SlowProxy() {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        close(listener_);
        acceptor_.join();
        for (std::thread& t : relays_) t.join();
    }
    int Port() const { return port_; }

  private:
    // The 100 ms poll timeout lets the loop check stop_ at least that often. Each accepted client
    // gets a new connection to the target and two relay threads, one for each direction. If that
    // connection fails, both sockets are closed and the client just sees its connection end.
    void Accept() {
        while (!stop_) {
            pollfd p{listener_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            address.sin_port = htons(static_cast<std::uint16_t>(target_));
            if (connect(server, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
                close(client);
                close(server);
                continue;
            }
            relays_.emplace_back([this, client, server] { Relay(client, server); });
            relays_.emplace_back([this, client, server] { Relay(server, client); });
        }
    }
    // Copies from one socket to the other in chunks of up to 16 KiB until end of stream, a read
    // error, a short write or stop. Shutting down only the write side passes end of stream to the
    // peer, while the relay in the other direction keeps running.
    void Relay(int from, int to) {
        char buffer[16384];
        while (!stop_) {
            pollfd p{from, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            const ssize_t got = read(from, buffer, sizeof buffer);
            if (got <= 0) break;
            std::this_thread::sleep_for(kProxyDelay);
            if (write(to, buffer, static_cast<std::size_t>(got)) != got) break;
        }
        shutdown(to, SHUT_WR);
    }
    int target_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    std::vector<std::thread> relays_;
};

// kNone gives no connection string and no records, kUp the server's own port, kDown the port of a
// proxy already gone, and kSlow the port of a live SlowProxy.
enum Mode { kNone, kUp, kDown, kSlow };

// The function-local static starts the server once, on the first call, and every row shares it.
// kNone rows call it too.
tav::test::PgServer& Server() {
    static tav::test::PgServer server(true);
    return server;
}

// Builds a fresh folder and database and a window wired to the line. It times one AUTO click per
// iteration and then checks that each passed piece reached the database.
void Piece(benchmark::State& state, Mode mode, bool inlineShipping) {
    tav::test::PgServer& server = Server();
    // Only rows that talk to the database are skipped when the server did not start.
    if (mode != kNone && !server.Running()) {
        state.SkipWithError(server.Error().c_str());
        return;
    }
    // The folder is removed first so files from an earlier row or run do not carry over.
    const auto base = std::filesystem::temp_directory_path() / "tav_line_bench";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "User");
    std::filesystem::create_directories(base / "Log");
    std::unique_ptr<SlowProxy> proxy;
    std::string connection;
    const std::string database = "bench";
    // The database is dropped and recreated for each row, so the count at the end holds only this
    // row's pieces.
    server.Sql("postgres", "DROP DATABASE IF EXISTS bench");
    server.Sql("postgres", "CREATE DATABASE bench");
    const std::string tcp = "host=127.0.0.1 user=postgres dbname=bench port=";
    if (mode == kUp) connection = tcp + std::to_string(server.Port());
    if (mode == kDown) {
        SlowProxy unused(server.Port());  // a port that is free again once it closes
        connection = tcp + std::to_string(unused.Port());
    }
    if (mode == kSlow) {
        proxy = std::make_unique<SlowProxy>(server.Port());
        connection = tcp + std::to_string(proxy->Port());
    }
    std::unique_ptr<tav::LineRecords> records;
    // With kNone, records stays null and the window gets no line records.
    if (mode != kNone) records = std::make_unique<tav::line::PgLineRecords>(connection);

    tav::SessionSettings settings;
    settings.BaseFolder = base.string();
    tav::bench::BenchOperator op;
    tav::VirtualClock clock;
    // A real clock for the sender thread. The inline rows pass no sender clock to UseLine, and the
    // header ties those rows to shipping in the piece's own thread.
    tav::SystemClock senderClock;
    tav::sim::VirtualBridge bridge(&clock);
    tav::sim::WriterOptions options;
    // A single pass result, as in the production run benchmark, so every piece passes.
    options.autoResults = {0x00};
    bridge.Plug(options);
    {
        tav::CMainDlg main(
            settings, tav::CMainDlg::Ports{op, clock, bridge, nullptr, nullptr, records.get()});
        main.Command(tav::main_ids::kRelist);
        tav::LineSettings line;
        line.database = connection;
        line.station = "bench";
        main.UseLine(line, "bench", inlineShipping ? nullptr : &senderClock);
        for (int id : {tav::main_ids::kChkErase, tav::main_ids::kChkBlank,
                       tav::main_ids::kChkProgram, tav::main_ids::kChkVerify})
            main.Ctl(id).checked = true;
        // The state after type, load and download, since a finished download leaves StepState at
        // 3.
        settings.gDeviceType = 7;
        settings.ProductName = "KR3579";
        settings.StepState = 3;
        settings.DownloadedProcess = 0x0F;
        main.OpenProductionLog();
        for (auto _ : state) main.Click(tav::main_ids::kAuto);
        state.SetItemsProcessed(state.iterations());
        // The window's end waits for the sender's last attempt, after the timed loop.
    }
    // Only these modes can have stored rows. The count comes back as text with a newline, so after
    // 1200 passed pieces it must read "1200\n".
    if (mode == kUp || mode == kSlow) {
        const std::string rows = server.Sql(database, "SELECT count(*) FROM pieces");
        if (rows != std::to_string(settings.PassCount) + "\n")
            state.SkipWithError(("pieces in the database: " + rows).c_str());
    }
    std::filesystem::remove_all(base);
}

void BM_PieceNoLine(benchmark::State& s) {
    Piece(s, kNone, false);
}
void BM_PieceLineUp(benchmark::State& s) {
    Piece(s, kUp, false);
}
void BM_PieceLineDown(benchmark::State& s) {
    Piece(s, kDown, false);
}
void BM_PieceLineSlow(benchmark::State& s) {
    Piece(s, kSlow, false);
}
void BM_PieceLineUpInline(benchmark::State& s) {
    Piece(s, kUp, true);
}
void BM_PieceLineSlowInline(benchmark::State& s) {
    Piece(s, kSlow, true);
}
// Wall time is measured because database and proxy waits use no CPU on the benchmark thread.
BENCHMARK(BM_PieceNoLine)->UseRealTime();
BENCHMARK(BM_PieceLineUp)->UseRealTime();
BENCHMARK(BM_PieceLineDown)->UseRealTime();
BENCHMARK(BM_PieceLineSlow)->UseRealTime();
BENCHMARK(BM_PieceLineUpInline)->UseRealTime();
BENCHMARK(BM_PieceLineSlowInline)->UseRealTime();

}  // namespace
