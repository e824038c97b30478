#pragma once
// The diagnostic commands of the main window: software reset, test-mode check, function
// trail, TxInfo, and the flash-status and read-checksum queries that the read-back uses.
// Their outcome goes to the message list and to LastCommandOk.
#include <cstdint>
#include <optional>

namespace tav {
class CMainDlg;
namespace link {
class WriterOperation;
enum class OpenOutcome;
}  // namespace link
}  // namespace tav

namespace tav::tools {

// Each of these opens the selected Writer for its own exchange and closes it again; the
// result is also left in LastCommandOk.
bool SoftwareReset(CMainDlg& main);
// `opened`, when given, receives how opening the Writer went.
bool TestModeCheck(CMainDlg& main, link::OpenOutcome* opened = nullptr);
bool FunctionTrail(CMainDlg& main);
// Tx Board, then the test-mode check, then the info-block write; stops at the first failure.
bool TxInfo(CMainDlg& main);

// On a Writer the caller has opened.
// The flash status byte (its value byte goes to ProtectionState); 0xFF when the query failed.
std::uint8_t CheckFlashStatus(CMainDlg& main, link::WriterOperation& op);
// Stores the chip's checksum in WriterChecksum where the type's reply carries one.
bool ReadChecksum(CMainDlg& main, link::WriterOperation& op);
bool WriteInfoBlock(CMainDlg& main, link::WriterOperation& op);

// The checksum that reply bytes 1 and 2 of the read-checksum command give for a type; nothing
// for the types whose reply is not stored.
std::optional<std::uint32_t> ChecksumOfReply(std::uint8_t deviceType, std::uint8_t byte1,
                                             std::uint8_t byte2);

}  // namespace tav::tools
