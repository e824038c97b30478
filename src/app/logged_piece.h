#pragma once
// A piece whose line is on the disk in the production log, as the main window tells those
// who follow the production (the results file of the command line, the Statistics view).
#include <cstdint>
#include <string>

#include "app/ports.h"

namespace tav {

struct LoggedPiece {
    std::string logFile;  // the log's file name in the Log folder
    int number = 0;       // the piece's number in the log's line
    LocalTime time;       // the local time in the log's line
    std::string product;  // from the log's header
    std::uint32_t checksum = 0;
    std::uint8_t resultCode = 0;
    bool passed = false;
    std::string writerKey;  // the Writer's serial, else its bus place; empty when none
};

}  // namespace tav
