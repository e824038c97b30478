#pragma once
// A real PostgreSQL server for the tests, started in a temporary folder and stopped with the
// object: initdb and pg_ctl (as the postgres account when the tests run as root), a Unix
// socket in that folder, a port no one uses.  Optionally it listens on loopback TCP as well.
#include <filesystem>
#include <string>

namespace tav::test {

class PgServer {
  public:
    // The folder of initdb and pg_ctl, or empty when the server programs are not installed.
    static std::filesystem::path BinFolder();

    explicit PgServer(bool tcp = false);
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    // Whether the server runs; else Error() says why.
    bool Running() const { return running_; }
    const std::string& Error() const { return error_; }
    bool Stop();
    bool Start();

    int Port() const { return port_; }
    // A libpq connection string for database `name` over the Unix socket.
    std::string Connection(const std::string& database) const;
    // Creates a fresh database; its connection string.
    std::string NewDatabase(const std::string& name);
    // Runs SQL through psql in `database`; the rows as psql prints them unaligned
    // ("a|b\n"), or "ERROR: ..." when psql failed.
    std::string Sql(const std::string& database, const std::string& sql) const;

  private:
    std::string AsServerUser(const std::string& command) const;
    std::filesystem::path bin_;
    std::filesystem::path folder_;
    int port_ = 0;
    bool tcp_ = false;
    bool running_ = false;
    std::string error_;
};

// The message a test skips with when the server programs are absent.
inline constexpr char kNoPostgres[] =
    "PostgreSQL's server programs (initdb, pg_ctl) are not installed: install postgresql and "
    "postgresql-contrib";

}  // namespace tav::test
