/*
 * Keeps the production line's records in PostgreSQL through the library loaded at run time:
 * pieces, downloads and serial-range reservations go in, per-station statistics come out. Each
 * public method holds mutex_ and passes through Ready, which connects on first use and checks the
 * tables once per connection, creating or upgrading them under a lock. Values are bound as text
 * parameters, and each PGresult lives in a Result that clears it. When a statement fails on a
 * broken connection, the method drops it and tries once more; a failure on a live connection
 * returns the server's message.
 */
#include "line/pg_line_records.h"

#include <optional>

#include "line/libpq_library.h"

namespace tav::line {

namespace {

// Two programs starting at once create the tables one after the other.
constexpr char kSchemaLock[] = "SELECT pg_advisory_xact_lock(7438001)";

// Version 1 of the tables. The primary keys make an already shipped piece or download a conflict
// the inserts skip; the exclusion constraint, which needs btree_gist to mix equality on product
// with range overlap, lets no two ranges of one product share a serial.
constexpr char kSchemaV1[] = R"sql(
CREATE EXTENSION IF NOT EXISTS btree_gist;
CREATE TABLE IF NOT EXISTS pieces (
    station      text        NOT NULL,
    writer_key   text        NOT NULL,
    log_file     text        NOT NULL,
    piece        integer     NOT NULL,
    time         timestamptz NOT NULL,
    product      text        NOT NULL,
    tav_checksum bigint      NOT NULL,
    result_code  smallint    NOT NULL,
    result_name  text        NOT NULL,
    passed       boolean     NOT NULL,
    PRIMARY KEY (station, log_file, piece)
);
CREATE TABLE IF NOT EXISTS downloads (
    station          text        NOT NULL,
    writer_key       text        NOT NULL,
    log_file         text        NOT NULL,
    first_piece      integer     NOT NULL,
    time             timestamptz NOT NULL,
    product          text        NOT NULL,
    tav_checksum     bigint      NOT NULL,
    program_checksum bigint      NOT NULL,
    source_file      text        NOT NULL,
    processes        text        NOT NULL,
    rolling_start    bigint,
    rolling_end      bigint,
    PRIMARY KEY (station, log_file, first_piece)
);
CREATE TABLE IF NOT EXISTS serial_ranges (
    product  text        NOT NULL,
    station  text        NOT NULL,
    serials  int8range   NOT NULL,
    reserved timestamptz NOT NULL DEFAULT now(),
    EXCLUDE USING gist (product WITH =, serials WITH &&)
);
)sql";

// A null message becomes empty, and trailing newlines and blanks are cut so the text fits one line
// of a reason.
std::string Trimmed(const char* text) {
    std::string out = text ? text : "";
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
}

}  // namespace

// A query's result, cleared when it goes.
class PgLineRecords::Result {
  public:
    // Owns the result and clears it in the destructor; copying is deleted so the clear happens
    // once.
    Result(const LibPq& pq, PGresult* result) : pq_(pq), result_(result) {}
    ~Result() { pq_.clear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool Ok() const {
        const ExecStatusType status = pq_.resultStatus(result_);
        return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
    }
    int Rows() const { return pq_.ntuples(result_); }
    std::string Text(int row, int column) const { return pq_.getvalue(result_, row, column); }
    // getvalue gives an empty string for SQL NULL, so callers check Null where a column can be
    // NULL.
    bool Null(int row, int column) const { return pq_.getisnull(result_, row, column) != 0; }
    std::string Error() const { return Trimmed(pq_.resultErrorMessage(result_)); }

  private:
    const LibPq& pq_;
    PGresult* result_;
};

namespace {

// Runs a statement with its values bound as text parameters.
PGresult* Exec(const LibPq& pq, pg_conn* conn, const char* sql,
               const std::vector<std::optional<std::string>>& values) {
    // An empty optional becomes a null pointer, which libpq sends as SQL NULL; parameter types are
    // left to the server, so each statement casts its $n, and results come back as text.
    std::vector<const char*> params;
    for (const auto& value : values) params.push_back(value ? value->c_str() : nullptr);
    return pq.execParams(conn, sql, static_cast<int>(params.size()), nullptr, params.data(),
                         nullptr, nullptr, 0);
}

}  // namespace

PgLineRecords::PgLineRecords(std::string connection) : connection_(std::move(connection)) {}

PgLineRecords::~PgLineRecords() {
    Drop();
}

void PgLineRecords::Drop() {
    if (conn_) pq_->finish(conn_);
    conn_ = nullptr;
}

// A live connection is reused; a missing or broken one is closed and replaced, so every method can
// call this before its statements.
bool PgLineRecords::Connect(std::string& reason) {
    if (conn_ && pq_->status(conn_) == CONNECTION_OK) return true;
    Drop();
    // pq_ is kept once found, so a reconnect skips the library lookup; a missing library fails
    // with OpenLibPq's reason.
    if (!pq_ && !(pq_ = OpenLibPq(reason))) return false;
    // Every wait has a bound: a short connect timeout, and a server that stops answering over
    // TCP is given up after about ten seconds, unless the connection text sets its own (the
    // text comes after the defaults and overrides them).
    const char* keys[] = {"connect_timeout",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "tcp_user_timeout",
                          "application_name",
                          "dbname",
                          nullptr};
    const char* values[] = {"5", "5", "2", "3", "10000", "tavwriter", connection_.c_str(), nullptr};
    // The last argument makes libpq expand the dbname value, so connection_ may be a full
    // connection string or URI.
    conn_ = pq_->connectdbParams(keys, values, 1);
    if (!conn_) {
        reason = "out of memory";
        return false;
    }
    if (pq_->status(conn_) != CONNECTION_OK) {
        reason = Trimmed(pq_->errorMessage(conn_));
        Drop();
        return false;
    }
    // A new connection may reach a server whose tables are missing or older, so Ready checks them
    // again.
    schemaChecked_ = false;
    return true;
}

// Fast path, one query outside a transaction: a missing schema_version table, an empty one (NULL)
// or a stored version below kSchemaVersion all fall through to CreateSchema.
bool PgLineRecords::Ready(std::string& reason) {
    if (!Connect(reason)) return false;
    if (schemaChecked_) return true;
    {
        Result version(*pq_, pq_->exec(conn_, "SELECT max(version) FROM schema_version"));
        if (version.Ok() && version.Rows() == 1 && !version.Null(0, 0) &&
            std::stoi(version.Text(0, 0)) >= kSchemaVersion) {
            schemaChecked_ = true;
            return true;
        }
    }
    if (!CreateSchema(reason)) return false;
    schemaChecked_ = true;
    return true;
}

// Creates or upgrades the tables in one transaction; on failure it rolls back, drops a connection
// that is no longer good, and returns false with the failing statement's error.
bool PgLineRecords::CreateSchema(std::string& reason) {
    const auto run = [&](const char* sql) {
        Result result(*pq_, pq_->exec(conn_, sql));
        if (!result.Ok()) reason = result.Error();
        return result.Ok();
    };
    if (!run("BEGIN")) return false;
    const bool done = [&] {
        // The advisory lock comes before reading the version, so a program that waited here sees
        // what the other committed and skips the work; the lock ends with the transaction.
        if (!run(kSchemaLock)) return false;
        if (!run("CREATE TABLE IF NOT EXISTS schema_version (version integer NOT NULL)"))
            return false;
        Result version(*pq_,
                       pq_->exec(conn_, "SELECT coalesce(max(version), 0) FROM schema_version"));
        if (!version.Ok()) {
            reason = version.Error();
            return false;
        }
        // coalesce turns an empty table into 0, so a fresh database reads have = 0 and runs every
        // version's changes from 1 on.
        const int have = std::stoi(version.Text(0, 0));
        if (have >= kSchemaVersion) return true;
        // Each version's changes in turn; version 1 is the first.
        if (have < 1 && !run(kSchemaV1)) return false;
        // A new row is added rather than the old one updated; readers take max(version).
        Result stamp(*pq_,
                     Exec(*pq_, conn_, "INSERT INTO schema_version (version) VALUES ($1::integer)",
                          {std::to_string(kSchemaVersion)}));
        if (!stamp.Ok()) reason = stamp.Error();
        return stamp.Ok();
    }();
    if (!done) {
        // The rollback's result is not checked; it only ends the failed transaction so the
        // connection takes new statements.
        Result rollback(*pq_, pq_->exec(conn_, "ROLLBACK"));
        if (pq_->status(conn_) != CONNECTION_OK) Drop();
        return false;
    }
    if (run("COMMIT")) return true;
    if (pq_->status(conn_) != CONNECTION_OK) Drop();
    return false;
}

// Runs CreateSchema even when Ready has already checked; on a current database it only reads the
// version and commits.
bool PgLineRecords::InitSchema(std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!Connect(reason)) return false;
    if (!CreateSchema(reason)) return false;
    schemaChecked_ = true;
    return true;
}

bool PgLineRecords::ShipPieces(const std::vector<LinePiece>& pieces, std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty batch succeeds without touching the database.
    if (pieces.empty()) return true;
    // A connection the server has dropped since (a restart) is noticed only when used: one
    // more try on a fresh one.
    for (int tries = 0; tries < 2; ++tries) {
        if (!Ready(reason)) return false;
        bool ok = true;
        // All pieces of one call share a transaction: either every new row is committed or none
        // is.
        Result begin(*pq_, pq_->exec(conn_, "BEGIN"));
        ok = begin.Ok();
        if (!ok) reason = begin.Error();
        for (std::size_t i = 0; ok && i < pieces.size(); ++i) {
            const LinePiece& p = pieces[i];
            Result insert(
                *pq_,
                Exec(*pq_, conn_,
                     "INSERT INTO pieces (station, writer_key, log_file, piece, time, product, "
                     "tav_checksum, result_code, result_name, passed) VALUES ($1, $2, $3, "
                     "$4::integer, $5::timestamptz, $6, $7::bigint, $8::smallint, $9, "
                     "$10::boolean) ON CONFLICT DO NOTHING",
                     {p.station, p.writerKey, p.logFile, std::to_string(p.number), p.time,
                      p.product, std::to_string(p.checksum), std::to_string(p.resultCode),
                      p.resultName, std::string(p.passed ? "true" : "false")}));
            ok = insert.Ok();
            if (!ok) reason = insert.Error();
        }
        if (ok) {
            Result commit(*pq_, pq_->exec(conn_, "COMMIT"));
            ok = commit.Ok();
            if (ok) return true;
            reason = commit.Error();
        } else {
            Result rollback(*pq_, pq_->exec(conn_, "ROLLBACK"));
        }
        // A live connection means the server refused the data, which a retry would not change; a
        // broken one is dropped and the loop reconnects once.
        if (pq_->status(conn_) == CONNECTION_OK) return false;
        Drop();
    }
    return false;
}

bool PgLineRecords::ShipDownload(const LineDownload& d, std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto number = [](const std::optional<std::uint64_t>& v) {
        return v ? std::optional<std::string>(std::to_string(*v)) : std::nullopt;
    };
    for (int tries = 0; tries < 2; ++tries) {
        if (!Ready(reason)) return false;
        // A single statement needs no explicit transaction; with ON CONFLICT DO NOTHING a repeated
        // download also reports success.
        Result insert(
            *pq_,
            Exec(*pq_, conn_,
                 "INSERT INTO downloads (station, writer_key, log_file, first_piece, time, "
                 "product, tav_checksum, program_checksum, source_file, processes, "
                 "rolling_start, rolling_end) VALUES ($1, $2, $3, $4::integer, $5::timestamptz, "
                 "$6, $7::bigint, $8::bigint, $9, $10, $11::bigint, $12::bigint) "
                 "ON CONFLICT DO NOTHING",
                 {d.station, d.writerKey, d.logFile, std::to_string(d.firstPiece), d.time,
                  d.product, std::to_string(d.checksum), std::to_string(d.programChecksum),
                  d.sourceFile, d.processes, number(d.rollingStart), number(d.rollingEnd)}));
        if (insert.Ok()) return true;
        reason = insert.Error();
        if (pq_->status(conn_) == CONNECTION_OK) return false;
        Drop();
    }
    return false;
}

// Claims a closed serial range for a product. The insert stores it, or does nothing when a stored
// range of that product overlaps; the following query tells which happened and, on overlap, who
// holds the serials.
ReserveOutcome PgLineRecords::Reserve(const SerialRange& range, SerialRange& holder,
                                      std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    const std::vector<std::optional<std::string>> values = {
        range.product, range.station, std::to_string(range.start), std::to_string(range.end)};
    for (int tries = 0; tries < 2; ++tries) {
        if (!Ready(reason)) return ReserveOutcome::Unreachable;
        // The exclusion constraint decides, whatever the timing between stations.
        Result insert(*pq_,
                      Exec(*pq_, conn_,
                           "INSERT INTO serial_ranges (product, station, serials) VALUES ($1, $2, "
                           "int8range($3::bigint, $4::bigint, '[]')) ON CONFLICT DO NOTHING",
                           values));
        if (!insert.Ok()) {
            reason = insert.Error();
            if (pq_->status(conn_) == CONNECTION_OK) return ReserveOutcome::Unreachable;
            Drop();
            continue;
        }
        // '[]' makes both ends inclusive and int8range stores the range half-open, so upper - 1
        // gives the last serial: 100..199 is stored as [100,200) and reads back 199. Column four
        // is true only for this station's identical range, and ORDER BY 4 DESC puts it first.
        Result held(*pq_, Exec(*pq_, conn_,
                               "SELECT station, lower(serials), upper(serials) - 1, "
                               "station = $2 AND serials = int8range($3::bigint, $4::bigint, '[]') "
                               "FROM serial_ranges WHERE product = $1 AND "
                               "serials && int8range($3::bigint, $4::bigint, '[]') "
                               "ORDER BY 4 DESC, lower(serials)",
                               values));
        if (!held.Ok()) {
            reason = held.Error();
            return ReserveOutcome::Unreachable;
        }
        // Inserted now, or this station's own range from before: the same station and range
        // stands first (no other range can overlap it).  Anything else that overlaps is held
        // by another reservation.
        if (held.Rows() > 0 && held.Text(0, 3) == "t") return ReserveOutcome::Reserved;
        // Reports only the first row, the overlapping range with the lowest start, as the holder.
        for (int row = 0; row < held.Rows(); ++row) {
            holder.product = range.product;
            holder.station = held.Text(row, 0);
            holder.start = std::stoull(held.Text(row, 1));
            holder.end = std::stoull(held.Text(row, 2));
            return ReserveOutcome::Overlap;
        }
        // Reached when the query finds no overlapping range, not even the one just inserted.
        reason = "the range was neither reserved nor found held";
        return ReserveOutcome::Unreachable;
    }
    return ReserveOutcome::Unreachable;
}

// Fills rows with one entry per station and product that has pieces. now is the caller's time as
// timestamptz text; the last-hour counts cover (now - 1 hour, now], so a piece exactly one hour
// old is left out.
bool PgLineRecords::ReadStats(const std::string& now, std::vector<LineStatsRow>& rows,
                              std::string& reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared first and filled only after both queries succeed, so a false return leaves rows
    // empty.
    rows.clear();
    for (int tries = 0; tries < 2; ++tries) {
        if (!Ready(reason)) return false;
        Result totals(*pq_,
                      Exec(*pq_, conn_,
                           "SELECT station, product, count(*), count(*) FILTER (WHERE passed), "
                           "count(*) FILTER (WHERE NOT passed), count(*) FILTER (WHERE time > "
                           "$1::timestamptz - interval '1 hour' AND time <= $1::timestamptz), "
                           "count(*) FILTER (WHERE passed AND time > $1::timestamptz - "
                           "interval '1 hour' AND time <= $1::timestamptz) "
                           "FROM pieces GROUP BY station, product ORDER BY station, product",
                           {now}));
        if (!totals.Ok()) {
            reason = totals.Error();
            if (pq_->status(conn_) == CONNECTION_OK) return false;
            Drop();
            continue;
        }
        // Failed pieces per result name come from a second query and are matched to each totals
        // row in memory by station and product.
        Result failures(*pq_, Exec(*pq_, conn_,
                                   "SELECT station, product, result_name, count(*) FROM pieces "
                                   "WHERE NOT passed GROUP BY station, product, result_name",
                                   {}));
        if (!failures.Ok()) {
            reason = failures.Error();
            return false;
        }
        for (int r = 0; r < totals.Rows(); ++r) {
            LineStatsRow row;
            row.station = totals.Text(r, 0);
            row.product = totals.Text(r, 1);
            row.pieces = std::stoi(totals.Text(r, 2));
            row.passed = std::stoi(totals.Text(r, 3));
            row.failed = std::stoi(totals.Text(r, 4));
            row.piecesLastHour = std::stoi(totals.Text(r, 5));
            row.passedLastHour = std::stoi(totals.Text(r, 6));
            // E.g. two failures named X and one named Y for a station and product give
            // failuresByResult {X: 2, Y: 1}; a pair with no failures keeps it empty.
            for (int f = 0; f < failures.Rows(); ++f)
                if (failures.Text(f, 0) == row.station && failures.Text(f, 1) == row.product)
                    row.failuresByResult[failures.Text(f, 2)] = std::stoi(failures.Text(f, 3));
            rows.push_back(std::move(row));
        }
        return true;
    }
    return false;
}

}  // namespace tav::line
