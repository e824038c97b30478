#pragma once
// The virtual Writer: a model of the box's firmware that answers every request of the command
// table as the box does.  It keeps the received image and configuration block in its buffer,
// programs a virtual chip in its socket with AUTO, and serves the read transfers from what it
// programmed (or from preset contents).  Before it programs or verifies, it checks the image
// against what the configuration block declares, as strictly as the box (received_download.h).
// Faults can be switched on to test the host's error paths.  It is reached through VirtualBridge,
// never directly by the core.
#include <array>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tav::sim {

// A fault that hits one command code, every command, or none.
struct CommandFault {
    static constexpr int kNone = -1;
    static constexpr int kAll = 0x100;
    int code = kNone;
    bool Hits(std::uint8_t command) const { return code == kAll || code == command; }
};

struct WriterOptions {
    // Text the bridge reports for this device (the device list shows it as it is).
    std::string productString = "Tav Writer";
    // The USB serial number the bridge reports for it; empty: none, as most bridges.
    std::string serialNumber;
    // Firmware version reply: major, minor, model (1 = Writer 244, 0 = Zavaz Eduvad).
    std::uint8_t firmwareMajor = 0x03;
    std::uint8_t firmwareMinor = 0x37;
    std::uint8_t model = 1;
    // AUTO result per piece (0 = pass); the last one repeats.  Empty: the result of the
    // processes run on the virtual chip.
    std::vector<std::uint8_t> autoResults;
    // Preset contents of the chip in the socket; empty: a blank chip.
    std::vector<std::uint8_t> chipMemory;
    std::vector<std::uint8_t> infoBlock;
    // Rolling-code bank it reports (2 or more: no storage left).
    std::uint8_t rollingBank = 0;
    // Test-mode status byte (0 = ok; 1 = P70; 7, 8, 9 = the VT password and OCD failures).
    std::uint8_t testModeStatus = 0;
    // The type byte of the test-mode reply; empty: the type asked for.
    std::optional<std::uint8_t> testModeType;
    // Flash status reply; empty: 0xAA for a blank chip, 0xA5 for a protected KR chip, 0x00
    // otherwise, and the value byte 0x11 for a protected VT chip.
    std::optional<std::uint8_t> flashStatus;
    std::optional<std::uint8_t> flashValue;
    // Bytes 1 and 2 of the read-checksum reply; empty: the chip's checksum in the type's order.
    std::optional<std::array<std::uint8_t, 2>> readChecksum;
    // Bytes 1..16 of the function-trail reply; empty: the request's bytes 1..8, then zeros.
    std::optional<std::array<std::uint8_t, 16>> trailBytes;
    // Byte 1 of the write-info-block reply (0 = written).
    std::uint8_t infoWriteResult = 0;
    // The code-memory size the read announces; empty: the chip's.
    std::optional<std::uint32_t> readSize;
    // At most this many bytes come back per read during the read transfers (0: no limit), so
    // packets arrive short.
    std::size_t packetLimit = 0;
    // Tester command (0xFA): the reply to an operation code, as it is sent (any length).  A
    // code without one is answered 0xEA and a plausible measurement, high byte first; the
    // Writer identifier is remembered from the last write either way.
    std::map<std::uint8_t, std::vector<std::uint8_t>> testerReplies;
    // Not empty: config1.bin, config2.bin, image.bin and requests.log are written here.
    std::filesystem::path recordDir;

    // --- Faults ---------------------------------------------------------------------------
    bool openFails = false;
    CommandFault noReply;    // the request is taken, nothing comes back
    CommandFault wrongCode;  // the reply's first byte is wrong
    // Only the first byte of the reply comes back; for the read transfers, the size and
    // half the data.
    CommandFault shortReply;
    // Acknowledgements (configuration messages and blocks) never come: 0x00 bytes instead,
    // as many as the host asks for.
    bool endlessNak = false;
    // The Writer is pulled out right after receiving this many image blocks (-1: never).
    int unplugAfterBlocks = -1;
};

// The virtual chip in the socket.
struct VirtualChip {
    std::vector<std::uint8_t> memory;  // code memory
    std::vector<std::uint8_t> eeprom;  // VT8302: the user-data area read before the code
    std::vector<std::uint8_t> info;    // info block
    bool programmed = false;
    bool protectedChip = false;
    std::uint32_t rollingCode = 0;  // last rolling code written
};

class VirtualWriter {
  public:
    explicit VirtualWriter(WriterOptions options);

    const WriterOptions& Options() const { return options_; }
    WriterOptions& MutableOptions() { return options_; }

    // One message from the host (one bulk write).
    void Receive(const std::uint8_t* data, std::size_t size);
    // Takes up to `wanted` bytes of the pending reply; 0 when nothing is pending.
    std::size_t Send(std::uint8_t* data, std::size_t wanted);
    // Puts a file into the Writer's buffer, as a finished write-file transfer would.
    void PresetBuffer(std::vector<std::uint8_t> bytes) {
        image_ = std::move(bytes);
        imageComplete_ = true;
    }
    // The host closed its handle: a half-finished exchange is dropped.
    void Reset();
    // True once the "unplug after N blocks" fault has fired.
    bool WantsUnplug() const { return wantsUnplug_; }

    // --- What it holds, for tests and the recording -----------------------------------------
    const std::vector<std::uint8_t>& Config1() const { return config1_; }
    const std::vector<std::uint8_t>& Config2() const { return config2_; }
    // The image of the last write-file transfer (the padded size announced).
    const std::vector<std::uint8_t>& Image() const { return image_; }
    // One line per request other than configuration messages and image blocks.
    const std::vector<std::string>& Requests() const { return requests_; }
    const VirtualChip& Chip() const { return chip_; }
    int PiecesRun() const { return pieces_; }
    bool ImageComplete() const { return imageComplete_; }

  private:
    enum class Phase { Command, Config1, Config2, Blocks };

    void Command(const std::uint8_t* data, std::size_t size);
    // Queues a reply, with the faults that hit this command; `header` is the size part of a
    // read transfer's reply.
    void Reply(std::uint8_t command, std::vector<std::uint8_t> bytes, std::size_t header = 0);
    void Record(const std::string& file, const std::vector<std::uint8_t>& bytes) const;
    void LogRequest(const std::uint8_t* data, std::size_t size);
    std::uint8_t RunAuto(const std::uint8_t* request);
    std::uint8_t RunProcesses(std::uint16_t process, std::uint16_t expectedChecksum);
    // The factory identity, option byte and rolling code a programmed KR chip carries.
    void StampInfo(std::uint8_t type, bool rolling, std::uint32_t rollingValue);
    std::uint32_t ConfigValue(std::size_t offset, std::size_t bytes) const;
    std::uint8_t ConfigType() const;

    WriterOptions options_;
    Phase phase_ = Phase::Command;
    std::deque<std::uint8_t> out_;
    bool endless_ = false;        // endless non-acknowledge bytes are being sent
    bool readTransfer_ = false;   // a read transfer's reply is being collected
    std::size_t headerLeft_ = 0;  // its size bytes not yet collected
    std::vector<std::uint8_t> config1_, config2_, image_;
    std::vector<std::uint8_t> configBlock_;  // the two messages as the Writer keeps them
    std::uint32_t expected_ = 0;             // image bytes announced
    std::uint32_t blocks_ = 0;
    bool imageComplete_ = false;
    bool wantsUnplug_ = false;
    std::vector<std::string> requests_;
    VirtualChip chip_;
    int pieces_ = 0;
    std::uint32_t rollingUsed_ = 0;  // rolling codes written so far
    bool rollingEnded_ = false;
    std::uint16_t writerId_ = 0xFFFF;
};

}  // namespace tav::sim
