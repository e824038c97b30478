#pragma once
// Chooses the Writer the session talks to: a real one over USB or the virtual Writer.
#include <functional>
#include <memory>
#include <string>

#include "app/ports.h"
#include "cli/steps.h"

namespace tav::cli {

struct WriterChoice {
    std::unique_ptr<Bridge> bridge;
    std::unique_ptr<Clock> clock;
    // The Writer locks; none for virtual Writers unless --lock-dir is given.
    std::unique_ptr<WriterLocks> locks;
    std::string error;  // not empty: the options are wrong (exit status 2)
    // When set, called once with the session's operator, for what the bridge itself must
    // tell the operator (a Writer this user may not open).
    std::function<void(Operator&)> attachOperator;
};

WriterChoice ChooseWriter(const CliOptions& options);

// The --help lines of the virtual Writer's options.
std::string SimOptionsHelp();

}  // namespace tav::cli
