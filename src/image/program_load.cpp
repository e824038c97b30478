// The Load button: reads the operator's program file, builds the program image and the
// transfer images, checks every address against the chip's code window, computes the
// checksums the operator compares, and writes the images into User for the download.
#include <cstring>
#include <fstream>
#include <numeric>
#include <optional>
#include <stdexcept>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "common/hex_text.h"
#include "image/h16_reblock.h"
#include "image/h16_record.h"
#include "image/image_texts.h"
#include "image/program_checksums.h"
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

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out && size)
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) throw std::runtime_error("Can't write " + path.string());
}

void Truncate(const std::filesystem::path& path) {
    WriteBytes(path, nullptr, 0);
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
            op_.ShowMessage(e.what());
            s_.StepState = 1;
        }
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
        op_.ShowMessage(text);
        ok_ = false;
        s_.StepState = 1;
    }

    void Load(const std::string& path) {
        main_.SetText(kFileName, kBlankText);
        main_.ProgramPath = path;
        main_.SetText(kFileName, path);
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
        auto copy = Reblock(path, main_.UserPath(), main_.Time().Now(), e16File_);
        if (!copy) {
            Refuse(texts::kFileNotExit);
            return;
        }
        main_.ProgramCopyPath = copy->string();

        std::string copyText;
        if (main_.ProgramCopyPath.empty() || !ReadWholeFile(main_.ProgramCopyPath, copyText)) {
            op_.ShowMessage(texts::kFileNotExit);
        } else if (!BuildImages(copyText)) {
            return;
        }
        Finish();
    }

    // Steps from the record loop to the checksums; false when the load stopped early.
    bool BuildImages(const std::string& copyText) {
        const std::filesystem::path user = main_.UserPath();
        const bool kr35xx = IsKr35xxGroup(s_.gDeviceType);
        const bool vt = s_.IsVtFamily();
        Truncate(user / "iH16.BIN");
        if (kr35xx) Truncate(user / "iH16_KR35XX.BIN");
        if (vt) Truncate(user / "iH16_VT_4WIRE.BIN");

        if (s_.gHaveUserData && !ReadUserData()) return false;

        records_.lines = SplitLines(copyText);
        records_.enciphered = e16File_;
        records_.first = e16File_ ? 1 : 0;
        s_.gH16_Checksum = 0;
        if (e16File_) {
            if (records_.lines.empty() || records_.lines[0].size() < 3)
                throw RecordError(
                    "Line 1 of the program file is not a checksum line !! \r\nPlease check h16.");
            s_.gH16_Checksum = HexWord(records_.lines[0].substr(0, 4));
        }

        std::optional<SegmentBuilder> segments;
        if (kr35xx)
            segments.emplace(SegmentBuilder::Form::Kr35xx, s_.SegmentImage64, kSegmentImage64Size);
        else if (vt)
            segments.emplace(SegmentBuilder::Form::Vt, s_.SegmentImage128,
                             s_.gHaveUserData && s_.gDeviceType == kCompressedUserDataType
                                 ? kUserAreaStart
                                 : kSegmentImage128Size);

        const bool endSeen = RecordLoop(segments ? &*segments : nullptr);

        if (endSeen && ok_) {
            try {
                if (kr35xx || (vt && !s_.gHaveUserData)) {
                    s_.SegmentTableLength = segments->Close();
                } else if (vt) {
                    if (!e16File_)
                        s_.ImageCrc = Crc16Xmodem(s_.ImageBuffer.data(), s_.ImageBuffer.size());
                    if (s_.gDeviceType == kCompressedUserDataType)
                        AddCompressedUserData(*segments, s_, userData_);
                    else
                        s_.SegmentTableLength =
                            AddVtUserDataLines(*segments, s_, userData_, overlap_);
                }
            } catch (const ImageError& e) {
                Refuse(e.what());
            }
        }

        WriteBytes(user / "iH16.BIN", s_.ImageBuffer.data(), s_.ImageBuffer.size());
        if (kr35xx)
            WriteBytes(user / "iH16_KR35XX.BIN", s_.SegmentImage64.data(),
                       s_.SegmentImage64.size());
        if (vt)
            WriteBytes(user / "iH16_VT_4WIRE.BIN", s_.SegmentImage128.data(),
                       s_.SegmentImage128.size());

        if (IsRecordImageGroup(s_.gDeviceType)) {
            BuildRecordImage(user / "iHex.BIN");
        } else if (vt) {
            BuildVtImage(user / "iHex.BIN");
        }

        if (ok_) {
            s_.gCodeSize = s_.gRomSize;
            if (vt) {
                if (!e16File_)
                    s_.gH16_Checksum = Crc16Xmodem(s_.ImageBuffer.data(), s_.ImageBuffer.size());
            } else if (kr35xx) {
                s_.gH16_Checksum += AddressWeightedSum(s_.ImageBuffer);
            } else {
                s_.gH16_Checksum += ByteSum(s_.ImageBuffer);
            }
            main_.SetText(kTavChecksum, kBlankText);
            main_.SetText(kTavChecksum, Format("0x %.6X", s_.gH16_Checksum + s_.gInfo_Checksum));
        }
        return true;
    }

    bool ReadUserData() {
        std::string content;
        if (!ReadWholeFile(s_.gUserDataName, content) || content.size() < s_.gUserDataFileSize) {
            Refuse(Format(texts::kUserDataUnreadable, s_.gUserDataFileSize));
            return false;
        }
        userData_.assign(content.begin(), content.begin() + s_.gUserDataFileSize);
        return true;
    }

    // Stores every record in the program image and the segment image.  True when the end
    // record was reached with no error.
    bool RecordLoop(SegmentBuilder* segments) {
        const std::int64_t windowStart = 0x10000 - static_cast<std::int64_t>(s_.gRomSize);
        const bool skipsRollingArea = SkipsRollingArea(s_.gDeviceType);
        const bool piecewise = e16Dialog_ && !e16File_;
        for (std::size_t i = records_.first; ok_; ++i) {
            if (i >= records_.lines.size())
                throw RecordError(
                    "The program file has no end record :00000001FF !! \r\nPlease check h16.");
            const std::string_view line = records_.lines[i];
            if (line == kEndRecord) return true;
            const H16Record record = ParseRecord(line, i + 1, records_.enciphered);
            const std::uint32_t a = record.address;
            const std::uint32_t n = record.count;
            records_.plainSize += n + 6;
            records_.e16Size += 22 * (piecewise ? CipherPieces(n) : 1);

            bool buildSegment = true;
            if (a >= windowStart) {
                if (a + n > 0x10000) {
                    // No byte may land outside the image.
                    Refuse(Format(texts::kRecordPastEnd, a, n));
                    buildSegment = false;
                } else {
                    const std::size_t index = static_cast<std::size_t>(a - windowStart);
                    std::memcpy(s_.ImageBuffer.data() + index, record.data.data(), n);
                    if (n) stored_ = true;
                }
            } else if (skipsRollingArea) {
                // The rolling-code area below the window may be in the file; it is not
                // programmed from the image but still travels in the segment image.
                if (a < 0x7E80 || a > 0x7EFF) Refuse(texts::kNotInProgrammingArea);
            } else {
                Refuse(std::string(texts::kStartAddressLarger) +
                       Format("0x%X", static_cast<unsigned>(windowStart)) + texts::kPleaseCheckH16);
            }
            if (segments && buildSegment) {
                try {
                    segments->Add(record);
                } catch (const ImageError& e) {
                    if (ok_) Refuse(e.what());
                }
            }
        }
        return false;
    }

    void BuildRecordImage(const std::filesystem::path& file) {
        if (!ok_) {
            // A stopped load leaves no record image of an earlier program behind.
            Truncate(file);
            return;
        }
        Truncate(file);
        const RecordImageResult result = BuildPasswordRecordImage(s_, records_);
        if (result == RecordImageResult::RollingTooLow) {
            Refuse(texts::kRollingStartTooLow);
            return;
        }
        WriteBytes(file, s_.HexImage.data(), s_.HexImage.size());
        if (result == RecordImageResult::NoPassword) op_.ShowMessage(texts::kNoAutoPassword);
    }

    void BuildVtImage(const std::filesystem::path& file) {
        Truncate(file);
        if (!ok_) return;
        VtRecordForm form = VtRecordForm::Plain;
        if (e16Dialog_) {
            if (e16File_)
                form = VtRecordForm::E16File;
            else if (EndsWith(main_.ProgramPath, "h16"))
                form = VtRecordForm::E16FromH16;
            else
                return;  // neither kind of program file: no record image
        }
        try {
            BuildVtRecordImage(s_, records_, form, userData_);
        } catch (const ImageError& e) {
            Refuse(e.what());
            return;
        }
        WriteBytes(file, s_.HexImage.data(), s_.HexImage.size());
    }

    void Finish() {
        if (overlap_) {
            op_.ShowMessage(texts::kOverlap);
            return;
        }
        if (!ok_) return;
        if (!stored_) {
            main_.AddMessageLine(texts::kCodeSizeZero);
            return;
        }
        if (s_.OnlyProgramUserData) {
            main_.SetText(kTavChecksum, Format("%.6X", s_.gUserDataFileChecksum));
        } else if (s_.gDeviceType == kCompressedUserDataType && s_.gHaveUserData) {
            const std::uint32_t total =
                s_.gH16_Checksum + s_.gUserDataFileChecksum + s_.gInfo_Checksum;
            main_.AddMessageLine(Format("Tav checksum=0x%.6X", total));
            main_.AddMessageLine(Format("(H16 checksum=0x%.6X, user data checksum= 0x%.6X)",
                                        s_.gH16_Checksum, s_.gUserDataFileChecksum));
            main_.SetText(kTavChecksum, Format("%.6X", total));
        } else {
            main_.AddMessageLine(
                Format("H16 checksum=0x%.6X,   Info checksum=0x%.6X,   Tav checksum=0x%.6X",
                       s_.gH16_Checksum, s_.gInfo_Checksum, s_.gH16_Checksum + s_.gInfo_Checksum));
        }
        main_.AddMessageLine(texts::kStep3);
        s_.StepState = 2;
    }

    CMainDlg& main_;
    SessionSettings& s_;
    Operator& op_;
    bool ok_ = true;
    bool e16Dialog_ = false;
    bool e16File_ = false;
    bool overlap_ = false;
    bool stored_ = false;
    ProgramRecords records_;
    std::vector<std::uint8_t> userData_;
};

}  // namespace

void CMainDlg::OnLoad() {
    ProgramLoad(*this).Run();
}

}  // namespace tav
