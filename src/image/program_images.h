#pragma once
// The images of a program, built from the records of its re-blocked copy: the program image
// ImageBuffer, the segment image of the chip's family, the binary record image, and their
// files in User.  The Load button and the project load both build them here, so the two can
// never differ in how a record reaches the Writer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/session_settings.h"
#include "image/transfer_images.h"

namespace tav {

struct ProgramImageJob {
    std::filesystem::path user;  // the User folder
    std::string_view copy;       // the text of the re-blocked copy
    bool enciphered = false;     // e16 records: each carries one whole cipher block
    bool checksumLine = false;   // the copy's first line is the e16 checksum line
    // The Load button refuses a record outside the code window.  A project load checks no
    // addresses: such bytes stay out of ImageBuffer and the record goes only where the Load
    // button puts it (the segment image).
    bool checkWindow = true;
    // ImageCrc over ImageBuffer before the user data: the Load button computes it for a VT
    // chip with user data and a plain program only, the project load always.
    bool crcAlways = false;
    // The form of the VT record image; none leaves iHex.BIN empty.
    std::optional<VtRecordForm> vtForm;
    // gUserDataFileSize bytes of user data when gHaveUserData is set.
    std::vector<std::uint8_t> userData;
};

// A record the Load button refused for its address.
struct RefusedRecord {
    std::size_t line = 0;  // line of the copy, from 1
    std::uint32_t address = 0;
    std::uint32_t count = 0;
};

struct ProgramImageResult {
    bool ok = true;                              // nothing was refused
    std::optional<RefusedRecord> refusedRecord;  // the refusal was for a record's address
    bool overlap = false;                        // a user-data byte landed on a program byte
    bool stored = false;                         // a data byte reached ImageBuffer
    bool noPassword = false;  // record-image group: no password block in the program
};

// Builds every image of the chip's type group and writes them to User.  Each refusal is
// handed to `refuse` with the operator's text; the build stops at the first.  Throws
// RecordError for a record line that cannot be read.
ProgramImageResult BuildProgramImages(SessionSettings& settings, const ProgramImageJob& job,
                                      const std::function<void(const std::string&)>& refuse);

// Where a type's code lies: "0xC000-0xFFFF", and for the types that may carry the rolling-code
// area below it ", 0x7E80-0x7EFF (rolling code)".
std::string CodeWindowText(std::uint8_t type, std::uint32_t romSize);

}  // namespace tav
