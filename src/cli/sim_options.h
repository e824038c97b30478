#pragma once
// The --sim-... options of tavwriter-cli: what the virtual Writer reports, records and which
// faults it shows.
#include <map>
#include <string>

#include "sim/virtual_writer.h"

namespace tav::cli {

struct SimSetup {
    sim::WriterOptions writer;
    int count = 1;  // virtual Writers plugged in at start
};

// Fills `setup` from the options (names without "--sim-"); returns an error text, empty when
// every option was understood.
std::string ParseSimOptions(const std::map<std::string, std::string>& options, SimSetup& setup);

// The --help lines of these options.
std::string SimOptionsHelpText();

}  // namespace tav::cli
