// A project carries a whole set-up: type, load and Download to Buffer in one session, Tav Save,
// then Tav Load, OK and Download to Buffer in a fresh session send the virtual Writer the same
// configuration messages and the same image, for every group of IC types.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "common/crc16.h"
#include "config/security_dialog.h"
#include "config/type_dialog.h"
#include "image/h16_fixture.h"
#include "image/record_cipher.h"
#include "project/project_dialog.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

namespace m = main_ids;
using test::H16;
using test::Rec;
using Bytes = std::vector<std::uint8_t>;

// Selects the entry whose text matches exactly, by its index in the list; when no entry matches,
// the test is marked failed but goes on, so later steps run with the old selection.
void Pick(WindowModel& dialog, int id, const std::string& text) {
    const auto& entries = dialog.Ctl(id).entries;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i] == text) return dialog.Select(id, static_cast<int>(i));
    ADD_FAILURE() << text << " is not in list " << id;
}

// Each Session plugs its own virtual Writer, whose sent files are recorded under the given folder,
// so the two sessions of one case leave two folders to compare byte for byte.
struct Session : test::SimWindowFixture {
    explicit Session(const std::filesystem::path& record) {
        sim::WriterOptions options;
        options.model = 0;  // offers the VT serial
        options.recordDir = record;
        PlugAndList(options);
        settings.WriterReady = 1;
    }
    // After Type, Load and Download, StepState reads 1, 2 and 3 in turn; the failure message lists
    // every box the operator saw.
    void Download() {
        main.Click(m::kDownload);
        ASSERT_EQ(settings.StepState, 3) << Boxes();
    }
    // Joins the operator's message boxes, each followed by "|", so {"a", "b"} gives "a|b|" for
    // failure messages.
    std::string Boxes() const {
        std::string all;
        for (const auto& text : op.messages) all += text + "|";
        return all;
    }
};

// One group of IC types: how to set its type, the program text to load and the name it is written
// under, whose value also picks the e16 checks in checkFirst.
struct Case {
    const char* name;
    std::function<void(Session&)> type;  // the Type button and whatever follows it
    std::string program;                 // the program file's text
    const char* file;
};

// Fills the key with first, first + 1 and so on, wrapping past 0xFF; Key(0) gives 0x00 to 0x0F,
// the bytes of the e16 key typed into the security dialog.
Key16 Key(std::uint8_t first) {
    Key16 key;
    for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(first + i);
    return key;
}

// The script is keyed by the dialog template and put in place before Type is clicked, so the
// dialog finds it as soon as it opens.
void TypeKr(Session& s, const char* model, const char* package) {
    s.op.scripts[type_ids::kTemplate] = [=](WindowModel& d) {
        Pick(d, type_ids::kIcType, model);
        Pick(d, type_ids::kPackage, package);
        d.Click(kIdOk);
    };
    s.main.Click(m::kType);
}

// VT8372 with "e16 Prog.", the e16 key and the OCD password (it offers no BL password).
void TypeVtE16(Session& s) {
    // Both scripts are in place before the Type click, so whichever dialog the click opens finds
    // its answers.
    s.op.scripts[security_ids::kTemplate] = [](WindowModel& d) {
        d.Type(security_ids::kE16Key, "000102030405060708090A0B0C0D0E0F");
        d.Type(security_ids::kOcdPassword, "B07FA72FFB3E5E71C3609D70B91BF23C");
        d.Click(kIdOk);
    };
    s.op.scripts[type_ids::kTemplate] = [](WindowModel& d) {
        d.Click(type_ids::kVt);
        Pick(d, type_ids::kIcType, "VT8372");
        Pick(d, type_ids::kPackage, "LQ032");
        d.SetChecked(type_ids::kE16Prog, true);
        d.SetChecked(type_ids::kE16Key, true);
        // Clicked only when not already ticked, so the click cannot turn the OCD password off.
        if (!d.Checked(type_ids::kOcdPassword)) d.Click(type_ids::kOcdPassword);
        d.Click(kIdOk);
    };
    s.main.Click(m::kType);
}

// Each data record is enciphered with Key(0), the key the security script types, so the load can
// decipher it; the end record is appended in plain text and every line ends in CRLF.
std::string E16File(const std::vector<std::string>& records) {
    std::string text = "5A3C\r\n";
    for (const std::string& r : records) text += EncipherRecordLine(Key(0), r) + "\r\n";
    return text + ":00000001FF\r\n";
}

TEST(ProjectRoundTrip, AFreshSessionDownloadsWhatTheFirstOneDid) {
    // Twenty full 16-byte records, at 0xC000 up to 0xC130, shared by most cases.
    std::vector<std::string> sixteen;
    for (int i = 0; i < 20; ++i)
        sixteen.push_back(Rec(static_cast<std::uint16_t>(0xC000 + 16 * i),
                              test::Run(16, static_cast<std::uint8_t>(3 * i))));
    // A password block for the record-image group: the length byte 0x0F, then 15 bytes.
    std::vector<std::string> withPassword = sixteen;
    withPassword.push_back(Rec(0xD000, {0x0F}));
    withPassword.push_back(Rec(0xD010, test::Run(16, 0x21, 3)));

    // The same records plus a three-byte one, so the e16 file ends on a record shorter than 16
    // bytes.
    std::vector<std::string> withShort = sixteen;
    withShort.push_back(Rec(0xD000, {1, 2, 3}));

    // What the first session must have done for the comparison to mean something.
    const auto checkFirst = [](Session& s, const Case& c) {
        if (std::string(c.file) == "p.e16") {
            EXPECT_EQ(s.settings.gTypeCfg & 0x02, 0);  // e16 Prog.
            EXPECT_EQ(s.settings.gTypeCfg & 0x21, 0);  // the e16 key and the OCD password
        }
        // For VT types the first session's image in memory must not be empty, so the image files
        // compared below come from a real program.
        if (s.settings.IsVtFamily()) {
            EXPECT_FALSE(s.settings.HexImage.empty());
        }
    };
    const Case cases[] = {
        {"KR35XX segment image, a record in the rolling-code area",
         [](Session& s) { TypeKr(s, "KR3579", "LQ032"); },
         H16({Rec(0x7E80, {0x11, 0x22, 0x33}), sixteen[0], sixteen[1], sixteen[5]}), "p.h16"},
        {"record image with the password search",
         [](Session& s) { TypeKr(s, "KR3548", "28 pins"); }, H16(withPassword), "p.h16"},
        {"record image of type 29, built like the rest of its group",
         [](Session& s) { TypeKr(s, "KR3522", "LQ032"); }, H16(withPassword), "p.h16"},
        {"VT plain",
         [](Session& s) {
             s.op.scripts[type_ids::kTemplate] = [](WindowModel& d) {
                 d.Click(type_ids::kVt);
                 Pick(d, type_ids::kIcType, "VT8372");
                 Pick(d, type_ids::kPackage, "LQ032");
                 d.Click(kIdOk);
             };
             s.main.Click(m::kType);
         },
         H16(sixteen), "p.h16"},
        {"VT with e16 Prog. and keys, an e16 file", TypeVtE16, E16File(withShort), "p.e16"},
        {"VT8302 with user data",
         [](Session& s) {
             s.op.scripts[type_ids::kTemplate] = [](WindowModel& d) {
                 d.Click(type_ids::kVt);
                 Pick(d, type_ids::kIcType, "VT8302");
                 d.Click(kIdOk);
             };
             s.main.Click(m::kType);
             // The fixed area of 16 pages, as the options dialog accepts it.
             Bytes user(8192, 0xFF);
             // Bytes 16 to 99 hold their own index and all others stay 0xFF; 8192 bytes fill
             // 0x2000 to 0x3FFF exactly (0x3FFF − 0x2000 + 1).
             for (std::size_t i = 16; i < 100; ++i) user[i] = static_cast<std::uint8_t>(i);
             test::WriteFile(s.dir / "user.bin", std::string(user.begin(), user.end()));
             // The user data are set in the settings directly, with the CRC-16/XMODEM of the whole
             // buffer as their checksum, so the saved project must carry them into the second
             // session.
             s.settings.gHaveUserData = 1;
             s.settings.gUserDataName = (s.dir / "user.bin").string();
             s.settings.gUserDataFileSize = 8192;
             s.settings.gUserDataAddressStart = 0x2000;
             s.settings.gUserDataAddressEnd = 0x3FFF;
             s.settings.gUserDataFileChecksum = Crc16Xmodem(user.data(), user.size());
         },
         H16(sixteen), "p.h16"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder per case keeps one case's recorded files and project out of the next
        // case's comparison.
        test::TempDir records;
        std::string project;
        {
            Session first(records / "first");
            c.type(first);
            ASSERT_EQ(first.settings.StepState, 1) << first.Boxes();
            // The process boxes are ticked before Load and Download, so the project stores them
            // along with the type and the program.
            for (int id : {m::kChkErase, m::kChkBlank, m::kChkProgram, m::kChkVerify})
                first.main.SetChecked(id, true);
            test::WriteFile(first.dir / c.file, c.program);
            // Queued as the answer to the file dialog that Load opens.
            first.op.files.push_back((first.dir / c.file).string());
            first.main.Click(m::kLoad);
            ASSERT_EQ(first.settings.StepState, 2) << first.Boxes();
            first.Download();
            checkFirst(first, c);
            project = (records / "p.Tav").string();
            // Queued for the file dialog of Tav Save; the project lies outside both session
            // folders, so the second session reaches it by path.
            first.op.files.push_back(project);
            first.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
                d.Click(project_ids::kTavSave);
            };
            first.main.Click(m::kProject);
            ASSERT_TRUE(std::filesystem::exists(project)) << first.Boxes();
        }
        Session second(records / "second");
        second.op.files.push_back(project);
        second.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
            d.Click(project_ids::kTavLoad);
            d.Click(project_ids::kOk);
        };
        second.main.Click(m::kProject);
        // Tav Load followed by OK must bring the session straight to StepState 2, taking the place
        // of both Type and Load.
        ASSERT_EQ(second.settings.StepState, 2) << second.Boxes();
        second.Download();
        // The second session must raise no message box at all, not even a warning.
        EXPECT_TRUE(second.op.messages.empty()) << second.Boxes();
        // Both configuration messages and the image are compared; the first session's file must
        // not be empty, or two empty files would compare equal.
        for (const char* file : {"config1.bin", "config2.bin", "image.bin"}) {
            const auto sent = test::ReadBytes(records / "first" / file);
            EXPECT_FALSE(sent.empty()) << file;
            EXPECT_EQ(test::ReadBytes(records / "second" / file), sent) << file;
        }
    }
}

TEST(ProjectRoundTrip, ALoadedEncipheredProjectSavesTheSameLines) {
    // Saving a loaded project again stores the lines it was loaded from: its recreated program
    // is an e16 file, neither enciphered a second time nor short of its first record.
    test::TempDir records;
    // The e16 key and OCD password are set, yet the program loaded is a plain .h16 file.
    Session first(records / "first");
    TypeVtE16(first);
    test::WriteFile(first.dir / "p.h16", H16({Rec(0xC000, test::Run(16, 1)), Rec(0xC010, {7})}));
    // The two paths are taken in order: the first by the file dialog of Load, the second by that
    // of Tav Save.
    first.op.files = {(first.dir / "p.h16").string(), (records / "a.Tav").string()};
    first.main.Click(m::kLoad);
    first.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
        d.Click(project_ids::kTavSave);
    };
    first.main.Click(m::kProject);

    Session second(records / "second");
    second.op.files = {(records / "a.Tav").string()};
    second.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
        d.Click(project_ids::kTavLoad);
        d.Click(project_ids::kOk);
    };
    second.main.Click(m::kProject);
    ASSERT_EQ(second.settings.StepState, 2) << second.Boxes();
    // The field names the operator's project; the project saved next names the program the
    // load recreated in User, as it always has.
    EXPECT_EQ(second.main.Text(m::kFileName), (records / "a.Tav").string());
    // The load recreates the program in the session's User folder, with ".e16" appended to the
    // stored file name.
    EXPECT_EQ(second.main.ProjectProgramPath(), (second.dir / "User" / "p.h16.e16").string());
    second.op.files = {(records / "b.Tav").string()};
    second.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
        d.Click(project_ids::kTavSave);
    };
    second.main.Click(m::kProject);

    // Cuts out the stored program lines, from the first "E0=" key up to the [Config] section.
    const auto lines = [](const std::string& text) {
        const auto from = text.find("E0=");
        return text.substr(from, text.find("[Config]") - from);
    };
    const std::string a = test::ReadFile(records / "a.Tav");
    EXPECT_EQ(lines(test::ReadFile(records / "b.Tav")), lines(a));
    // The last stored line is the end record in plain text, so the second save must neither
    // encipher it nor drop any line before it.
    EXPECT_NE(lines(a).find("E2=:00000001FF\r\n"), std::string::npos);
}

}  // namespace
}  // namespace tav
