// Steps of the line database: ship what is pending, and create or upgrade its tables.
#include "cli/steps.h"

namespace tav::cli {

namespace {

constexpr char kNoLine[] =
    "no line database is set ([Line] Database in tavwriter.ini of the working folder)";
constexpr char kUnreachable[] = "the line database cannot be reached: ";
constexpr char kNotCreated[] = "the line database's tables cannot be created: ";

// Fails at once when the context has no line records (c.line is set only when the session uses a
// line database); otherwise the main window's SyncLine does the shipping and waiting, and its
// reason is appended to the message.
StepOutcome Sync(StepContext& c, const Step&) {
    if (!c.line) {
        Fail(c, std::string("sync: ") + kNoLine);
        return StepOutcome::Failed;
    }
    std::string reason;
    if (!c.main.SyncLine(reason)) {
        Fail(c, kUnreachable + reason);
        return StepOutcome::Failed;
    }
    return StepOutcome::Ok;
}

// Same guard as Sync; the line records' InitSchema does the work itself and fills reason when it
// fails.
StepOutcome LineInit(StepContext& c, const Step&) {
    if (!c.line) {
        Fail(c, std::string("line-init: ") + kNoLine);
        return StepOutcome::Failed;
    }
    std::string reason;
    if (!c.line->InitSchema(reason)) {
        Fail(c, kNotCreated + reason);
        return StepOutcome::Failed;
    }
    return StepOutcome::Ok;
}

// The check, TakesNoValue, runs for every step word before the first step runs.
const StepRegistrar kSyncStep("sync",
                              "sync           ships every logged piece not yet in the line "
                              "database, and waits",
                              Sync, TakesNoValue);
const StepRegistrar kLineInitStep("line-init",
                                  "line-init      creates or upgrades the line database's tables",
                                  LineInit, TakesNoValue);

}  // namespace

}  // namespace tav::cli
