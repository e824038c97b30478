// Tav Save and Tav Load on the file level: the bytes a save writes, what a load reads back and
// recreates in User, and the refusals of both.
#include "project/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "app/control_ids.h"
#include "common/cformat.h"
#include "common/hex_text.h"
#include "image/block_cipher.h"
#include "image/h16_fixture.h"
#include "project/project_text.h"
#include "support/main_window_fixture.h"
#include "support/posix_bits.h"

namespace tav {
namespace {

using namespace main_ids;
using test::H16;
using test::Rec;
using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh directory, settings and main window. The helpers below set up a chip and
// a program, save to p.Tav, or load from q.Tav.
class ProjectFileTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    // Loads recreate their files in User, so every test needs the folder.
    void SetUp() override { std::filesystem::create_directories(dir / "User"); }

    // The main window as a load of `program` leaves it.
    void Program(const std::string& content, const std::string& name = "p.h16") {
        test::WriteFile(dir / name, content);
        main.SetProgramFile((dir / name).string());
    }
    // KR3579 with device type 7 and a code memory of 0x4000 (16 KB). The device text is the one
    // the saved Device key holds.
    void Kr3579() {
        settings.gDeviceType = 7;
        settings.ProductName = "KR3579";
        settings.gRomSize = 0x4000;
        main.SetText(kChecksumDetail, "KR3579LQ032");
    }
    // VT8372 with device type 27 and 64 KB of code memory. The default gTypeCfg of 0xFF has bit 1
    // set, so its program lines are stored plain.
    void Vt8372(std::uint8_t typeCfg = 0xFF) {
        settings.gDeviceType = 27;
        settings.ProductName = "VT8372";
        settings.gRomSize = 0x10000;
        settings.gTypeCfg = typeCfg;
        main.SetText(kChecksumDetail, "VT8372LQ032");
    }
    // A failed save still returns the file as it is, with the raised messages in the failure text.
    std::string Save() {
        EXPECT_TRUE(SaveProject(main, (dir / "p.Tav").string())) << Messages();
        return test::ReadFile(dir / "p.Tav");
    }
    // Loads a project file of this text.
    std::optional<ProjectTexts> Load(const std::string& text) {
        // Every load goes through the same file q.Tav, so the project path in the results is
        // always dir/q.Tav.
        test::WriteFile(dir / "q.Tav", text);
        return LoadProject(main, (dir / "q.Tav").string());
    }
    // Joins the raised messages with '|', for failure texts.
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

// The whole saved file is compared byte for byte. Fields are padded to fixed widths, the CRLF line
// ends are checked, and the KR chip leaves out the password and user data sections.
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
    // gConfigType is set to 1 but saved as 3. The save also leaves 3 in the settings (checked
    // below).
    settings.gConfigType = 1;
    settings.BlPasswordText = "00112233445566778899AABBCCDDEEFF";
    // A KR chip stores neither passwords nor user data, whatever the fields hold.
    settings.gHaveUserData = 1;
    settings.gUserDataFileChecksum = 0x10;
    // Erase, program and verify ticked; "Run Cont" and the old selection are not stored.
    settings.gChkProcess = 0x80;
    main.SetChecked(kChkBlank, false);
    for (int id : {kChkErase, kChkProgram, kChkVerify, kRunCont}) main.SetChecked(id, true);

    // gPinL[0] = 0 is written as gPinL1 "   0". The other nine left pins and all ten right pins
    // are written as " 255".
    std::string pins;
    for (int i = 1; i <= 10; ++i) pins += Format("gPinL%d=%s\r\n", i, i == 1 ? "   0" : " 255");
    for (int i = 1; i <= 10; ++i) pins += Format("gPinR%d= 255\r\n", i);
    // CustomerDefinedId 0xFFFF is written with an empty value. gRollingEnd 0xFFFFFFF0 comes out as
    // -16, and gChkProcess as 13.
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
    // The save writes the recomputed process selection and configuration type back into the
    // settings.
    EXPECT_EQ(settings.gChkProcess, 13u);
    EXPECT_EQ(settings.gConfigType, 3);
    EXPECT_EQ(main.MessageLines().back(), (dir / "p.Tav").string() + " saved");
    EXPECT_TRUE(op.messages.empty()) << Messages();
}

// VT program lines are stored as L keys when plain, or as E keys enciphered in 16-byte blocks when
// gTypeCfg bit 1 is clear. Records that do not fit in one block are split.
TEST_F(ProjectFileTest, ProgramLinesAreStoredByTheirCase) {
    // A fixed 128-bit key, so the expected ciphertext can be computed here with the same
    // EncipherBlock.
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
    // The first 9 characters (':', count, address, type) stay readable. The 32 cipher digits
    // follow, then "FF" in place of the record checksum.
    const std::string threeStored = three.substr(0, 9) + enciphered(block) + "FF";
    // A 20-byte record is stored as pieces of 16 and 4 bytes with their own addresses.
    const Bytes twenty = test::Run(20, 0x40);
    // The pieces start 16 bytes apart: 0xC010 and 0xC020. Each gets its own checksum from Rec.
    const std::string piece1 = Rec(0xC010, Bytes(twenty.begin(), twenty.begin() + 16));
    const std::string piece2 = Rec(0xC020, Bytes(twenty.begin() + 16, twenty.end()));
    // The 4-byte tail becomes a block like the 3-byte record: data, the piece's checksum byte,
    // then 11 bytes of 0xFF.
    Bytes block2(twenty.begin() + 16, twenty.end());
    block2.push_back(static_cast<std::uint8_t>(HexByte(piece2.substr(piece2.size() - 2))));
    block2.resize(16, 0xFF);

    // lines: the exact text between the FileName line and [Config] for each case.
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
    // Each case sets the chip and the program again, so a typeCfg from one case does not carry
    // into the next.
    for (const auto& c : cases) {
        Vt8372(c.typeCfg);
        Program(c.content, c.file);
        const std::string text = Save();
        // The program lines are cut out of the saved text between the end of the FileName line and
        // "[Config]".
        const std::string from = "FileName=" + (dir / c.file).string() + "\r\n";
        const auto begin = text.find(from) + from.size();
        EXPECT_EQ(text.substr(begin, text.find("[Config]") - begin), c.lines) << c.name;
        // A VT chip stores its passwords; no user data, no section.
        EXPECT_NE(text.find("BL Password=\r\nOCD Password=\r\n"), std::string::npos) << c.name;
        EXPECT_EQ(text.find("[User Data Information]"), std::string::npos) << c.name;
    }
}

TEST_F(ProjectFileTest, ProgramLinesFollowTheRecordTypes) {
    // An extended linear address record of 0, one data record, and a start linear address record.
    const std::string data = Rec(0xC000, {0xAA, 0xBB, 0xCC});
    const std::string typed = H16({":020000040000FA", data, ":040000030000C00039"});
    // Start and zero address records are not stored, enciphered or not.
    for (const std::uint8_t typeCfg : {0xFF, 0xFD}) {
        Vt8372(typeCfg);
        Program(typed);
        // With either gTypeCfg, the file holding the two address records saves exactly like the
        // file holding only the data.
        const std::string withTypes = Save();
        Program(H16({data}));
        EXPECT_EQ(withTypes, Save()) << int{typeCfg};
    }
    // An address above 0xFFFF is refused by the save, and by the load of an older file.
    const std::string refusal =
        "Line 1 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
        "supported !! \r\nPlease check h16.";
    // An extended address of 0x0001 is refused whole: the save returns false with one message.
    Kr3579();
    Program(H16({":020000040001F9", data}));
    EXPECT_FALSE(SaveProject(main, (dir / "r.Tav").string()));
    EXPECT_EQ(op.messages, std::vector<std::string>{refusal});
    op.messages.clear();
    EXPECT_FALSE(Load(KrProject("L0=:020000040001F9\r\nL1=" + data + "\r\nL2=:00000001FF\r\n")));
    EXPECT_EQ(op.messages, std::vector<std::string>{"L0" + refusal.substr(6)});
    // A stored start record is left out by the load.
    op.messages.clear();
    // The start record stored at L0 is dropped when the program is recreated. The recreated file
    // ends without a line end after the end record.
    ASSERT_TRUE(Load(KrProject("L0=:040000030000C00039\r\nL1=" + data + "\r\nL2=:00000001FF\r\n")))
        << Messages();
    EXPECT_EQ(test::ReadFile(dir / "User" / "p.h16"), data + "\r\n:00000001FF");
}

TEST_F(ProjectFileTest, UserDataAreStoredInLinesOf16Bytes) {
    Vt8372();
    Program(H16({Rec(0xC000, {1})}));
    // The file holds 40 bytes, but only two full lines of 16 are written.
    const Bytes data = test::Run(40, 0);  // 40 bytes: two lines, the last 8 bytes not stored
    test::WriteFile(dir / "u.bin", std::string(data.begin(), data.end()));
    settings.gHaveUserData = 1;
    settings.gUserDataName = (dir / "u.bin").string();
    // The address range 0x2000 to 0x21FF is written in decimal as 8192 and 8703. The user data
    // checksum 0xBEEF is written as 0x00BEEF.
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

// A save refused over missing or short user data, or over a bad device name, returns false. The
// earlier p.Tav keeps its exact bytes.
TEST_F(ProjectFileTest, AFailedSaveLeavesTheEarlierFileWhole) {
    Vt8372();
    Program(H16({Rec(0xC000, {1})}));
    const std::string earlier = Save();
    settings.gHaveUserData = 1;
    settings.gUserDataName = (dir / "u.bin").string();
    // A 512-byte file is expected. Both a missing file and a 100-byte one fall short of it.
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
        // An empty userData means the file is left removed for that case.
        if (!c.userData.empty()) test::WriteFile(dir / "u.bin", c.userData);
        op.messages.clear();
        EXPECT_FALSE(SaveProject(main, (dir / "p.Tav").string())) << c.name;
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(test::ReadFile(dir / "p.Tav"), earlier) << c.name;
    }
    // A name that would break the file's lines is refused the same way.
    settings.gHaveUserData = 0;
    // A device text holding a line end and a section header is refused, because it would add a
    // [Config] line to the file.
    main.SetText(kChecksumDetail, "VT8372\n[Config]");
    EXPECT_FALSE(SaveProject(main, (dir / "p.Tav").string()));
    EXPECT_EQ(test::ReadFile(dir / "p.Tav"), earlier);
    // No temporary file is left beside it.
    int files = 0;
    // Only regular files are counted, so the User folder is not. u.bin is still there from the
    // last (short) case.
    for (const auto& e : std::filesystem::directory_iterator(dir.Path()))
        files += e.is_regular_file();
    EXPECT_EQ(files, 3);  // p.h16, p.Tav, u.bin
}

// A missing program raises "File not Exit!" but the save still succeeds. FileName is followed
// directly by [Config] with no program lines.
TEST_F(ProjectFileTest, AMissingProgramFileIsSavedWithoutLines) {
    Kr3579();
    main.SetProgramFile((dir / "gone.h16").string());
    const std::string text = Save();
    EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"});
    EXPECT_NE(text.find("FileName=" + (dir / "gone.h16").string() + "\r\n[Config]"),
              std::string::npos);
}

TEST_F(ProjectFileTest, LoadMergesTheLinesAndRecreatesTheProgram) {
    // Twenty contiguous records of 16 bytes become records of 240 and 80 bytes.
    std::string lines;
    Bytes all;
    // Records i = 0..19 hold 16 bytes each at 0xC000 + 16·i, 320 bytes in all.
    for (int i = 0; i < 20; ++i) {
        const Bytes data = test::Run(16, static_cast<std::uint8_t>(16 * i));
        all.insert(all.end(), data.begin(), data.end());
        lines +=
            Format("L%d=", i) + Rec(static_cast<std::uint16_t>(0xC000 + 16 * i), data) + "\r\n";
    }
    lines += "L20=:00000001FF\r\n";
    // StepState 3 is set so the load's change to 2 shows.
    settings.StepState = 3;
    const auto texts = Load(KrProject(lines));
    ASSERT_TRUE(texts) << Messages();
    EXPECT_TRUE(op.messages.empty()) << Messages();
    // Merged records hold at most 240 bytes: 320 bytes become 240 at 0xC000 and 80 at 0xC000 + 240
    // = 0xC0F0.
    const std::string merged = Rec(0xC000, Bytes(all.begin(), all.begin() + 240)) + "\r\n" +
                               Rec(0xC0F0, Bytes(all.begin() + 240, all.end())) + "\r\n:00000001FF";
    // The Windows name C:\work\p.h16 is recreated as User/p.h16. The same merged text is also
    // written under the second name checked next.
    EXPECT_EQ(texts->programPath, (dir / "User" / "p.h16").string());
    EXPECT_EQ(test::ReadFile(dir / "User" / "p.h16"), merged);
    EXPECT_EQ(test::ReadFile(dir / "User" / "newH16_20261213093015.h16"), merged);
    EXPECT_EQ(texts->projectPath, (dir / "q.Tav").string());
    // The device and checksum come back with a trailing space, and ProductName takes the device
    // text.
    EXPECT_EQ(texts->device, "KR3579LQ032 ");
    EXPECT_EQ(texts->checksum, "0x00BEBC ");
    EXPECT_EQ(settings.ProductName, "KR3579LQ032 ");
    // The code image is as long as gRomSize (0x4000). Address 0xC000 lands at offset 0, so the
    // first 320 bytes are the data.
    const Bytes image = test::ReadBytes(dir / "User" / "iH16.BIN");
    ASSERT_EQ(image.size(), 0x4000u);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 320), all);
    EXPECT_EQ(settings.ProjectLoaded, 1);
    EXPECT_EQ(settings.StepState, 2);
    // The stored checksums stand; the load recomputes none.
    EXPECT_EQ(settings.gH16_Checksum, 0xABCDu);
}

TEST_F(ProjectFileTest, MissingKeysTakeTheirDefaults) {
    // Set with nullptr removes a key. Set with "" keeps the key with an empty value.
    test::ProjectText p = test::Kr3579Project("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n");
    p.Set("gRollingStart", nullptr).Set("gRollingStep", nullptr).Set("gRollingEnd", nullptr);
    p.Set("gRollingEnable", "");
    std::string text = p.Text();
    // 22 is the length of "TavCheckSum=0x00BEBC\r\n": 12 + 8 + 2.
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

// Each refused load leaves StepState, ProjectLoaded, gDeviceType and gRomSize as set here, and
// User empty.
TEST_F(ProjectFileTest, RefusedLoadsChangeNothing) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    // P47Loaded is set to 1 here because only the file without an IC type, at the end, clears it.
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
             test::ProjectText p =
                 test::Vt8302Project("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n");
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
    // One exact message per case. User must stay empty, so nothing is written before the checks
    // pass.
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
    // A directory and a FIFO, both named like project files. Opening the FIFO for reading would
    // block.
    std::filesystem::create_directory(dir / "folder.Tav");
    ASSERT_EQ(test::MakeFifo((dir / "fifo.Tav"), 0600), 0);
    settings.StepState = 3;
    // Both give the same message as a missing file and leave StepState as it was.
    for (const char* name : {"folder.Tav", "fifo.Tav"}) {
        op.messages.clear();
        EXPECT_FALSE(LoadProject(main, (dir / name).string())) << name;
        EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"}) << name;
        EXPECT_EQ(settings.StepState, 3) << name;
    }
}

// StoredFileName keeps the part after the last '\\' or '/'. It refuses a result that is "." or
// "..", that is empty, or that holds ':', '?' or a control character.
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
        // For example, "C:\\a\\b/p.h16" splits at both separators and gives "p.h16". "a\\." leaves
        // "." and is refused.
        const std::optional<std::string> name = StoredFileName(c.stored);
        if (c.made)
            EXPECT_EQ(name, std::string(c.made)) << c.stored;
        else
            EXPECT_FALSE(name) << c.stored;
    }
    // A whole load with such names writes only inside User.
    test::ProjectText p = test::Vt8302Project("L0=" + Rec(0xC000, {1}) + "\r\nL1=:00000001FF\r\n");
    p.fileName = "..\\..\\x.h16";
    const Bytes data = test::Run(8192, 0);
    p.UserData(data, "/etc/u");
    ASSERT_TRUE(Load(p.Text())) << Messages();
    EXPECT_EQ(test::ReadFile(dir / "User" / "x.h16"), Rec(0xC000, {1}) + "\r\n:00000001FF");
    EXPECT_EQ(test::ReadBytes(dir / "User" / "u"), data);
    // gUserDataName is rewritten to the recreated copy inside User.
    EXPECT_EQ(settings.gUserDataName, (dir / "User" / "u").string());
    // Nothing was written next to the test directory, where "..\\..\\x.h16" would have led.
    EXPECT_FALSE(std::filesystem::exists(dir.Path().parent_path() / "x.h16"));
}

TEST_F(ProjectFileTest, BytesOutsideTheImageGoOnlyWhereALoadPutsThem) {
    // KR3579: a record in the rolling-code area 0x7E80 reaches the segment image only.
    const auto texts = Load(KrProject("L0=" + Rec(0x7E80, {0x11, 0x22}) +
                                      "\r\nL1=" + Rec(0xC000, {0x33}) + "\r\nL2=:00000001FF\r\n"));
    ASSERT_TRUE(texts) << Messages();
    EXPECT_TRUE(op.messages.empty()) << Messages();
    const Bytes image = test::ReadBytes(dir / "User" / "iH16.BIN");
    // 0x33 from 0xC000 is at offset 0, and the other 0x3FFF bytes stay 0xFF, so 0x11 and 0x22 did
    // not reach the image.
    EXPECT_EQ(image[0], 0x33);
    EXPECT_EQ(std::count(image.begin(), image.end(), 0xFF), 0x4000 - 1);
    // The segment file holds the two rolling-area bytes followed directly by the 0xC000 byte.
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

namespace tav {
namespace {

using ProjectCheckTest = ProjectFileTest;

// What every refused load must leave: the settings as they were and nothing in User.
#define EXPECT_NOTHING_CHANGED(what)                                    \
    do {                                                                \
        EXPECT_EQ(settings.gDeviceType, 255) << (what);                 \
        EXPECT_EQ(settings.gRomSize, 0x2000u) << (what);                \
        EXPECT_EQ(settings.StepState, 3) << (what);                     \
        EXPECT_EQ(settings.ProjectLoaded, 0) << (what);                 \
        EXPECT_TRUE(std::filesystem::is_empty(dir / "User")) << (what); \
    } while (0)

// A two-byte record at 0xC000 plus the end record: the smallest program the checks accept.
std::string OneRecord() {
    return "L0=" + Rec(0xC000, {1, 2}) + "\r\nL1=:00000001FF\r\n";
}

// Guards against a project whose values no dialog sets: the load took them, and the Writer got
// an AUTO request or user data that programmed wrong pieces counted as good.
TEST_F(ProjectCheckTest, ValuesTheDialogsNeverSetAreRefusedWithTheKeyNamed) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    // A KR3579 project with one key set to the given value.
    const auto kr = [](const char* key, const char* value) {
        return test::Kr3579Project(OneRecord()).Set(key, value).Text();
    };
    // Returns the ProjectText itself, so a case can chain a second Set, as the accepted password
    // set-up below does.
    const auto vt = [](std::uint8_t typeCfg, const char* key, const char* value) {
        test::ProjectText p = test::Vt8302Project(OneRecord());
        p.Set("gTypeCfg", std::to_string(typeCfg).c_str()).Set(key, value);
        return p;
    };
    // A plain VT8302 project with user data. The first occurrence of `from` is replaced by `to`,
    // for damaged variants.
    const auto withUserData = [&](const Bytes& data, const std::string& from = "",
                                  const std::string& to = "") {
        // Setting gTypeCfg to 255 through both arguments only gives the plain project.
        test::ProjectText p = vt(0xFF, "gTypeCfg", "255");
        p.UserData(data);
        if (!from.empty()) p.userData.replace(p.userData.find(from), from.size(), to);
        return p.Text();
    };
    const std::string key32 = "00112233445566778899AABBCCDDEEFF";
    // named: a part of the one message. The trailing comma in "key=value," keeps, say,
    // gRomSize=8192 from also matching gRomSize=81920.
    const struct {
        const char* name;
        std::string text;
        std::string named;  // in the message
    } cases[] = {
        {"code memory of another chip", kr("gRomSize", "8192"), "gRomSize=8192,"},
        {"info size", kr("gInfoSize", "128"), "gInfoSize=128,"},
        {"type no list offers", kr("gDeviceType", "11"), "gDeviceType=11,"},
        {"code size of another chip", kr("gCodeSize", "32768"), "gCodeSize=32768,"},
        {"type cut to 8 bits", kr("gDeviceType", "263"), "\"263\" of gDeviceType"},
        {"number with more after it", kr("gRomSize", "16384x"), "\"16384x\" of gRomSize"},
        {"number too wide", kr("gRollingEnd", "4294967296"), "\"4294967296\" of gRollingEnd"},
        {"package the type lacks", kr("gPinIndex", "4"), "gPinIndex=4,"},
        {"pin count of another package", kr("gPinNum", "28"), "gPinNum=28,"},
        {"option word", kr("gInfo_Checksum", "0x0012EF"), "gInfo_Checksum=0x0012EF,"},
        {"option bit the type has not", kr("gTypeCfg", "254"), "gTypeCfg=254,"},
        {"pin row entry", kr("gPinL3", "1"), "gPinL3=1,"},
        {"shared pin", kr("gPinR10", "2"), "gPinR10=2,"},
        {"rolling code start after end",
         test::Kr3579Project(OneRecord())
             .Set("gRollingEnable", "1")
             .Set("gRollingStart", "20000")
             .Text(),
         "gRollingStart=20000,"},
        {"no such layout", kr("gConfigType", "4"), "gConfigType=4,"},
        {"older layout", kr("gConfigType", "1"), "gConfigType=1,"},
        {"run continuously", kr("gChkProcess", "128"), "gChkProcess=128,"},
        {"option switches", kr("gOptionCfg", "0"), "gOptionCfg=0,"},
        {"port value", kr("gPort1", "0"), "gPort1=0,"},
        {"device of another family",
         [] {
             test::ProjectText p = test::Kr3579Project(OneRecord());
             p.device = "VT8372LQ032";
             return p.Text();
         }(),
         "Device=VT8372LQ032,"},
        {"rolling code on a VT chip", vt(0xFF, "gRollingEnable", "1").Text(), "gRollingEnable=1,"},
        {"OCD password missing digits", vt(0xDF, "OCD Password", "0011223344").Text(),
         "OCD Password=0011223344,"},
        {"BL password not hex", vt(0xF7, "BL Password", ("G" + key32.substr(1)).c_str()).Text(),
         "BL Password=G0112233"},
        {"BL password on but empty", vt(0xF7, "BL Password", "").Text(), "BL Password=,"},
        {"user data of half the area", withUserData(Bytes(4096, 1)), "gUserDataFileSize=4096,"},
        {"user data empty", withUserData(Bytes()), "gUserDataFileSize=0,"},
        {"user data not hex", withUserData(Bytes(8192, 0x11), "L5=1111", "L5=11x1"), "L5=11x1"},
        {"user data changed under its checksum",
         withUserData(Bytes(8192, 0x11), "L5=1111", "L5=2111"), "gUserDataFileChecksum="},
        {"user data at another start",
         withUserData(Bytes(8192, 0x11), "AddressStart=8192", "AddressStart=8704"),
         "gUserDataAddressStart=8704,"},
        {"user data on a chip without an area",
         [] {
             test::ProjectText p = test::Kr3579Project(OneRecord());
             p.UserData(Bytes(8192, 0));
             return p.Text();
         }(),
         "gHaveUserData=1,"},
    };
    // Each case must raise exactly one message naming its key, and change no settings and no
    // files.
    for (const auto& c : cases) {
        op.messages.clear();
        EXPECT_FALSE(Load(c.text)) << c.name;
        ASSERT_EQ(op.messages.size(), 1u) << c.name << ": " << Messages();
        EXPECT_NE(op.messages[0].find(c.named), std::string::npos) << c.name << ": " << Messages();
        EXPECT_NOTHING_CHANGED(c.name);
    }
    // The same set-ups as the dialogs make them load.
    ASSERT_TRUE(Load(kr("gRomSize", "16384"))) << Messages();
    ASSERT_TRUE(Load(withUserData(Bytes(8192, 0x11)))) << Messages();
    ASSERT_TRUE(
        Load(vt(0xD7, "BL Password", key32.c_str()).Set("OCD Password", key32.c_str()).Text()))
        << Messages();
    // The last two key digits, "FF", arrive as the last byte of VtKeyB.
    EXPECT_EQ(settings.VtKeyB[15], 0xFF);
}

// Guards against damaged or foreign files: they were refused with a text that named no fault,
// or (cut inside their last line) loaded with a number cut short.
TEST_F(ProjectCheckTest, DamagedOrForeignFilesNameTheirFault) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    // The project text in full, for the cut cases.
    const std::string whole = test::Kr3579Project(OneRecord()).Text();
    // Faults found before the IC type is known carry this prefix. A file cut after its type line
    // reports without it.
    const std::string otp = "No more support OTP products!!\r\n";
    const struct {
        const char* name;
        std::string text;
        std::string message;
    } cases[] = {
        {"empty", "", otp + "The project file is empty."},
        {"binary", std::string("MZ\x90\x00\x03\x00\x00\x00\x04", 9),
         otp + "The project file is no text file: it holds the byte 0x00 at offset 3."},
        {"carriage return inside a line", "[IC Information]\r\nDevice=KR3579\rLQ032\r\n",
         otp + "The project file is no text file: it holds the byte 0x0D at offset 31."},
        {"UTF-16", std::string("\xFF\xFE[\0C\0", 6),
         otp + "The project file holds UTF-16 text, not the text of a project file."},
        {"cut before gDeviceType", whole.substr(0, whole.find("gDeviceType") + 5),
         otp + "The project file does not end with a line end: its last line may be cut short."},
        {"no type", test::Kr3579Project(OneRecord()).Set("gDeviceType", " 255").Text(),
         otp + "The project file names no IC type (gDeviceType 255)."},
        {"cut inside the last line", whole.substr(0, whole.size() - 3),
         "The project file does not end with a line end: its last line may be cut short !! "
         "\r\nPlease check the project file."},
    };
    // Every damaged file leaves StepState as it was and User empty.
    for (const auto& c : cases) {
        op.messages.clear();
        EXPECT_FALSE(Load(c.text)) << c.name;
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(settings.StepState, 3) << c.name;
        EXPECT_TRUE(std::filesystem::is_empty(dir / "User")) << c.name;
    }
}

// Guards against a project without code: it downloaded a blank image and pieces passed.
TEST_F(ProjectCheckTest, AProgramWithoutCodeIsRefused) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    // Also raised when the only data record lies outside the code memory, like the one at 0x1000
    // on the KR3579 (code memory from 0xC000).
    const std::string message =
        "The project file holds no program code for the code memory of the chip, only the end "
        "record !! \r\nPlease check the project file.";
    // The three cases: only the end record, a start record with the end record, and data at
    // 0x1000.
    const std::string cases[] = {"L0=:00000001FF\r\n",
                                 "L0=:040000030000C00039\r\nL1=:00000001FF\r\n",
                                 "L0=" + Rec(0x1000, {1, 2}) + "\r\nL1=:00000001FF\r\n"};
    for (const std::string& lines : cases) {
        op.messages.clear();
        EXPECT_FALSE(Load(KrProject(lines))) << lines;
        EXPECT_EQ(op.messages, std::vector<std::string>{message}) << lines;
        EXPECT_NOTHING_CHANGED(lines);
    }
}

// Guards against damaged stored records: they were programmed unasked.
TEST_F(ProjectCheckTest, ADamagedRecordIsTakenOnlyWhenTheOperatorSaysSo) {
    // A bad record is not refused outright: the load asks, and the answer decides.
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    const std::string good = Rec(0xC000, {1, 2});
    // Changing the last hex digit spoils the record checksum. Choosing '1' for '0' and '0'
    // otherwise makes the digit always differ.
    std::string badSum = good;
    badSum.back() = badSum.back() == '0' ? '1' : '0';
    // fault: the text inserted into the question. In the second case the 'G' is character 10
    // counting the ':' as 1. In the third, 1 + 2 + 4 + 2 + 2·2 + 2 = 15 characters against 17 with
    // the extra "00". In the E case, 9 header characters plus 32 cipher digits put the 'G' at 41.
    const struct {
        std::string text;
        std::string fault;
    } cases[] = {
        {KrProject("L0=" + good + "\r\nL1=" + badSum + "\r\nL2=:00000001FF\r\n"),
         "L1: record checksum is 0x" + badSum.substr(badSum.size() - 2) +
             ", the record's bytes need 0x" + good.substr(good.size() - 2) + "."},
        {KrProject("L0=:02C00000G102FB\r\nL1=:00000001FF\r\n"),
         "L0: character 10 ('G') in the data is not a hex digit."},
        {KrProject("L0=" + good + "00\r\nL1=:00000001FF\r\n"),
         "L0: the count 0x02 needs 15 characters, the line has 17."},
        {test::Vt8302Project("E0=:02C0000000112233445566778899AABBCCDDEEFGFF\r\n"
                             "E1=:00000001FF\r\n")
             .Set("gTypeCfg", "253")
             .Text(),
         "E0: character 41 is not a hex digit."},
    };
    // The questions are reset before each case and answered No. A No refuses the load with no
    // message and changes nothing.
    for (const auto& c : cases) {
        op.messages.clear();
        op.questions.clear();
        op.answers = {false};
        EXPECT_FALSE(Load(c.text)) << c.fault;
        EXPECT_EQ(op.questions, std::vector<std::string>{Format(kProjectBadRecordQuestion,
                                                                (dir / "q.Tav").string().c_str(),
                                                                c.fault.c_str())});
        EXPECT_EQ(op.defaultNoQuestions, op.questions) << c.fault;
        EXPECT_TRUE(op.messages.empty()) << Messages();
        EXPECT_NOTHING_CHANGED(c.fault);
        // defaultNoQuestions is not reset with the others at the top, so it is cleared here before
        // the next case compares it.
        op.defaultNoQuestions.clear();
    }
    // Yes takes the record as it stands.
    op.answers = {true};
    EXPECT_TRUE(Load(cases[0].text)) << Messages();
}

// Guards against a re-saved project storing its program as user data: both files were made
// under the same name in User, the later one over the earlier, and the next load programmed it.
TEST_F(ProjectCheckTest, RecreatedFilesNeverShareAName) {
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    // A VT8302 project with the given program name. An empty userData leaves out the user data
    // section.
    const auto project = [](const std::string& program, const std::string& userData) {
        test::ProjectText p = test::Vt8302Project(OneRecord());
        p.fileName = program;
        if (!userData.empty()) p.UserData(Bytes(8192, 0x22), userData);
        return p.Text();
    };
    // The names are compared after reduction to their base names and without case, as "data.bin"
    // and "DATA.BIN" show. The names User's own work files use are refused too.
    const struct {
        std::string text;
        std::string message;
    } cases[] = {
        {project("C:\\a\\data.bin", "D:\\b\\DATA.BIN"),
         "The project file stores the program and the user data under the same name "
         "\"DATA.BIN\" !! \r\nPlease check the project file."},
        {project("C:\\a\\iH16.BIN", ""),
         "The project file names the file \"iH16.BIN\", which is a work file of the User folder "
         "!! \r\nPlease check the project file."},
        {project("p.h16", "C:\\newH16_20261213093015.h16"),
         "The project file names the file \"newH16_20261213093015.h16\", which is a work file of "
         "the User folder !! \r\nPlease check the project file."},
    };
    // Each clash is refused before anything is written.
    for (const auto& c : cases) {
        op.messages.clear();
        EXPECT_FALSE(Load(c.text)) << c.message;
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message});
        EXPECT_NOTHING_CHANGED(c.message);
    }
}

// Guards against a huge file: it was read whole (53 MB took 434 MB of memory).
TEST_F(ProjectCheckTest, AFileLargerThanAnySetUpIsRefusedUnread) {
    // The valid file is padded past kProjectFileLimit by one byte, so only its size can cause the
    // refusal.
    settings.StepState = 3;
    settings.gRomSize = 0x2000;
    test::WriteFile(dir / "big.Tav", test::Kr3579Project(OneRecord()).Text());
    std::filesystem::resize_file(dir / "big.Tav", kProjectFileLimit + 1);
    // The message reports the size as formatted with %ju, and nothing changes.
    EXPECT_FALSE(LoadProject(main, (dir / "big.Tav").string()));
    EXPECT_EQ(op.messages,
              std::vector<std::string>{Format("The project file has %ju bytes, more than any "
                                              "set-up can need !! \r\nPlease check the project "
                                              "file.",
                                              kProjectFileLimit + 1)});
    EXPECT_NOTHING_CHANGED("big");
}

}  // namespace
}  // namespace tav
