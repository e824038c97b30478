// Tav Save and Tav Load on the file level: the bytes a save writes, what a load reads back and
// recreates in User, and the refusals of both.
#include "project/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/control_ids.h"
#include "common/cformat.h"
#include "common/hex_text.h"
#include "image/block_cipher.h"
#include "image/h16_fixture.h"
#include "project/project_text.h"
#include "support/main_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;
using test::H16;
using test::Rec;
using Bytes = std::vector<std::uint8_t>;

class ProjectFileTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override { std::filesystem::create_directories(dir / "User"); }

    // The main window as a load of `program` leaves it.
    void Program(const std::string& content, const std::string& name = "p.h16") {
        test::WriteFile(dir / name, content);
        main.SetText(kFileName, (dir / name).string());
    }
    void Kr3579() {
        settings.gDeviceType = 7;
        settings.ProductName = "KR3579";
        settings.gRomSize = 0x4000;
        main.SetText(kChecksumDetail, "KR3579LQ032");
    }
    void Vt8372(std::uint8_t typeCfg = 0xFF) {
        settings.gDeviceType = 27;
        settings.ProductName = "VT8372";
        settings.gRomSize = 0x10000;
        settings.gTypeCfg = typeCfg;
        main.SetText(kChecksumDetail, "VT8372LQ032");
    }
    std::string Save() {
        EXPECT_TRUE(SaveProject(main, (dir / "p.Tav").string())) << Messages();
        return test::ReadFile(dir / "p.Tav");
    }
    // Loads a project file of this text.
    std::optional<ProjectTexts> Load(const std::string& text) {
        test::WriteFile(dir / "q.Tav", text);
        return LoadProject(main, (dir / "q.Tav").string());
    }
    std::string Messages() const {
        std::string all;
        for (const auto& m : op.messages) all += m + "|";
        return all;
    }
    // A KR3579 project as the dialogs make it, with the given program lines.
    static std::string KrProject(const std::string& fileLines, const char* romSize = "16384",
                                 const std::string& fileName = "C:\\work\\p.h16") {
        test::ProjectText p = test::Kr3579Project(fileLines);
        p.fileName = fileName;
        return p.Set("gRomSize", romSize).Text();
    }
};

TEST_F(ProjectFileTest, SavedBytesEqualTheFileWorkedOutByHand) {
    Kr3579();
    Program(":03C00000AABBCC0C\r\n:00000001FF\r\n");
    settings.gPinIndex = 2;
    settings.gRollingEnable = 1;
    settings.gRollingStart = 100;
    settings.gRollingEnd = 0xFFFFFFF0;  // written signed, as the file has always held it
    settings.gTypeCfg = 0xEF;
    settings.gPinL[0] = 0;
    settings.gCodeSize = 0x4000;
    settings.gHexSize = 0xFFFF;
    settings.gInfoSize = 256;
    settings.gPinNum = 32;
    settings.gH16_Checksum = 0xABCD;
    settings.gInfo_Checksum = 0x12EF;
    settings.gOptionCfg = 0xFE;
    settings.CustomerDefinedId = 0xFFFF;
    settings.WriterId = 0;
    settings.IcQuantity = 12;
    settings.gConfigType = 1;
    settings.BlPasswordText = "00112233445566778899AABBCCDDEEFF";
    // A KR chip stores neither passwords nor user data, whatever the fields hold.
    settings.gHaveUserData = 1;
    settings.gUserDataFileChecksum = 0x10;
    // Erase, program and verify ticked; "Run Cont" and the old selection are not stored.
    settings.gChkProcess = 0x80;
    main.SetChecked(kChkBlank, false);
    for (int id : {kChkErase, kChkProgram, kChkVerify, kRunCont}) main.SetChecked(id, true);

    std::string pins;
    for (int i = 1; i <= 10; ++i) pins += Format("gPinL%d=%s\r\n", i, i == 1 ? "   0" : " 255");
    for (int i = 1; i <= 10; ++i) pins += Format("gPinR%d= 255\r\n", i);
    const std::string expected =
        "[IC Information]\r\n"
        "Device=KR3579LQ032\r\n"
        "CheckSum=0x00ABCD\r\n"
        "InfoCheckSum=0x0012EF\r\n"
        "UserDataCheckSum=0x000010\r\n"
        "TavCheckSum=0x00BECC\r\n"
        "Software_Ver= 3,37\r\n"
        "[Enhanced Function]\r\n"
        "CustomerDefinedId=\r\n"
        "WriterId=   0\r\n"
        "IcQuantity=  12\r\n"
        "[File Information]\r\n"
        "FileName=" +
        (dir / "p.h16").string() +
        "\r\n"
        "L0=:03C00000AABBCC0C\r\n"
        "L1=:00000001FF\r\n"
        "[Config]\r\n"
        "gConfigType=   3\r\n"
        "gDeviceType=   7\r\n"
        "gPinIndex=   2\r\n"
        "gRollingEnable=   1\r\n"
        "gRollingStart=   100\r\n"
        "gRollingStep=     1\r\n"
        "gRollingEnd=   -16\r\n"
        "gTypeCfg= 239\r\n" +
        pins +
        "gCodeSize= 16384\r\n"
        "gHexSize= 65535\r\n"
        "gRomSize= 16384\r\n"
        "gInfoSize= 256\r\n"
        "gPinNum=  32\r\n"
        "gH16_Checksum=0x00ABCD\r\n"
        "gInfo_Checksum=0x0012EF\r\n"
        "gChkProcess=      13\r\n"
        "gPort0= 255\r\n"
        "gPort1= 255\r\n"
        "gPort2= 255\r\n"
        "gOptionCfg= 254\r\n";
    EXPECT_EQ(Save(), expected);
    EXPECT_EQ(settings.gChkProcess, 13u);
    EXPECT_EQ(settings.gConfigType, 3);
    EXPECT_EQ(main.MessageLines().back(), (dir / "p.Tav").string() + " saved");
    EXPECT_TRUE(op.messages.empty()) << Messages();
}

TEST_F(ProjectFileTest, ProgramLinesAreStoredByTheirCase) {
    settings.CipherKey = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const auto enciphered = [&](const Bytes& plain) {
        Bytes out(16);
        EncipherBlock(settings.CipherKey.data(), 128, plain.data(), out.data());
        return HexText(out.data(), 16);
    };
    // A 3-byte record: the block is the data, its checksum byte and twelve 0xFF.
    const std::string three = Rec(0xC000, {0xAA, 0xBB, 0xCC});
    Bytes block{0xAA, 0xBB, 0xCC, 0x0C};
    block.resize(16, 0xFF);
    const std::string threeStored = three.substr(0, 9) + enciphered(block) + "FF";
    // A 20-byte record is stored as pieces of 16 and 4 bytes with their own addresses.
    const Bytes twenty = test::Run(20, 0x40);
    const std::string piece1 = Rec(0xC010, Bytes(twenty.begin(), twenty.begin() + 16));
    const std::string piece2 = Rec(0xC020, Bytes(twenty.begin() + 16, twenty.end()));
    Bytes block2(twenty.begin() + 16, twenty.end());
    block2.push_back(static_cast<std::uint8_t>(HexByte(piece2.substr(piece2.size() - 2))));
    block2.resize(16, 0xFF);

    const struct {
        const char* name;
        std::uint8_t typeCfg;  // VT option bits; bit 1 clear is "e16 Prog."
        std::string file;
        std::string content;
        std::string lines;  // the keys of [File Information] after FileName
    } cases[] = {
        {"plain VT lines unchanged", 0xFF, "p.h16", H16({three}),
         "L0=" + three + "\r\nL1=:00000001FF\r\n"},
        {"e16 Prog. enciphers, longer records in pieces", 0xFD, "p.h16",
         H16({three, Rec(0xC010, twenty)}),
         "E0=" + threeStored + "\r\nE1=" + piece1.substr(0, 9) +
             enciphered(Bytes(twenty.begin(), twenty.begin() + 16)) +
             piece1.substr(piece1.size() - 2) + "\r\nE2=" + piece2.substr(0, 9) +
             enciphered(block2) + "FF\r\nE3=:00000001FF\r\n"},
        {"e16 file without its checksum line, end record under E", 0xFD, "p.e16",
         "1234\r\n" + three + "\r\n:00000001FF\r\n", "E0=" + three + "\r\nE1=:00000001FF\r\n"},
        {"a file without its end record gets one", 0xFF, "p.h16", three + "\r\n",
         "L0=" + three + "\r\nL1=:00000001FF\r\n"},
        {"lines after the end record are left out", 0xFF, "p.h16", H16({three}) + three,
         "L0=" + three + "\r\nL1=:00000001FF\r\n"},
    };
    for (const auto& c : cases) {
        Vt8372(c.typeCfg);
        Program(c.content, c.file);
        const std::string text = Save();
        const std::string from = "FileName=" + (dir / c.file).string() + "\r\n";
        const auto begin = text.find(from) + from.size();
        EXPECT_EQ(text.substr(begin, text.find("[Config]") - begin), c.lines) << c.name;
        // A VT chip stores its passwords; no user data, no section.
        EXPECT_NE(text.find("BL Password=\r\nOCD Password=\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(text.find("[User Data Information]"), std::string::npos) << c.name;
    }
}

TEST_F(ProjectFileTest, ProgramLinesFollowTheRecordTypes) {
    const std::string data = Rec(0xC000, {0xAA, 0xBB, 0xCC});
    const std::string typed = H16({":020000040000FA", data, ":040000030000C00039"});
    // Start and zero address records are not stored, enciphered or not.
    for (const std::uint8_t typeCfg : {0xFF, 0xFD}) {
        Vt8372(typeCfg);
        Program(typed);
        const std::string withTypes = Save();
        Program(H16({data}));
        EXPECT_EQ(withTypes, Save()) << int{typeCfg};
    }
    // An address above 0xFFFF is refused by the save, and by the load of an older file.
    const std::string refusal =
        "Line 1 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
        "supported !! \r\nPlease check h16.";
    Kr3579();
    Program(H16({":020000040001F9", data}));
    EXPECT_FALSE(SaveProject(main, (dir / "r.Tav").string()));
    EXPECT_EQ(op.messages, std::vector<std::string>{refusal});
    op.messages.clear();
    EXPECT_FALSE(Load(KrProject("L0=:020000040001F9\r\nL1=" + data + "\r\nL2=:00000001FF\r\n")));
    EXPECT_EQ(op.messages, std::vector<std::string>{"L0" + refusal.substr(6)});
    // A stored start record is left out by the load.
    op.messages.clear();
    ASSERT_TRUE(Load(KrProject("L0=:040000030000C00039\r\nL1=" + data + "\r\nL2=:00000001FF\r\n")))
        << Messages();
    EXPECT_EQ(test::ReadFile(dir / "User" / "p.h16"), data + "\r\n:00000001FF");
}

TEST_F(ProjectFileTest, UserDataAreStoredInLinesOf16Bytes) {
    Vt8372();
    Program(H16({Rec(0xC000, {1})}));
    const Bytes data = test::Run(40, 0);  // 40 bytes: two lines, the last 8 bytes not stored
    test::WriteFile(dir / "u.bin", std::string(data.begin(), data.end()));
    settings.gHaveUserData = 1;
    settings.gUserDataName = (dir / "u.bin").string();
    settings.gUserDataFileSize = 40;
    settings.gUserDataAddressStart = 0x2000;
    settings.gUserDataAddressEnd = 0x21FF;
    settings.gUserDataFileChecksum = 0xBEEF;
    const std::string text = Save();
    EXPECT_EQ(text.substr(text.find("[User Data Information]")),
              "[User Data Information]\r\ngHaveUserData=   1\r\ngUserDataFileSize=  40\r\n"
              "gUserDataAddressStart=8192\r\ngUserDataAddressEnd=8703\r\n"
              "gUserDataName=" +
                  settings.gUserDataName +
                  "\r\ngUserDataFileChecksum=0x00BEEF\r\n"
                  "L0=000102030405060708090A0B0C0D0E0F\r\nL1=101112131415161718191A1B1C1D1E1F\r\n");
}

TEST_F(ProjectFileTest, AFailedSaveLeavesTheEarlierFileWhole) {
    Vt8372();
    Program(H16({Rec(0xC000, {1})}));
    const std::string earlier = Save();
    settings.gHaveUserData = 1;
    settings.gUserDataName = (dir / "u.bin").string();
    settings.gUserDataFileSize = 512;
    const struct {
        const char* name;
        std::string userData;  // empty: no file
        std::string message;
    } cases[] = {
        {"user data missing", "",
         "The user data file is missing or shorter than 512 bytes !! \r\nPlease check the user "
         "data."},
        {"user data short", std::string(100, 'x'),
         "The user data file is missing or shorter than 512 bytes !! \r\nPlease check the user "
         "data."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "u.bin");
        if (!c.userData.empty()) test::WriteFile(dir / "u.bin", c.userData);
        op.messages.clear();
        EXPECT_FALSE(SaveProject(main, (dir / "p.Tav").string())) << c.name;
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(test::ReadFile(dir / "p.Tav"), earlier) << c.name;
    }
    // A name that would break the file's lines is refused the same way.
    settings.gHaveUserData = 0;
    main.SetText(kChecksumDetail, "VT8372\n[Config]");
    EXPECT_FALSE(SaveProject(main, (dir / "p.Tav").string()));
    EXPECT_EQ(test::ReadFile(dir / "p.Tav"), earlier);
    // No temporary file is left beside it.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3);  // p.h16, p.Tav, u.bin
}

TEST_F(ProjectFileTest, AMissingProgramFileIsSavedWithoutLines) {
    Kr3579();
    main.SetText(kFileName, (dir / "gone.h16").string());
    const std::string text = Save();
    EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"});
    EXPECT_NE(text.find("FileName=" + (dir / "gone.h16").string() + "\r\n[Config]"),
              std::string::npos);
}

TEST_F(ProjectFileTest, LoadMergesTheLinesAndRecreatesTheProgram) {
    // Twenty contiguous records of 16 bytes become records of 240 and 80 bytes.
    std::string lines;
    Bytes all;
    for (int i = 0; i < 20; ++i) {
        const Bytes data = test::Run(16, static_cast<std::uint8_t>(16 * i));
        all.insert(all.end(), data.begin(), data.end());
        lines +=
            Format("L%d=", i) + Rec(static_cast<std::uint16_t>(0xC000 + 16 * i), data) + "\r\n";
    }
    lines += "L20=:00000001FF\r\n";
    settings.StepState = 3;
    const auto texts = Load(KrProject(lines));
    ASSERT_TRUE(texts) << Messages();
    EXPECT_TRUE(op.messages.empty()) << Messages();
    const std::string merged = Rec(0xC000, Bytes(all.begin(), all.begin() + 240)) + "\r\n" +
                               Rec(0xC0F0, Bytes(all.begin() + 240, all.end())) + "\r\n:00000001FF";
    EXPECT_EQ(texts->programPath, (dir / "User" / "p.h16").string());
    EXPECT_EQ(test::ReadFile(dir / "User" / "p.h16"), merged);
    EXPECT_EQ(test::ReadFile(dir / "User" / "newH16_20261213093015.h16"), merged);
    EXPECT_EQ(texts->projectPath, (dir / "q.Tav").string());
    EXPECT_EQ(texts->device, "KR3579LQ032 ");
    EXPECT_EQ(texts->checksum, "0x00BEBC ");
    EXPECT_EQ(settings.ProductName, "KR3579LQ032 ");
    const Bytes image = test::ReadBytes(dir / "User" / "iH16.BIN");
    ASSERT_EQ(image.size(), 0x4000u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 320), all);
    EXPECT_EQ(settings.ProjectLoaded, 1);
    EXPECT_EQ(settings.StepState, 2);
    // The stored checksums stand; the load recomputes none.
    EXPECT_EQ(settings.gH16_Checksum, 0xABCDu);
}

TEST_F(ProjectFileTest, MissingKeysTakeTheirDefaults) {
    test::ProjectText p = test::Kr3579Project("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n");
    p.Set("gRollingStart", nullptr).Set("gRollingStep", nullptr).Set("gRollingEnd", nullptr);
    p.Set("gRollingEnable", "");
    std::string text = p.Text();
    text.erase(text.find("TavCheckSum=0x00BEBC\r\n"), 22);
    const auto texts = Load(text);
    ASSERT_TRUE(texts) << Messages();
    // Without "TavCheckSum" the dialog shows "CheckSum".
    EXPECT_EQ(texts->checksum, "0x00ABCD ");
    // Missing rolling keys read as 0, not as the start values 1, 1, 10000.
    EXPECT_EQ(settings.gRollingStart, 0u);
    EXPECT_EQ(settings.gRollingStep, 0u);
    EXPECT_EQ(settings.gRollingEnd, 0u);
    EXPECT_EQ(settings.gRollingEnable, 0);
    EXPECT_EQ(settings.gRomSize, 0x4000u);
    EXPECT_EQ(settings.gHaveUserData, 0);
}

TEST_F(ProjectFileTest, RefusedLoadsChangeNothing) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    settings.P47Loaded = 1;
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"no end record", KrProject("L0=" + Rec(0xC000, {1}) + "\r\n"),
         "The project file has no line L1 in [File Information] !! \r\nPlease check the project "
         "file."},
        {"short line", KrProject("L0=:10C00000AABB\r\nL1=:00000001FF\r\n"),
         "The line L0 in [File Information] of the project file is too short !! \r\nPlease check "
         "the project file."},
        {"short user data line",
         [] {
             test::ProjectText p = test::Vt8302Project("L0=" + Rec(0xC000, {1}) +
                                                       "\r\nL1=:00000001FF\r\n");
             p.UserData(Bytes(8192, 0x5A));
             p.userData.replace(p.userData.find("\r\nL1=") + 2, 36, "L1=0001");
             return p.Text();
         }(),
         "The line L1 in [User Data Information] of the project file is too short !! "
         "\r\nPlease check the project file."},
        {"name outside User",
         KrProject("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n", "16384", "C:\\work\\.."),
         "The project file names the file \"C:\\work\\..\", which cannot be made in the User "
         "folder !! \r\nPlease check the project file."},
        {"no code memory size", KrProject("L0=:00000001FF\r\n", "0x7FFFFFFF"),
         "The project file holds gRomSize=2147483647, which the configuration dialog never "
         "sets !! \r\nPlease check the project file."},
    };
    for (const auto& c : cases) {
        op.messages.clear();
        EXPECT_FALSE(Load(c.text)) << c.name;
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(settings.StepState, 3) << c.name;
        EXPECT_EQ(settings.ProjectLoaded, 0) << c.name;
        EXPECT_EQ(settings.gDeviceType, 255) << c.name;
        EXPECT_EQ(settings.gRomSize, 0x2000u) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "User")) << c.name;
    }
    // A file without an IC type says so and clears the type, as it always has.
    settings.gDeviceType = 7;
    op.messages.clear();
    EXPECT_FALSE(Load("[Config]\r\ngRomSize=4096\r\n"));
    EXPECT_EQ(op.messages, std::vector<std::string>{"No more support OTP products!!\r\nThe "
                                                    "project file has no line gDeviceType in "
                                                    "[Config]."});
    EXPECT_EQ(settings.gDeviceType, 255);
    EXPECT_EQ(settings.gRomSize, 0x2000u);
    EXPECT_EQ(settings.P47Loaded, 0);
}

// Guards a fault: a folder chosen as project file was taken for a file and a FIFO hung the
// load.  Both are refused before anything is read or changed.
TEST_F(ProjectFileTest, OnlyARegularFileIsLoaded) {
    std::filesystem::create_directory(dir / "folder.Tav");
    ASSERT_EQ(::mkfifo((dir / "fifo.Tav").c_str(), 0600), 0);
    settings.StepState = 3;
    for (const char* name : {"folder.Tav", "fifo.Tav"}) {
        op.messages.clear();
        EXPECT_FALSE(LoadProject(main, (dir / name).string())) << name;
        EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"}) << name;
        EXPECT_EQ(settings.StepState, 3) << name;
    }
}

TEST_F(ProjectFileTest, StoredNamesNeverLeaveUser) {
    const struct {
        const char* stored;
        const char* made;  // nullptr: refused
    } cases[] = {
        {"..\\..\\x.h16", "x.h16"}, {"/etc/x", "x"},     {"C:\\a\\b/p.h16", "p.h16"},
        {"p.h16", "p.h16"},         {"..", nullptr},     {"a\\.", nullptr},
        {"dir\\", nullptr},         {"", nullptr},       {"a:b.h16", nullptr},
        {"a\x01.h16", nullptr},     {"a?.h16", nullptr},
    };
    for (const auto& c : cases) {
        const std::optional<std::string> name = StoredFileName(c.stored);
        if (c.made)
            EXPECT_EQ(name, std::string(c.made)) << c.stored;
        else
            EXPECT_FALSE(name) << c.stored;
    }
    // A whole load with such names writes only inside User.
    test::ProjectText p =
        test::Vt8302Project("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n");
    p.fileName = "..\\..\\x.h16";
    const Bytes data = test::Run(8192, 0);
    p.UserData(data, "/etc/u");
    ASSERT_TRUE(Load(p.Text())) << Messages();
    EXPECT_EQ(test::ReadFile(dir / "User" / "x.h16"), Rec(0xC000, {1}) + "\r\n:00000001FF");
    EXPECT_EQ(test::ReadBytes(dir / "User" / "u"), data);
    EXPECT_EQ(settings.gUserDataName, (dir / "User" / "u").string());
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "x.h16"));
}

TEST_F(ProjectFileTest, BytesOutsideTheImageGoOnlyWhereALoadPutsThem) {
    // KR3579: a record in the rolling-code area 0x7E80 reaches the segment image only.
    const auto texts = Load(KrProject("L0=" + Rec(0x7E80, {0x11, 0x22}) +
                                      "\r\nL1=" + Rec(0xC000, {0x33}) + "\r\nL2=:00000001FF\r\n"));
    ASSERT_TRUE(texts) << Messages();
    EXPECT_TRUE(op.messages.empty()) << Messages();
    const Bytes image = test::ReadBytes(dir / "User" / "iH16.BIN");
    EXPECT_EQ(image[0], 0x33);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), 0x4000 - 1);
    const Bytes segments = test::ReadBytes(dir / "User" / "iH16_KR35XX.BIN");
    EXPECT_EQ(Bytes(segments.begin(), segments.begin() + 3), (Bytes{0x11, 0x22, 0x33}));
    // A record running past 0xFFFF keeps the bytes that fit and writes nothing beyond.
    ASSERT_TRUE(Load(KrProject("L0=" + Rec(0xFFFE, {1, 2, 3, 4}) + "\r\nL1=:00000001FF\r\n")));
    const Bytes top = test::ReadBytes(dir / "User" / "iH16.BIN");
    ASSERT_EQ(top.size(), 0x4000u);
    EXPECT_EQ(top[0x3FFE], 1);
    EXPECT_EQ(top[0x3FFF], 2);
}

}  // namespace
}  // namespace tav
