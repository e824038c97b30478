// The firmware check: the program works only with a Writer whose firmware carries the
// program's own version.
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "link/link_texts.h"
#include "link/writer_operation.h"

namespace tav {

namespace {

// The version both sides must carry, also sent in the configuration block.
constexpr std::uint16_t kSoftwareVersion = 0x0337;
// What the check answers when the Writer was not opened or did not answer.
constexpr std::uint16_t kNoAnswer = 0x0092;

}  // namespace

std::uint16_t CMainDlg::CheckFirmware() {
    if (!WriterSelected()) {
        Op().ShowMessage(link::texts::kOpenFailure, {}, MessageKind::Critical);
        return 0;
    }
    std::uint16_t result = 0;
    bool reportIncompatible = true;
    {
        link::WriterOperation op(*this);
        if (!op.Opened()) {
            // A Writer that cannot be opened, or is reserved by another program (reported
            // as such), says nothing of its firmware.
            if (op.Outcome() != link::OpenOutcome::InUse)
                AddMessageLine(link::texts::kOpenUsbFailed);
            return kNoAnswer;
        }
        const link::Exchange x = op.Run(link::cmd::FirmwareVersion{});
        switch (x.status) {
            case link::ExchangeStatus::WriteFailed:
                Op().ShowMessage(link::texts::kFwVerSendFailure, {}, MessageKind::Critical);
                reportIncompatible = false;
                break;
            case link::ExchangeStatus::ReadFailed:
                result = kNoAnswer;
                break;
            case link::ExchangeStatus::Refused:
                reportIncompatible = false;
                break;
            case link::ExchangeStatus::Ok: {
                const std::uint8_t major = x.reply[1], minor = x.reply[2], model = x.reply[3];
                settings_.WriterModel = model;
                writerModel_ = model == 1   ? std::string("Writer 244")
                               : model == 0 ? std::string("Zavaz Eduvad")
                                            : Format("model %u", static_cast<unsigned>(model));
                writerFirmware_ = Format("V%x.%x%x", major & 0x0F, minor >> 4, minor & 0x0F);
                SetWriterState(WriterState::Connected);
                result = static_cast<std::uint16_t>(major << 8 | minor);
                const char* format = model == 1   ? link::texts::kVersionLine244
                                     : model == 0 ? link::texts::kVersionLineZavaz
                                                  : link::texts::kVersionLineOther;
                AddMessageLine(Format(format, major & 0x0F, minor >> 4, minor & 0x0F,
                                      (kSoftwareVersion >> 8) & 0x0F,
                                      (kSoftwareVersion >> 4) & 0x0F, kSoftwareVersion & 0x0F));
                Ctl(main_ids::kWriterPhoto).picture =
                    model == 0 ? link::texts::kPhotoZavaz : link::texts::kPhotoWriter;
                NotifyChanged();
                break;
            }
        }
    }
    if (result == kSoftwareVersion) {
        if (settings_.StepState <= 1) {
            AddMessageLine(link::texts::kFirmwareOk);
            AddMessageLine(texts::kStep1);
        }
    } else if (reportIncompatible) {
        AddMessageLine(link::texts::kIncompatible);
    }
    return result;
}

}  // namespace tav
