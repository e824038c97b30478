#include "image/program_images.h"

#include <cstring>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/cformat.h"
#include "common/crc16.h"
#include "common/file_io.h"
#include "image/h16_record.h"
#include "image/image_texts.h"
#include "image/type_groups.h"

namespace tav {

namespace {

void WriteBytes(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
    std::string error;
    if (!WriteWorkFile(path, std::string_view(reinterpret_cast<const char*>(data), size),
                       WorkFileMode::Replace, &error))
        throw std::runtime_error(error);
}

void WriteBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    WriteBytes(path, bytes.data(), bytes.size());
}

struct ImageFile {
    std::filesystem::path path;
    std::span<const std::uint8_t> bytes;
};

// Writes each file in turn.  When one cannot be written, the files after it are emptied as
// far as they can be, so that none of them is left holding an earlier program.
void WriteImages(const std::vector<ImageFile>& files) {
    for (std::size_t i = 0; i < files.size(); ++i) {
        try {
            WriteBytes(files[i].path, files[i].bytes);
        } catch (...) {
            for (std::size_t j = i + 1; j < files.size(); ++j) {
                try {
                    WriteBytes(files[j].path, nullptr, 0);
                } catch (const std::exception&) {
                    // The first failure is the one reported.
                }
            }
            throw;
        }
    }
}

// Writes what make returns, or nothing when it throws: the file is written once either way.
template <typename Make>
void WriteOnce(const std::filesystem::path& path, Make make) {
    std::span<const std::uint8_t> bytes;
    try {
        bytes = make();
    } catch (...) {
        WriteBytes(path, nullptr, 0);
        throw;
    }
    WriteBytes(path, bytes);
}

class ImageBuild {
  public:
    ImageBuild(SessionSettings& s, const ProgramImageJob& job,
               const std::function<void(const std::string&)>& refuse)
        : s_(s), job_(job), refuse_(refuse) {}

    ProgramImageResult Run() {
        const std::filesystem::path& user = job_.user;
        const bool kr35xx = IsKr35xxGroup(s_.gDeviceType);
        const bool vt = s_.IsVtFamily();
        // Each file is written once, when its content is known, and holds what the build
        // reached: a record that cannot be read leaves the images empty.
        std::vector<ImageFile> images{{user / "iH16.BIN", {}}};
        if (kr35xx) images.push_back({user / "iH16_KR35XX.BIN", {}});
        if (vt) images.push_back({user / "iH16_VT_4WIRE.BIN", {}});
        try {
            BuildImages(kr35xx, vt);
        } catch (...) {
            try {
                WriteImages(images);
            } catch (const std::exception&) {
                // The build's own failure is the one reported.
            }
            throw;
        }
        images[0].bytes = s_.ImageBuffer;
        if (kr35xx)
            images[1].bytes = s_.SegmentImage64;
        else if (vt)
            images[1].bytes = s_.SegmentImage128;
        const bool recordImage = IsRecordImageGroup(s_.gDeviceType) || vt;
        try {
            WriteImages(images);
        } catch (...) {
            // The record image this load would write next must not keep an earlier program.
            try {
                if (recordImage) WriteBytes(user / "iHex.BIN", nullptr, 0);
            } catch (const std::exception&) {
                // The first failure is the one reported.
            }
            throw;
        }

        if (IsRecordImageGroup(s_.gDeviceType)) {
            WriteOnce(user / "iHex.BIN", [this] { return BuildRecordImage(); });
        } else if (vt) {
            WriteOnce(user / "iHex.BIN", [this] { return BuildVtImage(); });
        }
        return result_;
    }

  private:
    // Program image and segment image from the records, then the user data.
    void BuildImages(bool kr35xx, bool vt) {
        lines_ = SplitLines(job_.copy);
        records_.enciphered = job_.enciphered;

        std::optional<SegmentBuilder> segments;
        if (kr35xx)
            segments.emplace(SegmentBuilder::Form::Kr35xx, s_.SegmentImage64, kSegmentImage64Size);
        else if (vt)
            segments.emplace(SegmentBuilder::Form::Vt, s_.SegmentImage128,
                             s_.gHaveUserData && s_.gDeviceType == kCompressedUserDataType
                                 ? kUserAreaStart
                                 : kSegmentImage128Size);

        const bool endSeen = RecordLoop(segments ? &*segments : nullptr);

        if (endSeen && result_.ok) {
            try {
                if (job_.crcAlways)
                    s_.ImageCrc = Crc16Xmodem(s_.ImageBuffer.data(), s_.ImageBuffer.size());
                if (kr35xx || (vt && !s_.gHaveUserData)) {
                    s_.SegmentTableLength = segments->Close();
                } else if (vt) {
                    if (!job_.enciphered && !job_.crcAlways)
                        s_.ImageCrc = Crc16Xmodem(s_.ImageBuffer.data(), s_.ImageBuffer.size());
                    if (s_.gDeviceType == kCompressedUserDataType)
                        AddCompressedUserData(*segments, s_, job_.userData);
                    else
                        s_.SegmentTableLength =
                            AddVtUserDataLines(*segments, s_, job_.userData, result_.overlap);
                }
            } catch (const ImageError& e) {
                Refuse(e.what());
            }
        }
    }

    void Refuse(const std::string& text) {
        result_.ok = false;
        refuse_(text);
    }

    void RefuseRecord(const std::string& text, std::size_t line, std::uint32_t address,
                      std::uint32_t count) {
        result_.refusedRecord = RefusedRecord{line, address, count};
        Refuse(text);
    }

    // Stores every record in the program image and the segment image.  True when the end
    // record was reached with no refusal.
    bool RecordLoop(SegmentBuilder* segments) {
        const std::int64_t windowStart = 0x10000 - static_cast<std::int64_t>(s_.gRomSize);
        const bool skipsRollingArea = SkipsRollingArea(s_.gDeviceType);
        const bool piecewise = job_.vtForm == VtRecordForm::E16FromH16;
        records_.records.reserve(lines_.size());
        records_.bytes.reserve(job_.copy.size() / 2);
        for (std::size_t i = job_.checksumLine ? 1 : 0; result_.ok; ++i) {
            if (i >= lines_.size())
                throw RecordError(
                    "The program file has no end record :00000001FF !! \r\nPlease check h16.");
            const std::string_view line = lines_[i];
            if (IsEndRecord(line)) return true;
            // Each record is decoded here, once; the record images read the decoded copy.
            ParseRecordInto(line, i + 1, records_.enciphered, record_);
            const H16Record& record = record_;
            records_.Add(record);
            const std::uint32_t a = record.address;
            const std::uint32_t n = record.count;
            records_.plainSize += n + 6;
            records_.e16Size += 22 * (piecewise ? CipherPieces(n) : 1);

            bool buildSegment = true;
            if (a >= windowStart) {
                if (a + n > 0x10000) {
                    // No byte may land outside the image.
                    buildSegment = false;
                    if (job_.checkWindow)
                        RefuseRecord(Format(texts::kRecordPastEnd, a, n), i + 1, a, n);
                    else if (a < 0x10000)
                        Store(record, static_cast<std::size_t>(a - windowStart), 0x10000 - a);
                } else {
                    Store(record, static_cast<std::size_t>(a - windowStart), n);
                }
            } else if (!job_.checkWindow) {
                // Below the code window: the segment image alone takes the record.
            } else if (skipsRollingArea) {
                // The rolling-code area below the window may be in the file; it is not
                // programmed from the image but still travels in the segment image.
                if (a < 0x7E80 || a > 0x7EFF)
                    RefuseRecord(texts::kNotInProgrammingArea, i + 1, a, n);
            } else {
                RefuseRecord(std::string(texts::kStartAddressLarger) +
                                 Format("0x%X", static_cast<unsigned>(windowStart)) +
                                 texts::kPleaseCheckH16,
                             i + 1, a, n);
            }
            if (segments && buildSegment) {
                try {
                    segments->Add(record);
                } catch (const ImageError& e) {
                    if (result_.ok) Refuse(e.what());
                }
            }
        }
        return false;
    }

    void Store(const H16Record& record, std::size_t index, std::uint32_t count) {
        std::memcpy(s_.ImageBuffer.data() + index, record.data.data(), count);
        if (count) result_.stored = true;
    }

    // The content of iHex.BIN: empty after a stopped build, so that no record image of an
    // earlier program is left behind.
    std::span<const std::uint8_t> BuildRecordImage() {
        if (!result_.ok) return {};
        const RecordImageResult built = BuildPasswordRecordImage(s_, records_);
        if (built == RecordImageResult::RollingTooLow) {
            Refuse(texts::kRollingStartTooLow);
            return {};
        }
        result_.noPassword = built == RecordImageResult::NoPassword;
        return s_.HexImage;
    }

    std::span<const std::uint8_t> BuildVtImage() {
        if (!result_.ok || !job_.vtForm) return {};
        try {
            BuildVtRecordImage(s_, records_, *job_.vtForm, job_.userData);
        } catch (const ImageError& e) {
            Refuse(e.what());
            return {};
        }
        return s_.HexImage;
    }

    SessionSettings& s_;
    const ProgramImageJob& job_;
    const std::function<void(const std::string&)>& refuse_;
    ProgramImageResult result_;
    std::vector<std::string_view> lines_;
    ProgramRecords records_;
    H16Record record_;  // the record being stored
};

}  // namespace

std::string CodeWindowText(std::uint8_t type, std::uint32_t romSize) {
    const unsigned start = romSize >= 0x10000 ? 0u : 0x10000u - romSize;
    std::string text = Format("0x%04X-0xFFFF", start);
    if (SkipsRollingArea(type)) text += ", 0x7E80-0x7EFF (rolling code)";
    return text;
}

ProgramImageResult BuildProgramImages(SessionSettings& settings, const ProgramImageJob& job,
                                      const std::function<void(const std::string&)>& refuse) {
    return ImageBuild(settings, job, refuse).Run();
}

}  // namespace tav
