/*
 * Loads PostgreSQL's client library at run time, once per process, and fills one shared LibPq
 * table with the functions the line database code calls. Every caller gets that same table, or
 * nullptr with the same stored failure text.
 */
#include "line/libpq_library.h"

#include <dlfcn.h>

#include <mutex>

namespace tav::line {

namespace {

// Casts dlsym's result to the member's pointer type; false when the library has no such symbol.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace

const LibPq* OpenLibPq(std::string& reason) {
    // call_once makes the load happen on the first call only; a failed load is not retried, and
    // later calls reuse its result.
    static std::once_flag once;
    static LibPq pq;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        // A bare soname: only the system's library folders are searched.
        void* library = dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            failure = std::string("PostgreSQL's client library cannot be opened: ") +
                      (why ? why : "libpq.so.5");
            return;
        }
        // The && chain stops at the first missing function, leaving the rest null and loaded
        // false.
        loaded = Resolve(library, "PQconnectdbParams", pq.connectdbParams) &&
                 Resolve(library, "PQstatus", pq.status) &&
                 Resolve(library, "PQerrorMessage", pq.errorMessage) &&
                 Resolve(library, "PQfinish", pq.finish) && Resolve(library, "PQexec", pq.exec) &&
                 Resolve(library, "PQexecParams", pq.execParams) &&
                 Resolve(library, "PQresultStatus", pq.resultStatus) &&
                 Resolve(library, "PQntuples", pq.ntuples) &&
                 Resolve(library, "PQgetvalue", pq.getvalue) &&
                 Resolve(library, "PQgetisnull", pq.getisnull) &&
                 Resolve(library, "PQresultErrorMessage", pq.resultErrorMessage) &&
                 Resolve(library, "PQclear", pq.clear);
        if (!loaded) failure = "PostgreSQL's client library lacks a function this program uses";
    });
    // reason is written only on failure; on success it is left as the caller passed it.
    if (!loaded) reason = failure;
    return loaded ? &pq : nullptr;
}

}  // namespace tav::line
