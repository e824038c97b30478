// The Load button driven as the operator drives it, one small program per IC type group; the
// expected bytes and checksums are worked out by hand for each fixture.
#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <thread>

#include "app/control_ids.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "image/h16_fixture.h"
#include "image/record_cipher.h"
#include "project/project_file.h"
#include "support/main_window_fixture.h"
#include "support/posix_bits.h"
#include "support/recording_files.h"

namespace tav {
namespace {

using namespace main_ids;
using test::H16;
using test::Rec;
using Bytes = std::vector<std::uint8_t>;

constexpr char kStep3[] =
    "Step 3 --- Please check Process selection and set (v), and press [Download to Buffer] ";

class ProgramLoadTest : public ::testing::Test, public test::MainWindowFixture {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(dir / "User");
        settings.StepState = 1;
    }

    // The fields the configuration check sets for a type.
    void Type(std::uint8_t code, const char* model, std::uint32_t romSize,
              std::uint8_t typeCfg = 0xFF) {
        settings.gDeviceType = code;
        settings.ProductName = model;
        settings.gRomSize = romSize;
        settings.gTypeCfg = typeCfg;
    }

    void Load(const std::string& content, const std::string& name = "prog.h16") {
        test::WriteFile(dir / name, content);
        op.files.push_back((dir / name).string());
        main.Click(kLoad);
    }

    void UseUserData(const Bytes& data, std::uint32_t start) {
        test::WriteFile(dir / "user.bin", std::string(data.begin(), data.end()));
        settings.gHaveUserData = 1;
        settings.gUserDataName = (dir / "user.bin").string();
        settings.gUserDataFileSize = static_cast<std::uint32_t>(data.size());
        settings.gUserDataAddressStart = start;
    }

    Bytes User(const char* name) { return test::ReadBytes(dir / "User" / name); }
    bool UserHas(const char* name) { return std::filesystem::exists(dir / "User" / name); }
    static Bytes Slice(const Bytes& b, std::size_t from, std::size_t n) {
        return Bytes(b.begin() + from, b.begin() + from + n);
    }
    std::vector<std::string> Lines() const { return main.MessageLines(); }
};

TEST_F(ProgramLoadTest, Kr35xxGroupBuildsTheSegmentImage) {
    Type(12, "KR3577", 0x2000);
    settings.gInfo_Checksum = 0x100;
    main.SetChecked(kChkErase, true);
    main.SetChecked(kChkRolling, true);
    const std::string program = H16({Rec(0xE000, {1, 2, 3, 4}), Rec(0x7E80, {0xAA, 0xBB})});
    Load(program);

    EXPECT_TRUE(op.messages.empty());
    ASSERT_EQ(op.fileRequests.size(), 1u);
    EXPECT_EQ(op.fileRequests[0].filter, "h16 Files (*.h16)|*.h16|All Files (*.*)|*.*||");
    EXPECT_EQ(op.fileRequests[0].defaultExtension, "h16");
    EXPECT_EQ(op.fileRequests[0].initialName, "*.h16");
    EXPECT_TRUE(op.fileRequests[0].mustExist);
    EXPECT_EQ(main.Text(kFileName), (dir / "prog.h16").string());
    EXPECT_EQ(settings.gChkProcess, 0x11u);

    // The copy: the two records do not touch, so they stay two.
    EXPECT_EQ(test::ReadFile(dir / "User" / "newH16_20261213093015.h16"),
              ":04E000000102030412\r\n:027E8000AABB9B\r\n:00000001FF");
    // 0xE000 is index 0; 0x7E80 lies below the window and is skipped without a message.
    Bytes image(0x2000, 0xFF);
    image[0] = 1, image[1] = 2, image[2] = 3, image[3] = 4;
    EXPECT_EQ(User("iH16.BIN"), image);
    // Data packed from 0, both records, and the table at 0x8100: E000/4, 7E80/2.
    Bytes segments(0x10000, 0xFF);
    const Bytes data{1, 2, 3, 4, 0xAA, 0xBB};
    const Bytes table{0xE0, 0x00, 0x00, 0x04, 0x7E, 0x80, 0x00, 0x02};
    std::copy(data.begin(), data.end(), segments.begin());
    std::copy(table.begin(), table.end(), segments.begin() + 0x8100);
    EXPECT_EQ(User("iH16_KR35XX.BIN"), segments);
    EXPECT_EQ(settings.SegmentTableLength, 8u);
    EXPECT_FALSE(UserHas("iHex.BIN"));

    // Address-weighted sum: 32 x (0xFF..0x00 summed, 32640) = 1044480, less 1014 for the four
    // 0xFF bytes replaced, plus (1^0)+(2^1)+(3^2)+(4^3) = 12: 1043478 = 0xFEC16.
    EXPECT_EQ(settings.gH16_Checksum, 0xFEC16u);
    EXPECT_EQ(main.Text(kTavChecksum), "0x 0FED16");
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"H16 checksum=0x0FEC16,   Info checksum=0x000100,   Tav "
                                        "checksum=0x0FED16",
                                        kStep3}));
    EXPECT_EQ(settings.StepState, 2);
    EXPECT_EQ(settings.gCodeSize, 0x2000u);
}

TEST_F(ProgramLoadTest, Kr35xxSegmentsAreCutAt512Bytes) {
    Type(7, "KR3579", 0x4000);
    // Three contiguous 240-byte records: segments of 480 and 240.
    std::string program;
    for (int i = 0; i < 720; i += 16)
        program += Rec(static_cast<std::uint16_t>(0xC000 + i), test::Run(16, 0)) + "\r\n";
    Load(program + ":00000001FF");
    const Bytes segments = User("iH16_KR35XX.BIN");
    EXPECT_EQ(Slice(segments, 0x8100, 10),
              (Bytes{0xC0, 0x00, 0x01, 0xE0, 0xC1, 0xE0, 0x00, 0xF0, 0xFF, 0xFF}));
    EXPECT_EQ(settings.SegmentTableLength, 8u);
    EXPECT_EQ(Slice(segments, 718, 3), (Bytes{14, 15, 0xFF}));
}

TEST_F(ProgramLoadTest, AddressErrorsStopTheLoad) {
    const struct {
        const char* name;
        std::uint8_t type;
        const char* model;
        std::uint32_t rom;
        std::string program;
        std::string message;
        std::string line = {};  // the message line after the box; the copy's time left out
    } cases[] = {
        {"KR35XX below the window", 12, "KR3577", 0x2000, H16({Rec(0x7F00, {1})}),
         "The address of h16 is not in the available programming area!! \r\nPlease check h16.",
         "Line 1 of newH16_*.h16: the record at 0x7F00 (1 bytes) is outside the code window of "
         "KR3577: 0xE000-0xFFFF, 0x7E80-0x7EFF (rolling code)"},
        {"KR3527 has no rolling-code area", 14, "KR3527", 0x4000, H16({Rec(0x7E80, {1})}),
         "The start address of h16 is larger than 0xC000 !! \r\nPlease check h16.",
         "Line 1 of newH16_*.h16: the record at 0x7E80 (1 bytes) is outside the code window of "
         "KR3527: 0xC000-0xFFFF"},
        {"other types", 9, "KR3047", 0x4000, H16({Rec(0xC000, {1}), Rec(0xB000, {2})}),
         "The start address of h16 is larger than 0xC000 !! \r\nPlease check h16.",
         "Line 2 of newH16_*.h16: the record at 0xB000 (1 bytes) is outside the code window of "
         "KR3047: 0xC000-0xFFFF"},
        {"bytes past 0xFFFF", 9, "KR3047", 0x4000, H16({Rec(0xFFFE, {1, 2, 3})}),
         "The record at 0xFFFE with 3 bytes runs past address 0xFFFF !! \r\nPlease check h16.",
         "Line 1 of newH16_*.h16: the record at 0xFFFE (3 bytes) is outside the code window of "
         "KR3047: 0xC000-0xFFFF"},
        {"incomplete line", 7, "KR3579", 0x4000, ":04C0000001\r\n:00000001FF",
         "Line 1 of the program file is not a complete record !! \r\nPlease check h16."},
        {"no end record", 27, "VT8372", 0x10000, Rec(0x1000, {1}) + "\r\n",
         "The program file has no end record :00000001FF !! \r\nPlease check h16."},
        {"extended linear address", 27, "VT8372", 0x10000,
         H16({":020000040001F9", Rec(0x0000, {1})}),
         "Line 1 sets the extended linear address 0x0001, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
        {"extended segment address", 9, "KR3047", 0x4000,
         H16({Rec(0xC000, {1}), ":020000021000EC", Rec(0xC000, {1})}),
         "Line 2 sets the extended segment address 0x1000, but addresses above 0xFFFF are not "
         "supported !! \r\nPlease check h16."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        op.messages.clear();
        Type(c.type, c.model, c.rom);
        settings.StepState = 3;
        const std::size_t before = Lines().size();
        Load(c.program);
        EXPECT_EQ(op.messages, std::vector<std::string>{c.message});
        EXPECT_TRUE(op.questions.empty());
        EXPECT_EQ(settings.StepState, 1);
        // After an address refusal, one line names the record and the chip's code window.
        const std::vector<std::string> all = Lines();
        std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before),
                                       all.end());
        for (std::string& line : lines)
            line = std::regex_replace(line, std::regex("newH16_[0-9]{14}"), "newH16_*");
        EXPECT_EQ(lines,
                  c.line.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.line});
    }
}

TEST_F(ProgramLoadTest, DamagedRecordIsPutToTheOperatorOnce) {
    Type(7, "KR3579", 0x4000);
    const struct {
        const char* name;
        std::string program;
        std::string fault;
        Bytes asItStands;  // the first bytes of the image when the operator takes the file
    } cases[] = {
        {"wrong checksum",
         H16({Rec(0xC000, {1, 2}), ":02C00200030433"}),
         "Line 2: record checksum is 0x33, the record's bytes need 0x35.",
         {1, 2, 3, 4}},
        {"letter in the data",
         H16({":04C0000001G2030432"}),
         "Line 1: character 12 ('G') in the data is not a hex digit.",
         {1, 0xF2, 3, 4}},
        {"line shorter than its count",
         H16({":04C0000001020304"}),
         "Line 1: the count 0x04 needs 19 characters, the line has 17.",
         {1, 2, 3, 4}},
        {"two damaged lines",
         H16({":02C00000010238", ":02C0020003043A"}),
         "Line 1: record checksum is 0x38, the record's bytes need 0x3B.",
         {1, 2, 3, 4}},
        // Taken as it stands, the later record's byte is the one programmed.
        {"a byte set twice to different values",
         H16({Rec(0xC000, {1, 2, 3}), Rec(0xC002, {4})}),
         "Line 2: the record sets 0xC002 to 0x04, which line 1 set to 0x03.",
         {1, 2, 4, 0xFF}},
    };
    for (const auto& c : cases) {
        for (const bool yes : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (yes ? ", yes" : ", no"));
            std::filesystem::remove_all(dir / "User");
            std::filesystem::create_directories(dir / "User");
            op.questions.clear();
            op.defaultNoQuestions.clear();
            op.answers = {yes};
            settings.StepState = 3;
            main.Ctl(kMessageList).entries.clear();
            Load(c.program);
            const std::string question = "The program file " + (dir / "prog.h16").string() +
                                         " has a damaged record:\r\n" + c.fault +
                                         "\r\nLoad it anyway?";
            EXPECT_EQ(op.defaultNoQuestions, std::vector<std::string>{question});
            EXPECT_EQ(op.questions.size(), 1u);
            EXPECT_TRUE(op.messages.empty());
            if (!yes) {
                EXPECT_EQ(settings.StepState, 1);
                EXPECT_TRUE(std::filesystem::is_empty(dir / "User"));
                EXPECT_TRUE(Lines().empty());
            } else {
                EXPECT_EQ(settings.StepState, 2);
                EXPECT_EQ(Slice(User("iH16.BIN"), 0, 4), c.asItStands);
                EXPECT_EQ(Lines().back(), kStep3);
            }
        }
    }
}

TEST_F(ProgramLoadTest, StartAndZeroAddressRecordsAndLowerCaseLoadAsThePlainFile) {
    // The window starts at 0x0000, where an address record taken as data would land.
    Type(27, "VT8372", 0x10000);
    const std::vector<std::string> records{Rec(0x0000, test::Run(16, 0x40)),
                                           Rec(0x0010, {0xAB, 0xCD})};
    Load(H16(records));
    ASSERT_EQ(settings.StepState, 2);
    const Bytes image = User("iH16.BIN"), segments = User("iH16_VT_4WIRE.BIN"),
                hex = User("iHex.BIN");
    const std::uint32_t checksum = settings.gH16_Checksum;
    std::string lower = H16(records);
    // The end record too: ":00000001ff" ends the file like ":00000001FF".
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

    const struct {
        const char* name;
        std::string program;
    } cases[] = {
        {"extended linear address 0", H16({":020000040000FA", records[0], records[1]})},
        {"extended segment address 0", H16({records[0], ":020000020000FC", records[1]})},
        {"start addresses",
         H16({records[0], records[1], ":040000030000C00039", ":04000005000000CD2A"})},
        {"lower-case digits", lower},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        settings.StepState = 1;
        Load(c.program);
        EXPECT_TRUE(op.questions.empty());
        EXPECT_TRUE(op.messages.empty());
        EXPECT_EQ(settings.StepState, 2);
        EXPECT_EQ(User("iH16.BIN"), image);
        EXPECT_EQ(User("iH16_VT_4WIRE.BIN"), segments);
        EXPECT_EQ(User("iHex.BIN"), hex);
        EXPECT_EQ(settings.gH16_Checksum, checksum);
    }
}

// A real toolchain's Intel HEX of a binary that fills the code window, with the start record
// it adds, loads without a question and gives the binary as the program image.
TEST_F(ProgramLoadTest, ObjcopyHexOfAWholeWindowIsTheBinary) {
#ifndef TAV_OBJCOPY
    GTEST_SKIP() << "no objcopy";
#else
    const struct {
        std::uint8_t type;
        const char* model;
        std::uint32_t rom;
    } cases[] = {{7, "KR3579", 0x4000}, {27, "VT8372", 0x10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Bytes binary(c.rom);
        std::uint32_t seed = c.rom;
        for (auto& b : binary)
            b = static_cast<std::uint8_t>((seed = seed * 1103515245 + 12345) >> 16);
        test::WriteFile(dir / "code.bin", std::string(binary.begin(), binary.end()));
        const std::string command =
            Format("'%s' -I binary -O ihex --change-addresses 0x%X '%s' '%s'", TAV_OBJCOPY,
                   0x10000 - c.rom, (dir / "code.bin").string().c_str(),
                   (dir / "code.hex").string().c_str());
        ASSERT_EQ(std::system(command.c_str()), 0) << command;

        Type(c.type, c.model, c.rom);
        settings.StepState = 1;
        Load(test::ReadFile(dir / "code.hex"));
        EXPECT_TRUE(op.questions.empty());
        EXPECT_TRUE(op.messages.empty());
        EXPECT_EQ(settings.StepState, 2);
        EXPECT_EQ(User("iH16.BIN"), binary);
    }
#endif
}

TEST_F(ProgramLoadTest, WindowErrorStillWritesTheImages) {
    Type(12, "KR3577", 0x2000);
    Load(H16({Rec(0xE010, {5}), Rec(0x7F00, {6, 7}), Rec(0xE020, {8})}));
    EXPECT_EQ(settings.StepState, 1);
    const Bytes image = User("iH16.BIN");
    EXPECT_EQ(image[0x10], 5);
    EXPECT_EQ(image[0x20], 0xFF);  // the load stopped before this record
    // The failing record still went into the segment image.
    const Bytes segments = User("iH16_KR35XX.BIN");
    EXPECT_EQ(Slice(segments, 0, 4), (Bytes{5, 6, 7, 0xFF}));
    EXPECT_EQ(Slice(segments, 0x8100, 6), (Bytes{0xE0, 0x10, 0x00, 0x01, 0x7F, 0x00}));
}

// Guards a fault: such a load left the step at 3 with blank images in User, and the next
// Download and AUTO programmed a blank chip as a good piece.  It now asks for Load again.
TEST_F(ProgramLoadTest, NothingStoredLogsCodeSizeZeroAndAsksForLoadAgain) {
    const struct {
        std::uint8_t type;
        const char* model;
        std::uint32_t romSize;
        std::string program;
    } cases[] = {
        {9, "KR3047", 0x4000, ":00000001FF"},
        {12, "KR3577", 0x2000, H16({Rec(0x7E80, {1, 2}), Rec(0x7EF0, {3})})},
        // The window's only record has no data: the record after it keeps it in the copy.
        {7, "KR3579", 0x4000, H16({Rec(0xC000, {}), Rec(0x7E80, {1, 2})})},
        {27, "VT8372", 0x10000, H16({Rec(0xC000, {}), Rec(0xD000, {})})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.model);
        Type(c.type, c.model, c.romSize);
        settings.StepState = 3;
        main.Ctl(kMessageList).entries.clear();
        Load(c.program);
        EXPECT_EQ(Lines(), std::vector<std::string>{"Code Size is 0 KB"});
        EXPECT_EQ(settings.StepState, 1);
        EXPECT_TRUE(op.messages.empty());
        // The empty program's image is all 0xFF: byte sum 0x4000 x 255.
        if (c.type == 9) {
            EXPECT_EQ(settings.gH16_Checksum, 0x4000u * 255);
        }
        EXPECT_TRUE(main.PromptForMissingStep());
        EXPECT_EQ(op.messages, std::vector<std::string>{"Please press [Load] "});
        op.messages.clear();
    }
}

TEST_F(ProgramLoadTest, RefusalsBeforeAnythingIsRead) {
    settings.StepState = 0;
    main.Click(kLoad);
    EXPECT_EQ(op.messages, std::vector<std::string>{"Please assign [Type]"});
    EXPECT_TRUE(op.fileRequests.empty());

    // A cancelled dialog changes nothing.
    Type(9, "KR3047", 0x4000);
    settings.StepState = 3;
    main.Click(kLoad);
    EXPECT_EQ(op.fileRequests.size(), 1u);
    EXPECT_EQ(settings.StepState, 3);
    EXPECT_TRUE(main.Text(kFileName).empty());
}

// Guards a fault: the load used to go on with the previous program's copy and report it as
// loaded under the new name.  A file that cannot be read now stops the load.
TEST_F(ProgramLoadTest, MissingFileStopsTheLoad) {
    Type(9, "KR3047", 0x4000);
    Load(H16({Rec(0xFFF0, test::Run(16, 0))}));
    ASSERT_EQ(settings.StepState, 2);
    main.Ctl(kMessageList).entries.clear();
    op.files.push_back((dir / "gone.h16").string());
    main.Click(kLoad);
    EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"});
    EXPECT_EQ(settings.StepState, 1);
    EXPECT_TRUE(Lines().empty());
    // Guards a fault: the file field went on naming the refused file as if it were loaded.
    // A project saved now names it, as it always has.
    EXPECT_EQ(main.Text(kFileName), "");
    EXPECT_EQ(main.ProjectProgramPath(), (dir / "gone.h16").string());
}

// The file field names the program the operator loaded, and a project saved after the load
// names that file too.
TEST_F(ProgramLoadTest, AProjectSavedAfterALoadNamesTheLoadedFile) {
    Type(9, "KR3047", 0x4000);
    Load(H16({Rec(0xFFF0, test::Run(16, 0))}));
    ASSERT_EQ(settings.StepState, 2);
    EXPECT_EQ(main.Text(kFileName), (dir / "prog.h16").string());
    ASSERT_TRUE(SaveProject(main, (dir / "p.Tav").string()));
    EXPECT_NE(
        test::ReadFile(dir / "p.Tav").find("FileName=" + (dir / "prog.h16").string() + "\r\n"),
        std::string::npos);
}

// Guards a fault: a folder chosen as program file ended in "std::bad_alloc" and a FIFO hung
// the load for ever.  Both are refused as missing files before anything is read.
TEST_F(ProgramLoadTest, OnlyARegularFileIsLoaded) {
    std::filesystem::create_directory(dir / "folder.h16");
    ASSERT_EQ(test::MakeFifo((dir / "fifo.h16"), 0600), 0);
    // Should the load open the FIFO and wait for a writer after all, this one comes after a
    // while and ends the wait, so the test fails instead of hanging.
    std::atomic<bool> rescued{false};
    std::thread rescuer([&] {
        for (int i = 0; i < 100 && !rescued; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (rescued.exchange(true)) return;
        const int fd = test::OpenFifo((dir / "fifo.h16"), test::FifoEnd::WriteNow);
        test::CloseFd(fd);
    });
    Type(9, "KR3047", 0x4000);
    for (const char* name : {"folder.h16", "fifo.h16"}) {
        SCOPED_TRACE(name);
        op.messages.clear();
        op.files.push_back((dir / name).string());
        main.Click(kLoad);
        EXPECT_EQ(op.messages, std::vector<std::string>{"File not Exit!"});
        EXPECT_EQ(settings.StepState, 1);
    }
    EXPECT_FALSE(rescued.exchange(true)) << "the load waited on the FIFO";
    rescuer.join();
}

// A symbolic link planted in User must not let a load write outside the working folder.
TEST_F(ProgramLoadTest, ALinkInUserIsNotFollowed) {
    test::WriteFile(dir / "outside.bin", "keep");
    std::filesystem::create_symlink(dir / "outside.bin", dir / "User" / "iH16.BIN");
    Type(9, "KR3047", 0x4000);
    Load(H16({Rec(0xFFF0, test::Run(16, 0))}));
    EXPECT_EQ(test::ReadFile(dir / "outside.bin"), "keep");
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_NE(op.messages[0].find((dir / "User" / "iH16.BIN").string()), std::string::npos)
        << op.messages[0];
    EXPECT_EQ(settings.StepState, 1);
}

TEST_F(ProgramLoadTest, OtherTypesUseTheByteSum) {
    Type(9, "KR3047", 0x4000);
    settings.gInfo_Checksum = 0x22;
    Load(H16({Rec(0xFFF0, test::Run(16, 0))}));
    // 0x4000 x 0xFF = 0x3FC000, less 16 x 0xFF, plus 0 + 1 + ... + 15 = 120: 0x3FB088.
    EXPECT_EQ(settings.gH16_Checksum, 0x3FB088u);
    EXPECT_EQ(Lines()[0],
              "H16 checksum=0x3FB088,   Info checksum=0x000022,   Tav checksum=0x3FB0AA");
    EXPECT_EQ(User("iH16.BIN").size(), 0x4000u);
    EXPECT_FALSE(UserHas("iHex.BIN"));
    EXPECT_FALSE(UserHas("iH16_KR35XX.BIN"));
    EXPECT_FALSE(UserHas("iH16_VT_4WIRE.BIN"));
}

TEST_F(ProgramLoadTest, RecordImageGroupFindsThePasswordBlock) {
    Type(5, "KR3548", 0x8000);
    settings.PasswordFromDialog = 1;
    // The first record has three zero bytes in a row, so it is no password block, but its
    // first byte is the length byte 0x0F; the next record is the block.
    const Bytes first{0x0F, 0,    0,    0,    0x11, 0x12, 0x13, 0x14,
                      0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C};
    const Bytes second = test::Run(16, 1);
    Load(H16({Rec(0x8000, first), Rec(0x9000, second)}));

    EXPECT_TRUE(op.messages.empty());
    Bytes image(0x8000, 0xFF);
    std::copy(first.begin(), first.end(), image.begin());
    std::copy(second.begin(), second.end(), image.begin() + 0x1000);
    EXPECT_EQ(User("iH16.BIN"), image);
    EXPECT_FALSE(UserHas("iH16_KR35XX.BIN"));
    EXPECT_FALSE(UserHas("iH16_VT_4WIRE.BIN"));
    EXPECT_EQ(settings.gHexSize, 50u);
    Bytes hex{0x3A, 0x10, 0x80, 0x00, 0x00};
    hex.insert(hex.end(), first.begin(), first.end());
    hex.insert(hex.end(), {0x53, 0x3A, 0x10, 0x90, 0x00, 0x00});
    hex.insert(hex.end(), second.begin(), second.end());
    hex.insert(hex.end(), {0xD8, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF});
    EXPECT_EQ(User("iHex.BIN"), hex);
    EXPECT_EQ(settings.HexImage, hex);
    EXPECT_EQ(settings.ParamBlockLength, 21);
    EXPECT_EQ(settings.PasswordFromDialog, 0);
    EXPECT_EQ(Bytes(settings.ParamBlock.begin(), settings.ParamBlock.begin() + 21),
              (Bytes{0x00, 0x80, 0x00, 0x00, 0x90, 0x00, 1,  2,  3,  4, 5,
                     6,    7,    8,    9,    10,   11,   12, 13, 14, 15}));
    EXPECT_EQ(settings.AutoPassword, "0102030405060708090A0B0C0D0E0F");
    EXPECT_EQ(settings.AutoPasswordAddress, "9000");
    EXPECT_EQ(settings.AutoPasswordLengthAddress, "8000");
    EXPECT_EQ(settings.PasswordTextLength, 30);
    EXPECT_EQ(settings.gH16_Checksum, 0x7F61C5u);
    EXPECT_EQ(settings.StepState, 2);
}

TEST_F(ProgramLoadTest, RecordImageGroupWithoutPasswordStillLoads) {
    Type(6, "KR3540", 0x8000);
    Load(H16({Rec(0x8100, Bytes(16, 0x0F))}));
    EXPECT_EQ(op.messages, std::vector<std::string>{
                               "Writer can't get password automatically.\nPlease input password "
                               "manually if you want to Read IC!!"});
    EXPECT_EQ(User("iHex.BIN").size(), 28u);
    EXPECT_EQ(settings.AutoPasswordLengthAddress, "8100");
    EXPECT_EQ(settings.StepState, 2);
}

TEST_F(ProgramLoadTest, RollingCodeNeedsProgramAbove0x8010) {
    Type(10, "KR3149", 0x8000);
    settings.gRollingEnable = 1;
    test::WriteFile(dir / "User" / "iHex.BIN", "old image");
    Load(H16({Rec(0x9000, {1}), Rec(0x800F, {2})}));
    EXPECT_EQ(op.messages, std::vector<std::string>{
                               "The start address should be greater than 0x8010.\nPlease check "
                               "your h16 file or source code!!"});
    EXPECT_TRUE(User("iHex.BIN").empty());
    EXPECT_EQ(settings.StepState, 1);
    EXPECT_TRUE(Lines().empty());

    // Type 18 is no rolling-code type: the same program loads.
    op.messages.clear();
    Type(18, "60Q", 0x8000);
    Load(H16({Rec(0x9000, Bytes(16, 1)), Rec(0x800F, {2})}));
    EXPECT_EQ(settings.StepState, 2);
}

// Production reuses its working folder: whatever an earlier load left in User, each load
// leaves exactly what it leaves in a fresh folder, stopped loads included.  The files an
// earlier load left are longer than any image, so an image written over one must cut it.
TEST(ReusedUserFolder, EachLoadLeavesWhatItLeavesInAFreshFolder) {
    const std::string block = "00112233445566778899AABBCCDDEEFF";
    const struct {
        const char* name;
        std::uint8_t type;
        const char* model;
        std::uint32_t rom;
        std::uint8_t typeCfg;
        bool rolling;
        std::string program;
        const char* file;
        bool stopped = false;  // a record the build cannot read: the images are left empty
    } cases[] = {
        {"KR35XX", 12, "KR3577", 0x2000, 0xFF, false, H16({Rec(0xE010, {5})}), "p.h16"},
        {"KR35XX refused below the window", 12, "KR3577", 0x2000, 0xFF, false,
         H16({Rec(0xE010, {5}), Rec(0x7F00, {6, 7}), Rec(0xE020, {8})}), "p.h16"},
        {"record image", 5, "KR3548", 0x8000, 0xFF, false, H16({Rec(0x9000, test::Run(16, 1))}),
         "p.h16"},
        {"record image refused: rolling start too low", 10, "KR3149", 0x8000, 0xFF, true,
         H16({Rec(0x9000, {1}), Rec(0x800F, {2})}), "p.h16"},
        {"other types", 9, "KR3047", 0x4000, 0xFF, false, H16({Rec(0xC000, {1})}), "p.h16"},
        {"VT", 27, "VT8372", 0x10000, 0xFF, false,
         H16({Rec(0x1000, {0x10, 0x20}), Rec(0x2000, {0xA5})}), "p.h16"},
        {"e16 record cut short", 25, "VT8370", 0x10000, 0xFD, false,
         "BEEF\r\n:04C00000" + block + "FF\r\n:10C010000011\r\n:00000001FF\r\n", "p.e16", true},
    };
    const char* const files[] = {"iH16.BIN", "iH16_KR35XX.BIN", "iH16_VT_4WIRE.BIN", "iHex.BIN"};
    const std::string earlier(0x30000, 'Z');
    struct Outcome {
        std::map<std::string, std::optional<std::string>> user;
        std::vector<std::string> messages;
        int stepState;
    };
    const auto load = [&](const auto& c, bool reused) {
        test::MainWindowFixture f;
        std::filesystem::create_directories(f.dir / "User");
        if (reused)
            for (const char* file : files) test::WriteFile(f.dir / "User" / file, earlier);
        f.settings.StepState = 1;
        f.settings.gDeviceType = c.type;
        f.settings.ProductName = c.model;
        f.settings.gRomSize = c.rom;
        f.settings.gTypeCfg = c.typeCfg;
        f.settings.gRollingEnable = c.rolling;
        test::WriteFile(f.dir / c.file, c.program);
        f.op.files.push_back((f.dir / c.file).string());
        f.main.Click(kLoad);
        Outcome outcome{{}, f.op.messages, f.settings.StepState};
        for (const char* file : files) {
            const std::filesystem::path path = f.dir / "User" / file;
            if (std::filesystem::exists(path)) outcome.user[file] = test::ReadFile(path);
        }
        return outcome;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome fresh = load(c, false);
        const Outcome reused = load(c, true);
        EXPECT_EQ(reused.messages, fresh.messages);
        EXPECT_EQ(reused.stepState, fresh.stepState);
        if (c.stopped) {
            EXPECT_EQ(reused.user.at("iH16.BIN"), "");
            EXPECT_EQ(reused.user.at("iH16_VT_4WIRE.BIN"), "");
        }
        for (const char* file : files) {
            // A file this load does not write keeps what the earlier load left.
            EXPECT_EQ(reused.user.at(file), fresh.user.count(file) ? fresh.user.at(file) : earlier)
                << file;
        }
    }
}

// An image file that cannot be written stops the load, and neither it nor any image the load
// would write after it keeps an earlier program that a download could send.
TEST(ReusedUserFolder, AFailedImageWriteLeavesNoEarlierImage) {
    const struct {
        const char* failing;
        std::uint8_t type;
        const char* model;
        std::uint32_t rom;
        std::string program;
        std::vector<const char*> emptied;  // the failing file and those after it
    } cases[] = {
        {"iH16_KR35XX.BIN", 12, "KR3577", 0x2000, H16({Rec(0xE010, {5})}), {"iH16_KR35XX.BIN"}},
        {"iHex.BIN", 5, "KR3548", 0x8000, H16({Rec(0x9000, test::Run(16, 1))}), {"iHex.BIN"}},
        {"iH16_VT_4WIRE.BIN",
         27,
         "VT8372",
         0x10000,
         H16({Rec(0x1000, {0x10, 0x20})}),
         {"iH16_VT_4WIRE.BIN", "iHex.BIN"}},
        {"iHex.BIN", 27, "VT8372", 0x10000, H16({Rec(0x1000, {0x10, 0x20})}), {"iHex.BIN"}},
    };
    const std::string earlier(0x30000, 'Z');
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.failing);
        test::MainWindowFixture f;
        std::filesystem::create_directories(f.dir / "User");
        for (const char* file : {"iH16.BIN", "iH16_KR35XX.BIN", "iH16_VT_4WIRE.BIN", "iHex.BIN"})
            test::WriteFile(f.dir / "User" / file, earlier);
        f.settings.StepState = 1;
        f.settings.gDeviceType = c.type;
        f.settings.ProductName = c.model;
        f.settings.gRomSize = c.rom;
        f.settings.gTypeCfg = 0xFF;
        test::WriteFile(f.dir / "p.h16", c.program);
        f.op.files.push_back((f.dir / "p.h16").string());
        test::RecordingFiles files;
        files.Fail(std::string("write ") + c.failing,
                   std::make_error_code(std::errc::no_space_on_device));
        f.main.Click(kLoad);
        EXPECT_EQ(f.settings.StepState, 1);
        EXPECT_EQ(f.op.messages,
                  std::vector<std::string>{"Cannot write " + (f.dir / "User" / c.failing).string() +
                                           ": No space left on device"});
        for (const char* file : c.emptied)
            EXPECT_EQ(test::ReadFile(f.dir / "User" / file), "") << file;
    }
}

class VtLoadTest : public ProgramLoadTest {
  protected:
    // Two touching records (merged into one of 8 bytes by the copy) and one apart.
    const std::string program =
        H16({Rec(0x1000, {0x10, 0x20, 0x30, 0x40}), Rec(0x1004, {0x50, 0x60, 0x70, 0x80}),
             Rec(0x2000, {0xA5, 0x5A})});
    const Bytes recordImage{0x3A, 0x08, 0x10, 0x00, 0x00, 0x10, 0x20, 0x30, 0x40, 0x50,
                            0x60, 0x70, 0x80, 0xA8, 0x3A, 0x02, 0x20, 0x00, 0x00, 0xA5,
                            0x5A, 0xDF, 0x3A, 0x00, 0x00, 0x00, 0x01, 0xFF};
    Bytes UserBytes() const {
        Bytes data(512);
        for (std::size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<std::uint8_t>(i * 7 + 3);
        return data;
    }
};

TEST_F(VtLoadTest, EachRecordIsItsOwnSegment) {
    Type(27, "VT8372", 0x10000);
    Load(program);
    EXPECT_TRUE(op.messages.empty());
    Bytes image(0x10000, 0xFF);
    const Bytes merged{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80};
    std::copy(merged.begin(), merged.end(), image.begin() + 0x1000);
    image[0x2000] = 0xA5, image[0x2001] = 0x5A;
    EXPECT_EQ(User("iH16.BIN"), image);
    // Data and checksum byte per record, packed; the table at 0x12000: 1000/9, 2000/3.
    Bytes segments(0x20000, 0xFF);
    const Bytes data{0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0xA8, 0xA5, 0x5A, 0xDF};
    const Bytes table{0x10, 0x00, 0x00, 0x09, 0x20, 0x00, 0x00, 0x03};
    std::copy(data.begin(), data.end(), segments.begin());
    std::copy(table.begin(), table.end(), segments.begin() + 0x12000);
    EXPECT_EQ(User("iH16_VT_4WIRE.BIN"), segments);
    EXPECT_EQ(settings.SegmentTableLength, 8u);
    EXPECT_EQ(User("iHex.BIN"), recordImage);
    EXPECT_EQ(settings.gHexSize, 28u);
    EXPECT_EQ(settings.gH16_Checksum, 0xDE57u);  // CRC-16/XMODEM of the 64 KiB image
    EXPECT_EQ(Lines()[0],
              "H16 checksum=0x00DE57,   Info checksum=0x000000,   Tav checksum=0x00DE57");
    EXPECT_EQ(settings.StepState, 2);
    EXPECT_FALSE(UserHas("iH16_KR35XX.BIN"));
}

TEST_F(VtLoadTest, UserDataLinesAreMergedAndAppended) {
    Type(27, "VT8372", 0x10000);
    const Bytes user = UserBytes();
    UseUserData(user, 0x4000);
    Load(program);
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(settings.ImageCrc, 0xDE57);  // before the user data were merged
    EXPECT_EQ(settings.gH16_Checksum, 0x2C4Bu);
    EXPECT_EQ(Slice(User("iH16.BIN"), 0x4000, 512), user);

    const Bytes segments = User("iH16_VT_4WIRE.BIN");
    // Line k: 16 bytes at 12 + 17k, the 17th left 0xFF.
    EXPECT_EQ(Slice(segments, 12, 17), [&] {
        Bytes line(user.begin(), user.begin() + 16);
        line.push_back(0xFF);
        return line;
    }());
    EXPECT_EQ(Slice(segments, 12 + 17 * 31, 16), Slice(user, 496, 16));
    // The table goes on after the program: 3 closes the program's last segment, then
    // 0x11 per line, and 0x11 closes the last line: 8 + 32 x 4 = 136 bytes.
    EXPECT_EQ(Slice(segments, 0x12004, 12),
              (Bytes{0x20, 0x00, 0x00, 0x03, 0x40, 0x00, 0x00, 0x11, 0x40, 0x10, 0x00, 0x11}));
    EXPECT_EQ(Slice(segments, 0x12086, 4), (Bytes{0x00, 0x11, 0xFF, 0xFF}));
    EXPECT_EQ(settings.SegmentTableLength, 136u);

    const Bytes hex = User("iHex.BIN");
    EXPECT_EQ(settings.gHexSize, 28u + 512 + 6 * 32);
    ASSERT_EQ(hex.size(), settings.gHexSize);
    EXPECT_EQ(Slice(hex, 0, 22), Slice(recordImage, 0, 22));
    Bytes line0{0x3A, 0x10, 0x40, 0x00, 0x00};
    line0.insert(line0.end(), user.begin(), user.begin() + 16);
    line0.push_back(RecordChecksum(0x10, 0x4000, 0, user.data(), 16));
    EXPECT_EQ(Slice(hex, 22, 22), line0);
    EXPECT_EQ(Slice(hex, hex.size() - 6, 6), (Bytes{0x3A, 0, 0, 0, 1, 0xFF}));
    EXPECT_EQ(settings.StepState, 2);
}

TEST_F(VtLoadTest, OverlappingUserDataIsReported) {
    Type(31, "VT8372A", 0x10000);
    settings.StepState = 1;
    UseUserData(UserBytes(), 0x2000);
    Load(program);
    EXPECT_EQ(op.messages,
              std::vector<std::string>{"The addresses of H16 and user data are overlapping!!!"});
    // The overlapping line is the last one merged; the checksums are shown, no step prompt.
    EXPECT_EQ(settings.SegmentTableLength, 12u);
    EXPECT_EQ(User("iH16.BIN")[0x2000], 0xA5);
    EXPECT_EQ(User("iH16.BIN")[0x2002], UserBytes()[2]);
    EXPECT_EQ(User("iH16.BIN")[0x2010], 0xFF);
    EXPECT_FALSE(main.Text(kTavChecksum).empty());
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(settings.StepState, 1);
}

TEST_F(VtLoadTest, UserDataAloneNeedsNoProgramFile) {
    Type(27, "VT8372", 0x10000);
    UseUserData(UserBytes(), 0x2000);
    settings.OnlyProgramUserData = 1;
    settings.gUserDataFileChecksum = 0x1234;
    main.Click(kLoad);
    EXPECT_TRUE(op.fileRequests.empty());
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(main.ProgramPath, (dir / "User" / "user_data_dummy.h16").string());
    // Guards a fault: the file field showed the program's own file in User; it names the
    // operator's user data file.
    EXPECT_EQ(main.Text(kFileName), (dir / "user.bin").string());
    const Bytes image = User("iH16.BIN");
    EXPECT_EQ(image[0x4000], 0xFF);
    EXPECT_EQ(Slice(image, 0x2000, 512), UserBytes());
    EXPECT_EQ(main.Text(kTavChecksum), "001234");
    EXPECT_EQ(Lines(), std::vector<std::string>{kStep3});
    EXPECT_EQ(settings.StepState, 2);
}

TEST_F(VtLoadTest, MissingOrShortUserDataStopsTheLoad) {
    Type(27, "VT8372", 0x10000);
    UseUserData(UserBytes(), 0x4000);
    settings.gUserDataFileSize = 1024;
    Load(program);
    EXPECT_EQ(op.messages, std::vector<std::string>{
                               "The user data file is missing or shorter than 1024 bytes !! "
                               "\r\nPlease check the user data."});
    EXPECT_EQ(settings.StepState, 1);
    std::filesystem::remove(dir / "user.bin");
    settings.gUserDataFileSize = 512;
    op.messages.clear();
    Load(program);
    EXPECT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(settings.StepState, 1);
}

TEST_F(VtLoadTest, Type28CompressesItsUserData) {
    Type(28, "VT8302", 0xC000);
    Bytes user(512, 0xFF);
    user[2] = 0x01, user[3] = 0x02, user[8] = 0x03;
    UseUserData(user, 0x2000);
    settings.gUserDataFileChecksum = 0x10;
    settings.gInfo_Checksum = 0x01;
    Load(H16({Rec(0x4000, {0x12, 0x34})}));
    EXPECT_TRUE(op.messages.empty());
    const Bytes segments = User("iH16_VT_4WIRE.BIN");
    EXPECT_EQ(Slice(segments, 0x12000, 6), (Bytes{0x40, 0x00, 0x00, 0x03, 0xFF, 0xFF}));
    EXPECT_EQ(settings.SegmentTableLength, 4u);
    EXPECT_EQ(Slice(segments, 0x18000, 6), (Bytes{0xFF, 0xFF, 0x01, 0x02, 0x03, 0xFF}));
    EXPECT_EQ(Slice(segments, 0x1A000, 10),
              (Bytes{0x20, 0x00, 0x00, 0x04, 0x20, 0x08, 0x00, 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(settings.UserSegmentTableLength, 8u);

    const Bytes hex = User("iHex.BIN");
    ASSERT_EQ(hex.size(), 0x20000u);
    EXPECT_EQ(settings.gHexSize, 2u + 6 + 6);
    EXPECT_EQ(Slice(hex, 0, 15), (Bytes{0x3A, 0x02, 0x40, 0x00, 0x00, 0x12, 0x34, 0x78, 0x3A, 0x00,
                                        0x00, 0x00, 0x01, 0xFF, 0xFF}));
    EXPECT_EQ(Slice(hex, 0x18000, 0x8000), Slice(segments, 0x18000, 0x8000));

    Bytes image(0xC000, 0xFF);
    image[0] = 0x12, image[1] = 0x34;
    const std::uint32_t crc = Crc16Xmodem(image.data(), image.size());
    EXPECT_EQ(settings.ImageCrc, crc);
    EXPECT_EQ(settings.gH16_Checksum, crc);
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{
                  Format("Tav checksum=0x%.6X", crc + 0x11),
                  Format("(H16 checksum=0x%.6X, user data checksum= 0x000010)", crc), kStep3}));
    EXPECT_EQ(main.Text(kTavChecksum), Format("%.6X", crc + 0x11));
}

TEST_F(VtLoadTest, E16OptionEnciphersAPlainFileInPiecesOf16) {
    Type(30, "VT8370A", 0x10000, 0xFD);  // "e16 Prog." on: bit 1 clear
    settings.CipherKey[0] = 0x5A;
    const Bytes data = test::Run(20, 0x40);
    Load(H16({Rec(0x1000, data)}));
    ASSERT_EQ(op.fileRequests.size(), 1u);
    EXPECT_EQ(op.fileRequests[0].filter, "h16 Files (*.h16)|*.h16|e16 Files (*.e16)|*.e16|");
    EXPECT_EQ(op.fileRequests[0].defaultExtension, "e16");
    EXPECT_EQ(op.fileRequests[0].initialName, "*.e16");

    Bytes expected;
    for (const RecordPiece& piece : RecordPieces(0x1000, 0, data.data(), data.size())) {
        const EncipheredRecord e =
            EncipherRecord(settings.CipherKey, piece.count, piece.data, piece.checksum);
        expected.insert(expected.end(),
                        {0x3A, piece.count, static_cast<std::uint8_t>(piece.address >> 8),
                         static_cast<std::uint8_t>(piece.address), 0x00});
        expected.insert(expected.end(), e.block.begin(), e.block.end());
        expected.push_back(e.trailer);
    }
    expected.insert(expected.end(), {0x3A, 0, 0, 0, 1, 0xFF});
    EXPECT_EQ(User("iHex.BIN"), expected);
    EXPECT_EQ(settings.gHexSize, 50u);
    EXPECT_EQ(expected[22 + 1], 0x04);  // the second piece holds the last four bytes
    EXPECT_EQ(settings.StepState, 2);
}

TEST_F(VtLoadTest, E16FilePassesAsItStands) {
    Type(25, "VT8370", 0x10000, 0xFD);
    const std::string block = "00112233445566778899AABBCCDDEEFF";
    Load("BEEF\r\n:04C00000" + block + "FF\r\n:10C01000" + block + "7A\r\n:00000001FF\r\n",
         "prog.e16");
    // Cipher text and filler checksums are no damage.
    EXPECT_TRUE(op.questions.empty());
    EXPECT_TRUE(op.messages.empty());
    EXPECT_EQ(settings.gH16_Checksum, 0xBEEFu);  // the file's own checksum line
    EXPECT_EQ(Lines()[0],
              "H16 checksum=0x00BEEF,   Info checksum=0x000000,   Tav checksum=0x00BEEF");
    const Bytes hex = User("iHex.BIN");
    EXPECT_EQ(settings.gHexSize, 50u);
    ASSERT_EQ(hex.size(), 50u);
    EXPECT_EQ(Slice(hex, 0, 6), (Bytes{0x3A, 0x04, 0xC0, 0x00, 0x00, 0x00}));
    EXPECT_EQ(Slice(hex, 20, 4), (Bytes{0xFF, 0xFF, 0x3A, 0x10}));
    EXPECT_EQ(Slice(hex, 42, 2), (Bytes{0xFF, 0x7A}));
    EXPECT_EQ(test::ReadFile(dir / "User" / "newH16_20261213093015.h16"),
              "BEEF\r\n:04C00000" + block + "FF\r\n:10C01000" + block + "7A\r\n:00000001FF");
}

}  // namespace
}  // namespace tav
