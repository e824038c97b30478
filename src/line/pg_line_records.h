#pragma once
// LineRecords over PostgreSQL, through libpq.  One connection, opened when first needed and
// again after it broke; every value goes to the server as a bound parameter, never inside the
// SQL text.  The calls may come from the sender's thread and the window's: they take turns.
#include <mutex>
#include <string>

#include "app/line_records.h"

struct pg_conn;

namespace tav::line {

struct LibPq;

// The schema this program creates and upgrades to.
inline constexpr int kSchemaVersion = 1;

class PgLineRecords : public LineRecords {
  public:
    // connection: a libpq connection string or URI.  Nothing is connected yet.
    explicit PgLineRecords(std::string connection);
    ~PgLineRecords() override;
    PgLineRecords(const PgLineRecords&) = delete;
    PgLineRecords& operator=(const PgLineRecords&) = delete;

    bool InitSchema(std::string& reason) override;
    bool ShipPieces(const std::vector<LinePiece>& pieces, std::string& reason) override;
    bool ShipDownload(const LineDownload& download, std::string& reason) override;
    ReserveOutcome Reserve(const SerialRange& range, SerialRange& holder,
                           std::string& reason) override;
    bool ReadStats(const std::string& now, std::vector<LineStatsRow>& rows,
                   std::string& reason) override;

  private:
    class Result;
    // Connected, with the schema in place; false with the reason.
    bool Ready(std::string& reason);
    bool Connect(std::string& reason);
    bool CreateSchema(std::string& reason);
    void Drop();

    std::string connection_;
    const LibPq* pq_ = nullptr;  // opened on the first connection
    pg_conn* conn_ = nullptr;
    bool schemaChecked_ = false;
    std::mutex mutex_;
};

}  // namespace tav::line
