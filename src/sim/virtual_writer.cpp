/*
 * Simulates the Writer box behind the bridge. Receive dispatches each host message by phase (a
 * command, one of the two configuration messages, or an image block) and queues reply bytes in
 * out_, which Send hands back on reads. WriteFile sets the expected image size; the download
 * completes after the second configuration message when no image is expected, otherwise after the
 * last block. AUTO checks the download and runs erase, blank check, program, verify, rolling code
 * and protect on the simulated chip in chip_. WriterOptions inject silent, corrupted or short
 * replies, endless zeros, a forced unplug and fixed results.
 */
#include "sim/virtual_writer.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "common/crc16.h"
#include "common/hex_text.h"
#include "link/commands.h"
#include "sim/received_download.h"

namespace tav::sim {

namespace {

namespace cmd = link::cmd;

// Result codes the virtual chip answers.
constexpr std::uint8_t kPass = 0x00;
constexpr std::uint8_t kErrBlank = 0x03;
constexpr std::uint8_t kErrVerify = 0x04;
constexpr std::uint8_t kErrCpVersion = 0x0C;
// Answered when the rolling code would pass its configured end, and on every rolling AUTO after
// that.
constexpr std::uint8_t kRollEnd = 0x0F;

// Process bits of the AUTO command.
constexpr std::uint16_t kErase = 0x01;
constexpr std::uint16_t kBlank = 0x02;
constexpr std::uint16_t kProgram = 0x04;
constexpr std::uint16_t kVerify = 0x08;
constexpr std::uint16_t kRolling = 0x10;
// RunProcesses tests each bit on its own and acts in a fixed order: rolling-end check, erase,
// blank check, program, verify, rolling update, protect. The bit values do not set that order.
constexpr std::uint16_t kProtect = 0x20;

// Offsets in the first configuration message.
constexpr std::size_t kCfgDeviceType = 2;
// Multi-byte fields are little-endian and read through ConfigValue.
constexpr std::size_t kCfgRomSize = 5;
constexpr std::size_t kCfgInfoSize = 7;
constexpr std::size_t kCfgInfoChecksum = 13;
constexpr std::size_t kCfgRollingStart = 17;
constexpr std::size_t kCfgRollingStep = 21;
constexpr std::size_t kCfgRollingEnd = 25;
// Two bytes that must hold the exact values RunProcesses accepts; any other values answer
// kErrCpVersion.
constexpr std::size_t kCfgVersion = 36;

// Types whose H16 checksum XORs each byte with the low byte of its offset before summing.
bool IsSegmentGroup(std::uint8_t type) {
    for (int t : {2, 7, 8, 12, 13, 14, 16, 20, 21, 24, 26, 33})
        if (type == t) return true;
    return false;
}

// The same six types that the download checks treat as the VT family.
bool IsVtType(std::uint8_t type) {
    for (int t : {25, 27, 28, 30, 31, 32})
        if (type == t) return true;
    return false;
}

// Types whose read-checksum reply carries the low byte first.
bool ChecksumLowFirst(std::uint8_t type) {
    // Type 14 belongs to the segment group but is missing from this list, so its checksum reply
    // goes high byte first.
    for (int t : {2, 7, 8, 12, 13, 16, 20, 21, 24, 26, 33})
        if (type == t) return true;
    return false;
}

// Segment group example: bytes 0x10 and 0x10 at offsets 0 and 1 give 0x10 + 0x11 = 0x21, and
// offset 256 XORs with 0 again. VT types use CRC-16 XMODEM; all other types use a plain byte sum.
// Callers keep the low 16 bits.
std::uint32_t H16Checksum(std::uint8_t type, const std::vector<std::uint8_t>& image) {
    std::uint32_t sum = 0;
    if (IsSegmentGroup(type)) {
        for (std::size_t i = 0; i < image.size(); ++i) sum += image[i] ^ (i & 0xFF);
    } else if (type == 25 || type == 27 || type == 28 || type == 30 || type == 31 || type == 32) {
        sum = Crc16Xmodem(image.data(), image.size());
    } else {
        for (std::uint8_t b : image) sum += b;
    }
    return sum;
}

}  // namespace

// A chip given memory through the options counts as programmed. The first AUTO resizes that memory
// to the configured ROM size.
VirtualWriter::VirtualWriter(WriterOptions options) : options_(std::move(options)) {
    chip_.memory = options_.chipMemory;
    chip_.info = options_.infoBlock;
    chip_.programmed = !chip_.memory.empty();
}

// Only the transfer state is dropped; the chip, the received download and the counters survive. A
// download cut off during its blocks must start again with WriteFile.
void VirtualWriter::Reset() {
    out_.clear();
    endless_ = false;
    if (phase_ != Phase::Command) phase_ = Phase::Command;
}

std::size_t VirtualWriter::Send(std::uint8_t* data, std::size_t wanted) {
    // In endless mode, every read is filled in full with zeros, whatever is queued.
    if (endless_) {
        std::fill(data, data + wanted, 0x00);
        return wanted;
    }
    std::size_t n = std::min(wanted, out_.size());
    // Reply sets this pacing. With a 4-byte header and a packetLimit of 62, a 64-byte read gets
    // the 4 header bytes, and the next read gets 62 data bytes.
    if (readTransfer_) {
        // The size message comes whole; the data as the packet limit lets it.
        if (headerLeft_ > 0) {
            n = std::min(n, headerLeft_);
            headerLeft_ -= n;
        } else if (options_.packetLimit > 0) {
            n = std::min(n, options_.packetLimit);
        }
    }
    std::copy_n(out_.begin(), n, data);
    out_.erase(out_.begin(), out_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void VirtualWriter::Reply(std::uint8_t command, std::vector<std::uint8_t> bytes,
                          std::size_t header) {
    // Faults are chosen by command code. With noReply, nothing is queued, so the host's read times
    // out.
    if (options_.noReply.Hits(command)) return;
    // Only the reply code byte is altered.
    if (options_.wrongCode.Hits(command) && !bytes.empty()) bytes[0] ^= 0x5A;
    // A short reply: the first byte only, or for a read transfer the size and half the data.
    if (options_.shortReply.Hits(command) && bytes.size() > 1)
        bytes.resize(header ? header + (bytes.size() - header) / 2 : 1);
    // This is set after the faults, so a shortened read reply still goes through the header-first
    // pacing in Send.
    readTransfer_ = header > 0;
    headerLeft_ = header;
    // Bytes are appended, not replaced. Command clears out_ before each request, while
    // configuration and block acks are pushed straight onto it.
    out_.insert(out_.end(), bytes.begin(), bytes.end());
}

void VirtualWriter::Record(const std::string& file, const std::vector<std::uint8_t>& bytes) const {
    if (options_.recordDir.empty()) return;
    std::error_code ec;
    // Directory errors are ignored. If the directory is missing, the stream fails to open and
    // nothing is written.
    std::filesystem::create_directories(options_.recordDir, ec);
    std::ofstream out(options_.recordDir / file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

void VirtualWriter::LogRequest(const std::uint8_t* data, std::size_t size) {
    std::string line;
    for (std::size_t i = 0; i < size; ++i) {
        if (i) line += ' ';
        line += HexText(data + i, 1);
    }
    // Every request is kept in memory even without a record directory. The log file is appended
    // to, so it grows across runs.
    requests_.push_back(line);
    if (options_.recordDir.empty()) return;
    std::error_code ec;
    std::filesystem::create_directories(options_.recordDir, ec);
    std::ofstream out(options_.recordDir / "requests.log", std::ios::binary | std::ios::app);
    out << line << '\n';
}

void VirtualWriter::Receive(const std::uint8_t* data, std::size_t size) {
    // Any incoming message ends endless mode; the phase handlers below may set it again.
    endless_ = false;
    switch (phase_) {
        case Phase::Command:
            Command(data, size);
            return;
        case Phase::Config1:
        case Phase::Config2: {
            // Each configuration message is cut, or padded with 0xFF, to the fixed message length.
            std::vector<std::uint8_t> message(data,
                                              data + std::min(size, cmd::kConfigMessageLength));
            message.resize(cmd::kConfigMessageLength, 0xFF);
            const bool first = phase_ == Phase::Config1;
            (first ? config1_ : config2_) = message;
            Record(first ? "config1.bin" : "config2.bin", message);
            if (first) {
                // The first message starts a new block, so the block reaches two messages only
                // after both arrive. A shorter block fails the download check with the verify
                // error.
                configBlock_ = message;
            } else {
                configBlock_.insert(configBlock_.end(), message.begin(), message.end());
            }
            // With endlessNak, the ack is replaced by endless zero bytes on the following reads.
            if (options_.endlessNak) {
                endless_ = true;
            } else {
                out_.push_back(first ? cmd::kConfig1Ack : cmd::kConfig2Ack);
                out_.push_back(0x00);
            }
            if (first) {
                phase_ = Phase::Config2;
            } else if (expected_ == 0) {
                phase_ = Phase::Command;
                imageComplete_ = true;
                Record("image.bin", image_);
            } else {
                phase_ = Phase::Blocks;
            }
            return;
        }
        case Phase::Blocks: {
            // Bytes beyond the expected size are dropped. The subtraction cannot go below zero,
            // because this phase is entered only while the image is shorter than expected_ and is
            // left as soon as it reaches that size.
            const std::size_t take = std::min<std::size_t>(size, expected_ - image_.size());
            image_.insert(image_.end(), data, data + take);
            ++blocks_;
            // The unplug comes before the ack and before the completion check, and the count
            // includes this block: with unplugAfterBlocks set to 2, the second block triggers it.
            // The bridge pulls the Writer right after this Write.
            if (options_.unplugAfterBlocks >= 0 &&
                blocks_ >= static_cast<std::uint32_t>(options_.unplugAfterBlocks)) {
                wantsUnplug_ = true;
                return;
            }
            if (options_.endlessNak) {
                endless_ = true;
            } else {
                out_.push_back(cmd::kBlockAck);
            }
            if (image_.size() >= expected_) {
                phase_ = Phase::Command;
                imageComplete_ = true;
                Record("image.bin", image_);
            }
            return;
        }
    }
}

std::uint8_t VirtualWriter::ConfigType() const {
    return static_cast<std::uint8_t>(ConfigValue(kCfgDeviceType, 1));
}

// Little-endian: bytes 0x34 and 0x12 give 0x1234. Bytes past the end of the block count as 0, so a
// missing second message reads as zeros.
std::uint32_t VirtualWriter::ConfigValue(std::size_t offset, std::size_t bytes) const {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < bytes; ++i)
        if (offset + i < configBlock_.size()) value |= configBlock_[offset + i] << (8 * i);
    return value;
}

void VirtualWriter::Command(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return;
    out_.clear();  // a new request drops whatever reply was not collected
    // A new request also ends read pacing, so a reply without a header is released as it comes.
    readTransfer_ = false;
    // The request is logged before the length check, so requests the Writer ignores still appear
    // in the log.
    LogRequest(data, size);
    const std::uint8_t code = data[0];
    // A request of the wrong length is not a command the firmware knows: it stays silent.
    if (link::RequestLength(code) != size) return;
    switch (code) {
        case cmd::ReadFile::kCode: {
            // The image is returned as received so far, behind a status byte and a 3-byte
            // little-endian size; those 4 bytes are paced as one header.
            const auto n = static_cast<std::uint32_t>(image_.size());
            std::vector<std::uint8_t> reply{0x00, static_cast<std::uint8_t>(n),
                                            static_cast<std::uint8_t>(n >> 8),
                                            static_cast<std::uint8_t>(n >> 16)};
            reply.insert(reply.end(), image_.begin(), image_.end());
            Reply(code, std::move(reply), 4);
            break;
        }
        case cmd::WriteFile::kCode:
            // The 24-bit image size is little-endian in bytes 1 to 3. No reply is queued; the next
            // two messages are taken as the configuration.
            expected_ = data[1] | data[2] << 8 | data[3] << 16;
            image_.clear();
            configBlock_.clear();
            blocks_ = 0;
            imageComplete_ = false;
            phase_ = Phase::Config1;
            break;
        case cmd::FunctionTrail::kCode: {
            std::vector<std::uint8_t> reply(17, 0x00);
            reply[0] = cmd::FunctionTrail::kReplyCode;
            // Without trailBytes, the 17-byte reply echoes request bytes 1 to 8 and leaves the
            // rest zero.
            if (options_.trailBytes) {
                std::copy(options_.trailBytes->begin(), options_.trailBytes->end(),
                          reply.begin() + 1);
            } else {
                std::copy(data + 1, data + 9, reply.begin() + 1);
            }
            Reply(code, std::move(reply));
            break;
        }
        // Pass and SoftwareReset get no reply at all.
        case cmd::Pass::kCode:
        case cmd::SoftwareReset::kCode:
            break;
        case cmd::RollingBank::kCode:
            Reply(code, {cmd::RollingBank::kReplyCode, options_.rollingBank});
            break;
        case cmd::ReadChecksum::kCode: {
            // The checksum covers the chip's memory, not the download, and is cut to 16 bits. The
            // type comes from the last configuration block received.
            const auto type = static_cast<std::uint8_t>(ConfigValue(kCfgDeviceType, 1));
            const auto sum = static_cast<std::uint16_t>(H16Checksum(type, chip_.memory));
            const auto lo = static_cast<std::uint8_t>(sum),
                       hi = static_cast<std::uint8_t>(sum >> 8);
            if (options_.readChecksum) {
                Reply(code, {cmd::ReadChecksum::kReplyCode, (*options_.readChecksum)[0],
                             (*options_.readChecksum)[1]});
            } else if (ChecksumLowFirst(type)) {
                Reply(code, {cmd::ReadChecksum::kReplyCode, lo, hi});
            } else {
                Reply(code, {cmd::ReadChecksum::kReplyCode, hi, lo});
            }
            break;
        }
        case cmd::ReadIcMemory::kCode: {
            // A protected KR chip reads back as 0x00; a VT8302 sends its user-data area first.
            std::vector<std::uint8_t> contents = chip_.eeprom;
            contents.insert(contents.end(), chip_.memory.begin(), chip_.memory.end());
            if (chip_.protectedChip && !IsVtType(ConfigType()))
                std::fill(contents.begin(), contents.end(), 0x00);
            // readSize overrides the announced size. The data are cut to that size but never
            // padded, so a larger readSize announces more bytes than are sent.
            const auto n = options_.readSize.value_or(static_cast<std::uint32_t>(contents.size()));
            contents.resize(std::min<std::size_t>(n, contents.size()));
            std::vector<std::uint8_t> reply{0x00, static_cast<std::uint8_t>(n),
                                            static_cast<std::uint8_t>(n >> 8),
                                            static_cast<std::uint8_t>(n >> 16)};
            reply.insert(reply.end(), contents.begin(), contents.end());
            Reply(code, std::move(reply), 4);
            break;
        }
        case cmd::ReadInfoBlock::kCode: {
            // The size field is two bytes long, so at most 0xFFFF info bytes are sent.
            const auto n =
                static_cast<std::uint16_t>(std::min<std::size_t>(chip_.info.size(), 0xFFFF));
            std::vector<std::uint8_t> reply{0x00, static_cast<std::uint8_t>(n),
                                            static_cast<std::uint8_t>(n >> 8)};
            reply.insert(reply.end(), chip_.info.begin(), chip_.info.begin() + n);
            Reply(code, std::move(reply), 3);
            break;
        }
        case cmd::WriteInfoBlock::kCode:
            Reply(code, {cmd::WriteInfoBlock::kReplyCode, options_.infoWriteResult, 0x00});
            break;
        case cmd::TestMode::kCode:
            Reply(code, {cmd::TestMode::kReplyCode, options_.testModeStatus,
                         options_.testModeType.value_or(data[1]), 0x00, 0x00, 0x00});
            break;
        case cmd::Tester::kCode: {
            const std::uint8_t op = data[1];
            std::uint16_t result = 0;
            switch (op) {
                case 0xB9:
                    result = 12345;
                    break;  // band gap, 0.1 mV
                case 0xBA:
                    result = 1000;
                    break;  // HIRC, 0.1 kHz
                case 0xBB:
                    result = 1000;
                    break;  // VREF, mV
                case 0xBC:
                    result = 27000;
                    break;  // LVD, 0.1 mV
                case 0xBD:
                    result = 320;
                    break;  // LIRC, 0.1 kHz
                case 0xBE:
                    // Bytes 2 and 3 (big-endian) set the Writer id unless both are zero; a zero
                    // pair only reads the id.
                    if (data[2] || data[3])
                        writerId_ = static_cast<std::uint16_t>(data[2] << 8 | data[3]);
                    result = writerId_;
                    break;
                default:
                    break;
            }
            // A canned reply for this op replaces the computed one, but an id set by op 0xBE above
            // is kept.
            if (const auto set = options_.testerReplies.find(op);
                set != options_.testerReplies.end()) {
                Reply(code, set->second);
                break;
            }
            std::vector<std::uint8_t> reply{cmd::Tester::kReplyCode,
                                            static_cast<std::uint8_t>(result >> 8),
                                            static_cast<std::uint8_t>(result)};
            if (op == 0xB3) reply.push_back(0x00);
            Reply(code, std::move(reply));
            break;
        }
        case cmd::Auto::kCode: {
            std::vector<std::uint8_t> reply(10, 0x00);
            reply[0] = cmd::Auto::kReplyCode;
            // The reply is 10 bytes: the reply code, the AUTO result, then zeros.
            reply[1] = RunAuto(data);
            Reply(code, std::move(reply));
            break;
        }
        case cmd::FirmwareVersion::kCode:
            Reply(code, {cmd::FirmwareVersion::kReplyCode, options_.firmwareMajor,
                         options_.firmwareMinor, options_.model});
            break;
        case cmd::FlashStatus::kCode: {
            // Only the code memory is judged, and an empty memory counts as blank.
            const bool blank = std::all_of(chip_.memory.begin(), chip_.memory.end(),
                                           [](std::uint8_t b) { return b == 0xFF; });
            // 0xAA: nothing programmed, 0xA5: a protected KR chip; the host need not read
            // either.  A protected VT chip tells its protection in the value byte.
            const bool vt = IsVtType(ConfigType());
            // Example: a protected chip of a non-VT type with contents answers 0xA5 and 0x00; a
            // protected VT chip answers 0x00 and 0x11.
            const std::uint8_t status =
                options_.flashStatus.value_or(blank                          ? 0xAA
                                              : (chip_.protectedChip && !vt) ? 0xA5
                                                                             : 0x00);
            const std::uint8_t value =
                options_.flashValue.value_or(chip_.protectedChip && vt ? 0x11 : 0x00);
            Reply(code, {cmd::FlashStatus::kReplyCode, status, value});
            break;
        }
        default:
            break;
    }
}

std::uint8_t VirtualWriter::RunAuto(const std::uint8_t* request) {
    // pieces_ counts every AUTO, whether it passed or not, and selects the entry in autoResults.
    ++pieces_;
    // The process bits and the checksum are big-endian, in bytes 6–7 and 8–9.
    const auto process = static_cast<std::uint16_t>(request[6] << 8 | request[7]);
    const auto checksum = static_cast<std::uint16_t>(request[8] << 8 | request[9]);
    // The processes always run, so the chip changes even when autoResults overrides the answer.
    std::uint8_t result = RunProcesses(process, checksum);
    if (!options_.autoResults.empty()) {
        const std::size_t i = std::min<std::size_t>(static_cast<std::size_t>(pieces_ - 1),
                                                    options_.autoResults.size() - 1);
        result = options_.autoResults[i];
    }
    return result;
}

void VirtualWriter::StampInfo(std::uint8_t type, bool rolling, std::uint32_t rollingValue) {
    if (chip_.info.empty()) {
        // The info block is created only once, sized by the configured info size and erased.
        // Identity bytes are written only when it reaches byte 93.
        chip_.info.assign(ConfigValue(kCfgInfoSize, 2), 0xFF);
        // The maker's identification bytes of a chip of this type.
        struct Identity {
            std::uint8_t type, byte92, byte93;
        };
        static constexpr Identity kIdentities[] = {{2, 0xFF, 7},   {12, 12, 7},    {7, 0xFF, 8},
                                                   {13, 13, 8},    {24, 17, 8},    {14, 14, 8},
                                                   {20, 0xFF, 15}, {21, 0xFF, 16}, {16, 0, 10},
                                                   {8, 1, 10},     {26, 18, 0xFF}, {33, 0xFF, 26}};
        for (const Identity& id : kIdentities)
            if (id.type == type && chip_.info.size() > 93) {
                chip_.info[92] = id.byte92;
                chip_.info[93] = id.byte93;
            }
        if ((type == 6 || type == 11) && chip_.info.size() > 18) chip_.info[18] = 32;
    }
    // VT types keep the block as first filled. Other types get the low byte of the configured info
    // checksum in byte 4 on every programming.
    if (IsVtType(type)) return;
    if (chip_.info.size() > 4)
        chip_.info[4] = static_cast<std::uint8_t>(ConfigValue(kCfgInfoChecksum, 4));
    if (!IsSegmentGroup(type)) return;
    // The rolling value goes in bytes 67 to 70, least significant byte first, and only for the
    // segment group.
    if (rolling && chip_.info.size() > 70)
        for (std::size_t i = 0; i < 4; ++i)
            chip_.info[67 + i] = static_cast<std::uint8_t>(rollingValue >> (8 * i));
}

std::uint8_t VirtualWriter::RunProcesses(std::uint16_t process, std::uint16_t expectedChecksum) {
    // Without a configuration block of this release the Writer does not know what to do.
    if (configBlock_.size() < cmd::kConfigMessageLength || configBlock_[kCfgVersion] != 0x37 ||
        configBlock_[kCfgVersion + 1] != 0x03)
        return kErrCpVersion;
    const auto type = static_cast<std::uint8_t>(ConfigValue(kCfgDeviceType, 1));
    std::uint32_t romSize = ConfigValue(kCfgRomSize, 2);
    // A 0 in the 16-bit field means 64 KiB, as in the download checks.
    if (romSize == 0) romSize = 0x10000;
    // Resizing keeps the existing contents and fills any added bytes with 0xFF.
    if (chip_.memory.size() != romSize) chip_.memory.resize(romSize, 0xFF);
    // The VT8302 holds an 8 KiB user-data area besides its code.
    if (type == 28 && chip_.eeprom.empty()) chip_.eeprom.assign(0x2000, 0xFF);

    // What arrived is checked against what the configuration block declares before a chip
    // is programmed or verified from it, and the totals against the checksum AUTO carries.
    const ReceivedDownload received = CheckReceivedDownload(configBlock_, image_);
    // Only program and verify require a valid download and a matching AUTO checksum; erase, blank
    // check, rolling and protect run without either.
    if (process & (kProgram | kVerify)) {
        if (received.error) return received.error;
        if (expectedChecksum != ExpectedAutoChecksum(configBlock_)) return kErrChecksum;
    }
    // An enciphered program is deciphered by the chip alone: the image stands for it here.
    const std::vector<std::uint8_t>& program = received.programKnown ? received.program : image_;
    std::uint32_t rollingValue = 0;
    if (process & kRolling) {
        const std::uint32_t start = ConfigValue(kCfgRollingStart, 4);
        const std::uint32_t step = ConfigValue(kCfgRollingStep, 4);
        const std::uint32_t end = ConfigValue(kCfgRollingEnd, 4);
        // Example: with start 100 and step 5, after two used rolling pieces this gives 100 + 2 × 5
        // = 110.
        rollingValue = start + rollingUsed_ * step;
        // Once the end has been passed, the flag stays set, so later rolling requests fail even
        // under a new configuration.
        if (rollingEnded_ || rollingValue > end) {
            rollingEnded_ = true;
            // This returns before erase, so an exhausted rolling code leaves the chip untouched.
            return kRollEnd;
        }
    }
    if (process & kErase) {
        std::fill(chip_.memory.begin(), chip_.memory.end(), 0xFF);
        std::fill(chip_.eeprom.begin(), chip_.eeprom.end(), 0xFF);
        // Erase also lifts protection, so a protected chip can be programmed in the same AUTO.
        chip_.protectedChip = false;
        chip_.programmed = false;
    }
    // The blank check looks at the code memory only, not the user-data area.
    if ((process & kBlank) && !std::all_of(chip_.memory.begin(), chip_.memory.end(),
                                           [](std::uint8_t b) { return b == 0xFF; }))
        return kErrBlank;
    if (process & kProgram) {
        // A still-protected chip answers the verify error without changing its memory.
        if (chip_.protectedChip) return kErrVerify;
        // Flash cells only go from 1 to 0: programming over old contents shows in verify.
        const std::size_t n = std::min(program.size(), chip_.memory.size());
        // Example: programming 0xF0 over an existing 0x0F leaves 0x00, which verify then reports.
        for (std::size_t i = 0; i < n; ++i) chip_.memory[i] &= program[i];
        chip_.programmed = true;
        // A programmed chip has its info block: its identity, options and rolling code.
        StampInfo(type, process & kRolling, rollingValue);
        // VT8302: the user data into its user-data area.
        for (std::size_t i = 0; i < std::min(received.userData.size(), chip_.eeprom.size()); ++i)
            chip_.eeprom[i] &= received.userData[i];
    }
    // Only the shorter of the two lengths is compared, so a short program is checked over its own
    // bytes alone.
    if (process & kVerify) {
        const std::size_t n = std::min(program.size(), chip_.memory.size());
        if (!std::equal(program.begin(), program.begin() + static_cast<std::ptrdiff_t>(n),
                        chip_.memory.begin()))
            return kErrVerify;
    }
    // The rolling counter advances only when every earlier step passed, because each failure
    // returns before this point.
    if (process & kRolling) {
        chip_.rollingCode = rollingValue;
        ++rollingUsed_;
    }
    // Protection is set last, after a passing verify.
    if (process & kProtect) chip_.protectedChip = true;
    return kPass;
}

}  // namespace tav::sim
