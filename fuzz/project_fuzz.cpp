// The project file reader.  Any text either gives a set-up or is refused with ProjectError,
// and a stored file name that is taken never leaves User.  A set-up that is taken is one the
// dialogs could have made: the configuration dialog, opened on it and checked as Save CFG
// checks it, derives the very sizes, pin count, option bits and option word it stores.  And it
// comes back whole: loaded with the project dialog, saved, and loaded again in a fresh session,
// it downloads the same configuration messages and the same images.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "app/session_settings.h"
#include "config/type_dialog.h"
#include "link/config_block.h"
#include "project/project_dialog.h"
#include "project/project_file.h"
#include "support/scripted_operator.h"

namespace {

std::filesystem::path g_base;

// One main window with its own working folder.
struct Session {
    explicit Session(const std::filesystem::path& base)
        : clock(tav::LocalTime{2026, 12, 13, 9, 30, 15, 0, 346}),
          main(s, {op, clock, bridge, nullptr}) {
        std::error_code ec;
        std::filesystem::remove_all(base, ec);
        std::filesystem::create_directories(base / "User");
        s.BaseFolder = base.string();
        s.WriterReady = 1;
    }
    tav::SessionSettings s;
    tav::test::ScriptedOperator op;
    tav::VirtualClock clock;
    tav::NullBridge bridge;
    tav::CMainDlg main;
};

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What Download to Buffer sends: the two configuration messages and every image in User.
std::string Download(Session& session) {
    const tav::ConfigMessage first = tav::BuildFirstConfigMessage(session.s);
    tav::ConfigMessage second{};
    tav::BuildSecondConfigMessage(session.s, second);
    std::string bytes(first.begin(), first.end());
    bytes.append(second.begin(), second.end());
    const std::filesystem::path user = std::filesystem::path(session.s.BaseFolder) / "User";
    for (const char* name : {"iH16.BIN", "iH16_KR35XX.BIN", "iH16_VT_4WIRE.BIN", "iHex.BIN"}) {
        bytes += '|';
        bytes += name;
        bytes += ReadAll(user / name);
    }
    return bytes;
}

// Tav Load and OK in the project dialog; true when the project was loaded.
bool LoadWithDialog(Session& session, const std::filesystem::path& project) {
    session.op.files.push_back(project.string());
    bool loaded = false;
    session.op.scripts[tav::project_ids::kTemplate] = [&loaded](tav::WindowModel& d) {
        d.Click(tav::project_ids::kTavLoad);
        loaded = static_cast<tav::CPrj&>(d).Loaded();
        d.Click(tav::project_ids::kOk);
    };
    session.main.Click(tav::main_ids::kProject);
    return loaded;
}

// The configuration dialog opened on a loaded set-up (in a window of its own), then its check
// run as Save CFG runs it.
void CheckWithTheDialog(const tav::SessionSettings& loaded) {
    Session session(g_base / "dialog");
    // The optional models are offered, as the hidden words of the dialog make them.
    std::ofstream(g_base / "dialog" / "writer.cfg", std::ios::binary)
        << "KR3142\r\nKR3143\r\n60Q\r\n41Q\r\n";
    tav::SessionSettings& s = session.s;
    const std::string base = s.BaseFolder;
    s = loaded;
    s.BaseFolder = base;
    s.TypeDialogMark = 0xEE;
    {
        tav::CType dialog(session.main);
        dialog.Open();
        s.SilentTypeCheck = 1;
        dialog.Click(tav::kIdOk);
    }
    const std::uint8_t code = loaded.gDeviceType;
    if (s.gDeviceType != code || s.gRomSize != loaded.gRomSize || s.gInfoSize != loaded.gInfoSize ||
        s.gPinNum != loaded.gPinNum || s.gInfo_Checksum != loaded.gInfo_Checksum ||
        s.gTypeCfg != tav::OpeningTypeCfg(code, loaded.gConfigType, loaded.gTypeCfg) ||
        (loaded.gConfigType != 0 && s.gPinIndex != loaded.gPinIndex)) {
        std::fprintf(stderr,
                     "stored/derived: type %u/%u rom %u/%u info %u/%u pins %u/%u word 0x%X/0x%X "
                     "bits 0x%X/0x%X package %u/%u\n",
                     code, s.gDeviceType, loaded.gRomSize, s.gRomSize, loaded.gInfoSize,
                     s.gInfoSize, loaded.gPinNum, s.gPinNum, loaded.gInfo_Checksum,
                     s.gInfo_Checksum, loaded.gTypeCfg, s.gTypeCfg, loaded.gPinIndex, s.gPinIndex);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    const std::filesystem::path temp =
        std::filesystem::is_directory(shm, ec) ? shm : std::filesystem::temp_directory_path();
    g_base = temp / ("tav_project_fuzz." + std::to_string(::getpid()));
    std::filesystem::create_directories(g_base);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(g_base, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    tav::SessionSettings settings;
    std::optional<tav::ProjectContent> content;
    try {
        content = tav::ReadProjectFile(text, settings);
    } catch (const tav::ProjectError&) {
        return 0;
    }
    if (!content) return 0;
    const std::optional<std::string> name = tav::StoredFileName(content->fileName);
    if (name && (name->empty() || *name == "." || *name == ".." ||
                 name->find_first_of("/\\") != std::string::npos))
        std::abort();

    // Loaded, checked by the configuration dialog, saved and loaded again: the dialog derives
    // what the file stores, and the same bytes reach the Writer.
    Session first(g_base / "first");
    const std::filesystem::path project = g_base / "p.Tav";
    {
        std::ofstream out(project, std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    if (!LoadWithDialog(first, project)) return 0;  // a name that cannot be made in User
    CheckWithTheDialog(first.s);
    const std::string sent = Download(first);
    const std::filesystem::path saved = g_base / "saved.Tav";
    std::filesystem::remove(saved);
    first.op.files.push_back(saved.string());
    first.op.scripts[tav::project_ids::kTemplate] = [](tav::WindowModel& d) {
        d.Click(tav::project_ids::kTavSave);
    };
    first.main.Click(tav::main_ids::kProject);

    if (!std::filesystem::exists(saved)) {
        for (const std::string& message : first.op.messages)
            std::fprintf(stderr, "not saved: %s\n", message.c_str());
        std::abort();
    }

    Session second(g_base / "second");
    if (!LoadWithDialog(second, saved)) {
        for (const std::string& message : second.op.messages)
            std::fprintf(stderr, "refused after a save: %s\n", message.c_str());
        for (const std::string& question : second.op.questions)
            std::fprintf(stderr, "asked after a save: %s\n", question.c_str());
        std::abort();
    }
    const std::string again = Download(second);
    if (again != sent) {
        for (std::size_t i = 0; i < std::min(again.size(), sent.size()); ++i)
            if (again[i] != sent[i])
                std::fprintf(stderr, "download differs at %zu: 0x%02X, before 0x%02X\n", i,
                             static_cast<unsigned char>(again[i]),
                             static_cast<unsigned char>(sent[i]));
        std::abort();
    }
    return 0;
}
