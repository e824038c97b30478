#include "link/config_block.h"

#include "app/main_dlg.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"

namespace tav {

namespace {

namespace cmd = link::cmd;

// Little-endian numbers of `bytes` bytes from `offset` on.
void Put(ConfigMessage& m, std::size_t offset, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i)
        m[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// VT types whose user data area is sent as a start address and a page count.
bool HasUserDataArea(std::uint8_t type) {
    return type == 25 || type == 27 || type == 30 || type == 31 || type == 32;
}

}  // namespace

ConfigMessage BuildFirstConfigMessage(const SessionSettings& s) {
    ConfigMessage m;
    m.fill(0xFF);
    Put(m, 0, s.gCodeSize, 2);
    m[2] = s.gDeviceType;
    Put(m, 3, s.gChkProcess, 2);
    Put(m, 5, s.gRomSize, 2);
    Put(m, 7, s.gInfoSize, 2);
    // Programming only the user data: the Writer must not compare a program checksum.
    Put(m, 9, s.OnlyProgramUserData ? 0 : s.gH16_Checksum, 4);
    Put(m, 13, s.gInfo_Checksum, 4);
    Put(m, 17, s.gRollingStart, 4);
    Put(m, 21, s.gRollingStep, 4);
    Put(m, 25, s.gRollingEnd, 4);
    m[29] = s.gPort0;
    m[30] = s.gPort1;
    m[31] = s.gPort2;
    m[32] = s.gPinNum;
    m[33] = s.gConfigType;
    m[34] = s.gTypeCfg;
    m[35] = s.gOptionCfg;
    // The software version the firmware must match (3.37).
    m[36] = 0x37;
    m[37] = 0x03;
    Put(m, 38, s.SegmentTableLength, 3);
    m[41] = static_cast<std::uint8_t>(s.PowerOnDelay);
    return m;
}

void BuildSecondConfigMessage(const SessionSettings& s, ConfigMessage& m) {
    Put(m, 0, s.gHexSize, 3);
    if (!s.IsVtFamily()) {
        const std::uint8_t n = s.ParamBlockLength;
        m[3] = n;
        if (n <= kMaxParamBlockLength)
            for (std::size_t i = 0; i < n; ++i) m[4 + i] = s.ParamBlock[i];
        return;
    }
    m[3] = 16;
    // A key whose option bit is set stays out of the message.
    if (!(s.gTypeCfg & 0x08))
        for (std::size_t i = 0; i < 16; ++i) m[4 + i] = s.VtKeyA[i];
    if (!(s.gTypeCfg & 0x20))
        for (std::size_t i = 0; i < 16; ++i) m[20 + i] = s.VtKeyB[i];
    m[36] = s.gHaveUserData;
    m[37] = s.OnlyProgramUserData;
    if (HasUserDataArea(s.gDeviceType)) {
        Put(m, 38, s.gUserDataAddressStart, 2);
        // The area in 512-byte pages.
        m[40] =
            static_cast<std::uint8_t>((s.gUserDataAddressEnd - s.gUserDataAddressStart + 1) >> 9);
    } else if (s.gDeviceType == 28) {
        Put(m, 38, s.UserSegmentTableLength, 2);
    }
    Put(m, 41, s.gUserDataFileChecksum, 3);
}

bool SendConfigBlock(CMainDlg& main, link::WriterOperation& op) {
    const SessionSettings& s = main.Settings();
    if (!s.IsVtFamily() && s.ParamBlockLength > kMaxParamBlockLength) {
        main.Op().ShowMessage(link::texts::kConfigFailure, {}, MessageKind::Critical);
        return false;
    }
    ConfigMessage buffer = BuildFirstConfigMessage(s);
    // The first acknowledgement is read into bytes 0..1; the second message overwrites them.
    // The second message goes out whatever became of the first, as the Writer expects two,
    // but the block counts as taken only when the Writer acknowledged both.
    const bool first = op.Write(buffer.data(), cmd::kConfigMessageLength) &&
                       op.AwaitAck(cmd::kConfig1Ack, cmd::kConfigAckLength, buffer.data());
    BuildSecondConfigMessage(s, buffer);
    const bool second = op.Write(buffer.data(), cmd::kConfigMessageLength) &&
                        op.AwaitAck(cmd::kConfig2Ack, cmd::kConfigAckLength);
    const bool ok = first && second;
    if (ok) {
        main.AddMessageLine(link::texts::kConfigOk);
    } else {
        main.Op().ShowMessage(link::texts::kConfigFailure, {}, MessageKind::Critical);
    }
    return ok;
}

}  // namespace tav
