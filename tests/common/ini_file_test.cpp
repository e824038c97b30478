/*
 * Checks the in-memory INI document and the profile read and write functions built on files.
 * Section and key names match without regard to case, and values lose surrounding blanks. Every
 * write rewrites the whole text with CRLF line ends, replacing a key in place, adding a new key at
 * the end of its section and a new section at the end of the file. String and integer reads return
 * the caller's default when the file, section or key is missing.
 */
#include "common/ini_file.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace tav {
namespace {

TEST(IniFile, ReadsNamesWithoutRegardToCaseAndValuesWithoutBlanks) {
    // LF and CRLF lines are mixed, and the same key in two sections stays separate.
    const auto doc = IniDocument::Parse("[Config]\r\nDevice = KR3579  \r\n[Other]\nDevice=X\n");
    EXPECT_EQ(doc.Get("config", "DEVICE"), "KR3579");
    EXPECT_EQ(doc.Get("OTHER", "device"), "X");
    EXPECT_FALSE(doc.Get("Config", "Missing").has_value());
    EXPECT_FALSE(doc.Get("Nowhere", "Device").has_value());
}

TEST(IniFile, WriteReplacesInPlaceAppendsKeysAndSectionsWithCrLf) {
    test::TempDir dir;
    const auto file = dir / "a.ini";
    test::WriteFile(file, "[One]\nA=1\nB=2\n\n[Two]\nC=3\n");
    // The replaced line takes the key as passed, so "A=1" becomes "a=10".
    ASSERT_TRUE(WriteProfileString(file, "one", "a", "10"));
    ASSERT_TRUE(WriteProfileString(file, "ONE", "New", "x"));
    ASSERT_TRUE(WriteProfileString(file, "Three", "D", "4"));
    EXPECT_EQ(test::ReadFile(file),
              "[One]\r\na=10\r\nB=2\r\nNew=x\r\n\r\n[Two]\r\nC=3\r\n[Three]\r\nD=4\r\n");
}

TEST(IniFile, ManyChangesToOneDocumentKeepTheProfileRules) {
    // The repeated key A shows that Get returns the first and Remove drops only the first.
    auto doc = IniDocument::Parse("[One]\nA=1\nA=2\n\n[Two]\nC=3\n\n");
    EXPECT_EQ(doc.Get("one", "a"), "1");  // the first of a repeated key
    doc.Set("Two", "D", "4");             // last section: before its trailing blank line
    doc.Set("One", "B", "5");             // an earlier section: the lines after it move
    doc.Set("two", "c", "30");            // found again after the move, replaced in place
    doc.Set("Three", "E", "6");
    doc.Set("Three", "F", "7");
    EXPECT_TRUE(doc.Remove("one", "a"));
    EXPECT_EQ(doc.Get("One", "A"), "2");
    EXPECT_EQ(doc.Get("TWO", "d"), "4");
    // Sections keep their blank separator lines, and the new section is added after the trailing
    // blank line.
    EXPECT_EQ(doc.Text(),
              "[One]\r\nA=2\r\nB=5\r\n\r\n[Two]\r\nc=30\r\nD=4\r\n\r\n[Three]\r\nE=6\r\nF=7\r\n");
}

TEST(IniFile, CreatesAMissingFile) {
    test::TempDir dir;
    const auto file = dir / "new.cfg";
    // A missing file is created holding only the one section and key.
    ASSERT_TRUE(WriteProfileString(file, "S", "K", "V"));
    EXPECT_EQ(test::ReadFile(file), "[S]\r\nK=V\r\n");
    EXPECT_EQ(ReadProfileString(file, "s", "k", "d"), "V");
}

TEST(IniFile, StringReadGivesDefaultAndKeepsToTheSizeLimit) {
    test::TempDir dir;
    const auto file = dir / "a.ini";
    test::WriteFile(file, "[S]\nName=ABCDEFGH\nEmpty=\n");
    EXPECT_EQ(ReadProfileString(file, "S", "Missing", "dflt"), "dflt");
    // An empty value is returned as empty, not as the default.
    EXPECT_EQ(ReadProfileString(file, "S", "Empty", "dflt"), "");
    // A size of 5 gives 4 characters, one fewer than the size.
    EXPECT_EQ(ReadProfileString(file, "S", "Name", "", 5), "ABCD");
    EXPECT_EQ(ReadProfileString(dir / "none.ini", "S", "Name", "x"), "x");
}

// Leading blanks are skipped, 0x or 0X selects hex, a minus wraps to 32 bits (-16 gives 2^32-16 =
// 0xFFFFFFF0), reading stops at the first non-digit, and a blank after the minus gives 0.
TEST(IniFile, IntegerReadFollowsTheProfileRules) {
    const struct {
        const char* text;
        std::uint32_t value;
    } cases[] = {
        {"42", 42},
        {"   17", 17},
        {"0x1F", 0x1F},
        {"0XfF", 0xFF},
        {"-16", 0xFFFFFFF0u},
        {"-1", 0xFFFFFFFFu},
        {"12abc", 12},
        {"abc", 0},
        {"", 0},
        {"4294967280", 0xFFFFFFF0u},
        {"  -  3", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ProfileIntFromText(c.text), c.value) << c.text;

    test::TempDir dir;
    const auto file = dir / "a.ini";
    test::WriteFile(file, "[S]\r\nEnd=   -16\r\nHex=0x10\r\n");
    // The file path uses the same rules, and a missing key gives the default 7.
    EXPECT_EQ(ReadProfileInt(file, "s", "END", 7), 0xFFFFFFF0u);
    EXPECT_EQ(ReadProfileInt(file, "S", "Hex", 7), 16u);
    EXPECT_EQ(ReadProfileInt(file, "S", "Missing", 7), 7u);
}

}  // namespace
}  // namespace tav
