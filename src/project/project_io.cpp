// Tav Save and Tav Load: the project file on disk, the files a load recreates in User and the
// images it rebuilds.
#include <cctype>
#include <filesystem>
#include <stdexcept>

#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/texts.h"
#include "common/cformat.h"
#include "common/file_io.h"
#include "config/type_dialog.h"
#include "image/h16_reblock.h"
#include "image/h16_record.h"
#include "image/image_texts.h"
#include "image/program_images.h"
#include "image/transfer_images.h"
#include "production/process_selection.h"
#include "project/project_file.h"

namespace tav {

using namespace main_ids;

namespace {

constexpr char kNameRefused[] =
    "The project file names the file \"%s\", which cannot be made in the User folder !! "
    "\r\nPlease check the project file.";
constexpr char kCannotWrite[] = "Can not write the project file !!\r\n%s";
constexpr char kTooLarge[] =
    "The project file has %ju bytes, more than any set-up can need !! \r\nPlease check the "
    "project file.";
constexpr char kNamesClash[] =
    "The project file stores the program and the user data under the same name \"%s\" !! "
    "\r\nPlease check the project file.";
constexpr char kWorkFileName[] =
    "The project file names the file \"%s\", which is a work file of the User folder !! "
    "\r\nPlease check the project file.";

// The files the program itself keeps in User: a recreated file of that name would be
// overwritten by them, or overwrite them.
bool IsWorkFileName(std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* work :
         {"ih16.bin", "ih16_kr35xx.bin", "ih16_vt_4wire.bin", "ihex.bin", "user_data_dummy.h16",
          "iwterfh.bin", "ichipnvm.bin", "ichipinfo.bin", "_ichipinfo.bin"})
        if (name == work) return true;
    return name.rfind("newh16_", 0) == 0;
}

bool SameName(std::string a, std::string b) {
    // Compared as a case-blind file system would, so the two never meet on either kind.
    for (std::string* t : {&a, &b})
        for (char& c : *t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return a == b;
}

bool EndsWith(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
    std::string error;
    if (!WriteWorkFile(path, bytes, WorkFileMode::Replace, &error)) throw std::runtime_error(error);
}

// The program the project stores, as the load hands it to the image builder.  Plain records
// are merged as a program load merges its file.  Enciphered records stay one per line (each
// is one cipher block, which merging would cut) behind the e16 checksum line, so the file is
// an e16 file that a later save stores again unchanged.
std::string ProgramCopy(const ProjectContent& content, std::uint32_t checksum) {
    std::string text;
    if (content.enciphered) {
        text = Format("%04X\r\n", checksum & 0xFFFF);
        for (const std::string& line : content.programLines) text += line + "\r\n";
    } else {
        std::vector<std::string_view> lines(content.programLines.begin(),
                                            content.programLines.end());
        lines.emplace_back(kEndRecord);
        // Typed as a program file's lines are; whether a damaged one may be used was asked
        // when the program was loaded.
        MergeRecords(lines, text, RecordForm::AsItStands);
    }
    return text + kEndRecord;
}

class ProjectLoad {
  public:
    explicit ProjectLoad(CMainDlg& main) : main_(main), s_(main.Settings()), op_(main.Op()) {}

    std::optional<ProjectTexts> Run(const std::string& path) {
        s_.P47Loaded = 0;
        s_.P77Chosen = 0;
        s_.P47FreshLoad = 0;
        std::string text;
        std::error_code ec;
        const std::uintmax_t size = std::filesystem::file_size(path, ec);
        if (!ec && size > kProjectFileLimit) {
            op_.ShowMessage(Format(kTooLarge, size), {}, MessageKind::Warning);
            return std::nullopt;
        }
        if (!ReadRegularFile(path, text)) {
            op_.ShowMessage(texts::kFileNotExit, {}, MessageKind::Warning);
            return std::nullopt;
        }
        // Read onto a copy first: a file that fails to read changes nothing.
        SessionSettings next = s_;
        std::optional<ProjectContent> content;
        std::string noType;
        try {
            content = ReadProjectFile(text, next, &noType);
        } catch (const ProjectError& e) {
            op_.ShowMessage(e.what(), {}, MessageKind::Warning);
            return std::nullopt;
        }
        if (!content) {
            s_.gDeviceType = 255;
            op_.ShowMessage(std::string(type_texts::kOtpRefused) + "\r\n" + noType, {},
                            MessageKind::Warning);
            return std::nullopt;
        }
        if (!content->damagedRecord.empty() &&
            !op_.AskYesNoDefaultNo(
                Format(kProjectBadRecordQuestion, path.c_str(), content->damagedRecord.c_str())))
            return std::nullopt;
        std::optional<std::string> programName = Name(content->fileName);
        if (!programName) return std::nullopt;
        std::optional<std::string> userDataName;
        if (next.gHaveUserData && !(userDataName = Name(next.gUserDataName))) return std::nullopt;
        // A recreated enciphered program is an e16 file, and its name says so.
        if (content->enciphered && !EndsWith(*programName, "e16")) *programName += ".e16";
        // Each recreated file must stay itself: one written over the other, or over a work
        // file, would program the wrong bytes and be saved so into the next project.
        for (const std::optional<std::string>* name : {&programName, &userDataName}) {
            if (*name && IsWorkFileName(**name)) {
                op_.ShowMessage(Format(kWorkFileName, (*name)->c_str()), {}, MessageKind::Warning);
                return std::nullopt;
            }
        }
        if (userDataName && SameName(*programName, *userDataName)) {
            op_.ShowMessage(Format(kNamesClash, userDataName->c_str()), {}, MessageKind::Warning);
            return std::nullopt;
        }

        s_ = std::move(next);
        try {
            return Rebuild(path, *content, *programName, userDataName);
        } catch (const std::exception& e) {
            op_.ShowMessage(e.what(), {}, MessageKind::Warning);
            Stopped();
            return std::nullopt;
        }
    }

  private:
    // A stored name reduced to a file in User, or nothing after telling the operator.
    std::optional<std::string> Name(const std::string& stored) {
        std::optional<std::string> name = StoredFileName(stored);
        if (!name) op_.ShowMessage(Format(kNameRefused, stored.c_str()), {}, MessageKind::Warning);
        return name;
    }

    // The settings are the project's now, but User no longer holds complete images: the
    // program must be loaded again before a download.
    void Stopped() {
        s_.ProjectLoaded = 0;
        s_.StepState = 1;
    }

    std::optional<ProjectTexts> Rebuild(const std::string& path, const ProjectContent& content,
                                        const std::string& programName,
                                        const std::optional<std::string>& userDataName) {
        const std::filesystem::path user = main_.UserPath();
        if (userDataName) {
            s_.gUserDataName = (user / *userDataName).string();
            WriteFile(s_.gUserDataName,
                      std::string_view(reinterpret_cast<const char*>(content.userData.data()),
                                       content.userData.size()));
        }
        if (s_.gDeviceType == 2 && s_.gPinR[9] == 0 &&
            (s_.gPinIndex == 3 || s_.gPinIndex == 5 || s_.gPinIndex == 6)) {
            s_.P47Loaded = 1;
            s_.P47FreshLoad = 1;
            s_.P47LoadedPackage = s_.gPinIndex;
            s_.P47LoadedSum = static_cast<std::uint8_t>(s_.gPinR[1] + s_.gPinR[2] + s_.gPinR[8]);
        }

        const std::string copy = ProgramCopy(content, s_.gH16_Checksum);
        const std::filesystem::path program = user / programName;
        WriteFile(ReblockCopyPath(user, main_.Time().Now()), copy);
        WriteFile(program, copy);

        s_.ImageBuffer.assign(s_.gRomSize, 0xFF);
        s_.SegmentImage64.assign(kSegmentImage64Size, 0xFF);
        s_.SegmentImage128.assign(kSegmentImage128Size, 0xFF);
        ProgramImageJob job;
        job.user = user;
        job.copy = copy;
        job.enciphered = content.enciphered;
        job.checksumLine = content.enciphered;
        job.checkWindow = false;
        job.crcAlways = true;
        job.vtForm = content.enciphered ? VtRecordForm::E16File : VtRecordForm::Plain;
        if (s_.gHaveUserData) job.userData = content.userData;
        const ProgramImageResult built = BuildProgramImages(s_, job, [this](const std::string& t) {
            op_.ShowMessage(t, {}, MessageKind::Warning);
        });
        if (built.overlap) op_.ShowMessage(texts::kOverlap, {}, MessageKind::Warning);
        if (!built.ok || built.overlap) {
            Stopped();
            return std::nullopt;
        }
        s_.ProjectLoaded = 1;
        s_.StepState = 2;
        return ProjectTexts{path, program.string(), content.device, content.checksum};
    }

    CMainDlg& main_;
    SessionSettings& s_;
    Operator& op_;
};

}  // namespace

bool SaveProject(CMainDlg& main, const std::string& path) {
    SessionSettings& s = main.Settings();
    Operator& op = main.Op();
    ProjectSource source;
    source.device = main.Text(kChecksumDetail);
    source.programPath = main.ProjectProgramPath();
    std::string text;
    if (ReadRegularFile(source.programPath, text))
        source.program = std::move(text);
    else
        op.ShowMessage(texts::kFileNotExit, {}, MessageKind::Warning);
    if (s.IsVtFamily() && s.gHaveUserData) {
        std::string bytes;
        if (ReadRegularFile(s.gUserDataName, bytes)) source.userData = std::move(bytes);
    }

    // The process selection as the boxes show it now; "Run Cont" is never stored.
    s.gChkProcess = SelectionFromBoxes(main, false);
    s.gConfigType = 3;

    std::string content;
    try {
        content = ProjectFileText(s, source);
    } catch (const std::exception& e) {
        op.ShowMessage(e.what(), {}, MessageKind::Warning);
        return false;
    }
    // Written beside the target and renamed over it: a failed save leaves the old file whole.
    // The file holds the chip's passwords: a new one is readable by its owner alone.
    std::string error;
    if (!WriteFileAtomically(path, content, &error, NewFileAccess::OwnerOnly)) {
        op.ShowMessage(Format(kCannotWrite, error.c_str()), {}, MessageKind::Warning);
        return false;
    }
    main.AddMessageLine(Format("%s saved", path.c_str()));
    return true;
}

std::optional<ProjectTexts> LoadProject(CMainDlg& main, const std::string& path) {
    return ProjectLoad(main).Run(path);
}

}  // namespace tav
