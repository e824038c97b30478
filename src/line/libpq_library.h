#pragma once
// PostgreSQL's client library, opened when a line database is first used.  The programs do
// not link it: it brings the TLS and Kerberos libraries along, which a station without a
// line database (and the update check's tests) must not have mapped.
#include <libpq-fe.h>

#include <string>

namespace tav::line {

struct LibPq {
    PGconn* (*connectdbParams)(const char* const*, const char* const*, int) = nullptr;
    ConnStatusType (*status)(const PGconn*) = nullptr;
    char* (*errorMessage)(const PGconn*) = nullptr;
    void (*finish)(PGconn*) = nullptr;
    PGresult* (*exec)(PGconn*, const char*) = nullptr;
    PGresult* (*execParams)(PGconn*, const char*, int, const Oid*, const char* const*, const int*,
                            const int*, int) = nullptr;
    ExecStatusType (*resultStatus)(const PGresult*) = nullptr;
    int (*ntuples)(const PGresult*) = nullptr;
    char* (*getvalue)(const PGresult*, int, int) = nullptr;
    int (*getisnull)(const PGresult*, int, int) = nullptr;
    char* (*resultErrorMessage)(const PGresult*) = nullptr;
    void (*clear)(PGresult*) = nullptr;
};

// The library, opened on the first call; nullptr with the reason when it cannot be opened.
const LibPq* OpenLibPq(std::string& reason);

}  // namespace tav::line
