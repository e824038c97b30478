/*
 * Starts a throwaway PostgreSQL server for the tests and talks to it only through shell commands.
 * The constructor finds the server programs, makes a temporary folder, runs initdb into its data
 * subfolder, takes a free port and calls Start. The destructor stops the server and deletes the
 * folder. Every command goes through Run, which captures the combined output. Commands that touch
 * the data folder run as postgres when the process is root. A failure leaves running_ false and
 * puts the reason in error_.
 */
#include "line/pg_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace tav::test {

namespace {

namespace fs = std::filesystem;

// A port no one listens on now: the system's choice for a socket bound to port 0.
int FreePort() {
    // Binding to port 0 on loopback lets the kernel pick an unused port, and getsockname reads it
    // back. The socket is closed before returning, and 0 comes back when bind or getsockname
    // fails.
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

// Wraps text in single quotes for the shell and turns each quote inside into '\'' (close, escaped
// quote, reopen), so it's becomes 'it'\''s'.
std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Runs a shell command; its standard output and whether it succeeded.
bool Run(const std::string& command, std::string* output = nullptr) {
    // Appending 2>&1 folds standard error into the captured text, so messages from initdb, pg_ctl
    // and psql reach error_ or Sql's result.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return false;
    std::string text;
    std::array<char, 4096> buffer;
    std::size_t got = 0;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        text.append(buffer.data(), got);
    // pclose gives the command's wait status, and only a normal exit with code 0 counts as
    // success.
    const int status = pclose(pipe);
    if (output) *output = text;
    return status == 0;
}

}  // namespace

fs::path PgServer::BinFolder() {
    std::error_code ec;
    fs::path best;
    // A version folder qualifies when its bin holds both initdb and pg_ctl, and the
    // lexicographically greatest such path wins, so 16/bin beats 15/bin. If the root folder is
    // missing, ec is set and there are no entries, which gives an empty path.
    for (const auto& entry : fs::directory_iterator("/usr/lib/postgresql", ec)) {
        const fs::path bin = entry.path() / "bin";
        if (fs::exists(bin / "initdb", ec) && fs::exists(bin / "pg_ctl", ec) &&
            (best.empty() || bin > best))
            best = bin;
    }
    return best;
}

PgServer::PgServer(bool tcp) : tcp_(tcp) {
    bin_ = BinFolder();
    if (bin_.empty()) {
        error_ = kNoPostgres;
        return;
    }
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array; afterwards it
    // names the created folder.
    char pattern[] = "/tmp/tav-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    // The server refuses to run as root: it runs as postgres, in a folder postgres owns.
    if (geteuid() == 0) {
        const passwd* user = getpwnam("postgres");
        if (!user || chown(folder_.c_str(), user->pw_uid, user->pw_gid) != 0) {
            error_ = "the postgres account cannot own " + folder_.string();
            return;
        }
    }
    std::string output;
    // Trust authentication and the postgres superuser let Connection's user=postgres log in
    // without a password, and --no-sync skips flushing to disk.
    if (!Run(
            AsServerUser((bin_ / "initdb").string() + " -D " + Quoted((folder_ / "data").string()) +
                         " -A trust -U postgres --no-sync -E UTF8 --locale=C"),
            &output)) {
        error_ = "initdb failed: " + output;
        return;
    }
    port_ = FreePort();
    // A constructor cannot return Start's result, so Running() and Error() carry it.
    Start();
}

PgServer::~PgServer() {
    if (running_) Stop();
    std::error_code ec;
    // The error_code overload keeps the destructor from throwing when removal fails.
    if (!folder_.empty()) fs::remove_all(folder_, ec);
}

std::string PgServer::AsServerUser(const std::string& command) const {
    // As root, runuser switches to the postgres account, which owns the folder after the
    // constructor's chown.
    return geteuid() == 0 ? "runuser -u postgres -- " + command : command;
}

bool PgServer::Start() {
    const std::string listen = tcp_ ? "127.0.0.1" : "";
    // -k puts the Unix socket in folder_, which Connection uses as host. An empty listen_addresses
    // turns TCP off, and tcp_ limits it to loopback. Quoted later escapes the inner quotes, so
    // this whole string reaches pg_ctl as a single -o argument.
    const std::string options = "-k " + folder_.string() + " -p " + std::to_string(port_) +
                                " -c listen_addresses='" + listen + "' -c fsync=off";
    std::string output;
    // -w makes pg_ctl wait until the server accepts connections, so callers can connect as soon as
    // this returns true.
    running_ =
        Run(AsServerUser((bin_ / "pg_ctl").string() + " -D " + Quoted((folder_ / "data").string()) +
                         " -w -l " + Quoted((folder_ / "pg.log").string()) + " -o " +
                         Quoted(options) + " start"),
            &output);
    if (!running_) error_ = "pg_ctl start failed: " + output;
    return running_;
}

bool PgServer::Stop() {
    std::string output;
    const bool stopped = Run(AsServerUser((bin_ / "pg_ctl").string() + " -D " +
                                          Quoted((folder_ / "data").string()) + " -m fast -w stop"),
                             &output);
    // running_ is cleared only on success, so the destructor calls Stop again after a failed stop.
    if (stopped) running_ = false;
    return stopped;
}

std::string PgServer::Connection(const std::string& database) const {
    // libpq treats a host that begins with a slash as a socket folder, and the port picks the
    // socket file inside it, so this string never goes over TCP.
    return "host=" + folder_.string() + " port=" + std::to_string(port_) +
           " user=postgres dbname=" + database;
}

std::string PgServer::NewDatabase(const std::string& name) {
    Sql("postgres", "DROP DATABASE IF EXISTS " + name);
    Sql("postgres", "CREATE DATABASE " + name);
    return Connection(name);
}

std::string PgServer::Sql(const std::string& database, const std::string& sql) const {
    std::string output;
    // -X skips any psqlrc and -At prints unaligned rows without headers. ON_ERROR_STOP=1 makes a
    // failing statement end psql with a nonzero status, which gives the ERROR: form.
    const bool ok = Run((bin_ / "psql").string() + " -X -q -At -v ON_ERROR_STOP=1 -d " +
                            Quoted(Connection(database)) + " -c " + Quoted(sql),
                        &output);
    return ok ? output : "ERROR: " + output;
}

}  // namespace tav::test
