// The Load button: reads the operator's program file, builds the program image and the
// transfer images, checks every address against the chip's code window, computes the
// checksums the operator compares, and writes the images into User for the download.
#include <cstring>
#include <filesystem>
#include <optional>
#include <stdexcept>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "config/product_table.h"
#include "image/h16_reblock.h"
#include "image/h16_record.h"
#include "image/image_texts.h"
#include "image/program_checksums.h"
#include "image/program_images.h"
#include "image/transfer_images.h"
#include "image/type_groups.h"

namespace tav {

using namespace main_ids;

namespace {

const std::string kBlankText(21, ' ');

bool EndsWith(const std::string& text, const char* tail) {
    const std::size_t n = std::strlen(tail);
    return text.size() >= n && text.compare(text.size() - n, n, tail) == 0;
}

class ProgramLoad {
  public:
    explicit ProgramLoad(CMainDlg& main) : main_(main), s_(main.Settings()), op_(main.Op()) {}

    void Run() {
        if (s_.StepState == 0) {
            op_.ShowMessage(texts::kPromptAssignType);
            return;
        }
        s_.ProjectLoaded = 0;
        try {
            const std::optional<std::string> chosen = ChooseProgram();
            if (!chosen) return;
            Load(*chosen);
        } catch (const std::exception& e) {
            // A file that cannot be read to the end: the images in User are no longer those of
            // a complete program, so the program must be loaded again before a download.
            op_.ShowMessage(ShortText(e.what()), {}, MessageKind::Warning);
            s_.StepState = 1;
        }
        // The field names only a program that is loaded now.
        if (!loaded_) main_.ClearShownProgramFile();
    }

  private:
    std::optional<std::string> ChooseProgram() {
        FileDialogRequest request;
        request.open = true;
        request.mustExist = true;
        if (OffersE16(s_.gDeviceType) && !(s_.gTypeCfg & 0x02)) {
            e16Dialog_ = true;
            request.filter = texts::kE16Filter;
            request.defaultExtension = "e16";
            request.initialName = "*.e16";
            return op_.ChooseFile(request);
        }
        if (s_.gHaveUserData && s_.OnlyProgramUserData)
            return WriteUserDataOnlyProgram(main_.UserPath()).string();
        request.filter = texts::kH16Filter;
        request.defaultExtension = "h16";
        request.initialName = "*.h16";
        return op_.ChooseFile(request);
    }

    // Stops the load after a message box: the address window or an image is violated.
    void Refuse(const std::string& text) {
        op_.ShowMessage(text, {}, MessageKind::Warning);
        ok_ = false;
        s_.StepState = 1;
    }

    void Load(const std::string& path) {
        main_.SetProgramFile(kBlankText);
        main_.ProgramPath = path;
        main_.SetProgramFile(path);
        e16File_ = EndsWith(path, "e16");

        s_.ImageBuffer.assign(s_.gRomSize, 0xFF);
        s_.SegmentImage64.assign(kSegmentImage64Size, 0xFF);
        s_.SegmentImage128.assign(kSegmentImage128Size, 0xFF);

        s_.gChkProcess = 0;
        const struct {
            int id;
            std::uint32_t bit;
        } boxes[] = {{kChkErase, 0x01},  {kChkBlank, 0x02},   {kChkProgram, 0x04},
                     {kChkVerify, 0x08}, {kChkRolling, 0x10}, {kChkProtect, 0x20}};
        for (const auto& box : boxes)
            if (main_.Checked(box.id)) s_.gChkProcess += box.bit;

        // A chosen file that cannot be read stops the load.  Going on with the previous
        // load's copy would report the old program as loaded under the new file's name.
        const auto askGoOn = [&](const std::string& fault) {
            return op_.AskYesNoDefaultNo(Format(texts::kBadRecordQuestion, ShortText(path).c_str(),
                                                ShortText(fault).c_str()));
        };
        const ReblockResult copy =
            Reblock(path, main_.UserPath(), main_.Time().Now(), e16File_, askGoOn);
        if (copy.status == ReblockStatus::Unreadable) {
            Refuse(texts::kFileNotExit);
            return;
        }
        if (copy.status == ReblockStatus::Stopped) {
            // The operator's No: the answer is the report, and User keeps nothing of the file.
            ok_ = false;
            s_.StepState = 1;
            return;
        }
        main_.ProgramCopyPath = copy.copy.string();

        // The images are built from the copy's text as written, not read back from User.
        if (!BuildImages(copy.text)) return;
        Finish();
    }

    // Steps from the record loop to the checksums; false when the load stopped early.
    bool BuildImages(const std::string& copyText) {
        ProgramImageJob job;
        job.user = main_.UserPath();
        job.copy = copyText;
        job.enciphered = e16File_;
        job.checksumLine = e16File_;
        job.checkWindow = true;
        if (s_.gHaveUserData && !ReadUserData(job.userData)) return false;
        if (!e16Dialog_)
            job.vtForm = VtRecordForm::Plain;
        else if (e16File_)
            job.vtForm = VtRecordForm::E16File;
        else if (EndsWith(main_.ProgramPath, "h16"))
            job.vtForm = VtRecordForm::E16FromH16;
        // else neither kind of program file: no record image

        s_.gH16_Checksum = 0;
        if (e16File_) {
            const std::vector<std::string_view> lines = SplitLines(copyText);
            if (lines.empty() || lines[0].size() < 3)
                throw RecordError(
                    "Line 1 of the program file is not a checksum line !! \r\nPlease check h16.");
            s_.gH16_Checksum = HexWord(lines[0].substr(0, 4));
        }

        const ProgramImageResult built =
            BuildProgramImages(s_, job, [this](const std::string& text) { Refuse(text); });
        if (built.refusedRecord) {
            // After the box: which record it was and where the chip's code lies.
            const ProductRow* row = product::Row(s_.gDeviceType);
            const RefusedRecord& r = *built.refusedRecord;
            main_.AddMessageLine(
                Format(texts::kRecordOutsideWindow, r.line,
                       std::filesystem::path(main_.ProgramCopyPath).filename().string().c_str(),
                       r.address, r.count, row ? row->name : "this chip",
                       CodeWindowText(s_.gDeviceType, s_.gRomSize).c_str()));
        }
        overlap_ = built.overlap;
        stored_ = built.stored;
        if (built.noPassword) op_.ShowMessage(texts::kNoAutoPassword, {}, MessageKind::Warning);

        if (ok_) {
            s_.gCodeSize = s_.gRomSize;
            if (s_.IsVtFamily()) {
                if (!e16File_)
                    s_.gH16_Checksum = Crc16Xmodem(s_.ImageBuffer.data(), s_.ImageBuffer.size());
            } else if (IsKr35xxGroup(s_.gDeviceType)) {
                s_.gH16_Checksum += AddressWeightedSum(s_.ImageBuffer);
            } else {
                s_.gH16_Checksum += ByteSum(s_.ImageBuffer);
            }
            main_.SetText(kTavChecksum, kBlankText);
            main_.SetText(kTavChecksum, Format("0x %.6X", s_.gH16_Checksum + s_.gInfo_Checksum));
        }
        return true;
    }

    bool ReadUserData(std::vector<std::uint8_t>& userData) {
        std::string content;
        if (!ReadRegularFile(s_.gUserDataName, content) || content.size() < s_.gUserDataFileSize) {
            Refuse(Format(texts::kUserDataUnreadable, s_.gUserDataFileSize));
            return false;
        }
        userData.assign(content.begin(), content.begin() + s_.gUserDataFileSize);
        return true;
    }

    void Finish() {
        if (overlap_) {
            op_.ShowMessage(texts::kOverlap, {}, MessageKind::Warning);
            return;
        }
        if (!ok_) return;
        if (!stored_) {
            // The images in User are now those of an empty program: downloading them would
            // program a blank chip and count it as a good piece.  The program must be loaded
            // again.
            main_.AddMessageLine(texts::kCodeSizeZero);
            s_.StepState = 1;
            return;
        }
        if (s_.OnlyProgramUserData) {
            main_.SetText(kTavChecksum, Format("%.6X", s_.gUserDataFileChecksum));
        } else {
            for (const std::string& line : ChecksumLines(s_)) main_.AddMessageLine(line);
            if (s_.gDeviceType == kCompressedUserDataType && s_.gHaveUserData)
                main_.SetText(kTavChecksum, Format("%.6X", s_.TotalChecksum()));
        }
        main_.AddMessageLine(texts::kStep3);
        s_.StepState = 2;
        loaded_ = true;
    }

    CMainDlg& main_;
    SessionSettings& s_;
    Operator& op_;
    bool ok_ = true;
    bool loaded_ = false;  // the chosen file is the program now
    bool e16Dialog_ = false;
    bool e16File_ = false;
    bool overlap_ = false;
    bool stored_ = false;
};

}  // namespace

void CMainDlg::OnLoad() {
    ProgramLoad(*this).Run();
}

}  // namespace tav
