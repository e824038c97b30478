/*
 * Tests the start-up update check in three layers. ReadUpdateCheckFlag decides from writer.cfg
 * whether the check runs at all. NewerReleaseMessage scans a revision text for the release marker
 * and builds the message when the version after it is newer than V3.37. UpdateCheck ties both to a
 * RevisionSource and the operator. FakeRevisions stands in for the network source, and
 * UpdateFixture gives each test its own temporary base folder, so writer.cfg and tavwriter.ini are
 * written fresh each time.
 */
#include "link/update_check.h"

#include <gtest/gtest.h>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using test::ScriptedOperator;
using test::TempDir;
using test::WriteFile;

// One writer.cfg content and whether ReadUpdateCheckFlag should find the check on for it.
struct FlagCase {
    const char* content;
    bool on;
};

// Only a line equal to the flag text, ended by LF, CRLF or the end of the file, turns the check
// on, and it may sit among other lines. A trailing or leading blank, a missing space, other letter
// case or a doubled CR all leave it off.
TEST(UpdateCheckFlag, OnlyTheExactLineTurnsTheCheckOn) {
    const FlagCase cases[] = {
        {"CheckForUpdates = 1\n", true},
        {"CheckForUpdates = 1\r\n", true},
        {"CheckForUpdates = 1", true},  // last line without a line end
        {"KR3142\n60Q\r\nCheckForUpdates = 1\r\n41Q\r\n", true},
        {"CheckForUpdates = 0\r\n", false},
        {"CheckForUpdates = 1 \r\n", false},  // a trailing blank makes it another line
        {" CheckForUpdates = 1\n", false},
        {"CheckForUpdates=1\n", false},
        {"checkforupdates = 1\n", false},
        {"CheckForUpdates = 1\r\r\n", false},
        {"", false},
    };
    // Each case writes into its own temporary folder, so a file from an earlier case cannot be
    // read by a later one.
    for (const FlagCase& c : cases) {
        TempDir dir;
        WriteFile(dir / "writer.cfg", c.content);
        EXPECT_EQ(ReadUpdateCheckFlag(dir / "writer.cfg"), c.on) << '"' << c.content << '"';
    }
    // A folder without writer.cfg counts as off rather than as an error.
    TempDir empty;
    EXPECT_FALSE(ReadUpdateCheckFlag(empty / "writer.cfg"));
}

struct RevisionCase {
    const char* text;
    const char* shownVersion;  // nullptr: no message
};

// Blanks before the number are skipped, and the message shows the four characters exactly as
// found, so "V 3.5" shows " 3.5" and a short tail "3.4" shows only three. Text that reads as no
// number gives 0, which is never newer. A marker at the very first character is not found.
TEST(NewerReleaseMessage, ComparesTheFourCharactersAfterTheMarker) {
    const RevisionCase cases[] = {
        {"Release list\nTav Writer 244 V3.38\n", "3.38"},
        {"x Tav Writer 244 V3.37\n", nullptr},
        {"x Tav Writer 244 V3.36\n", nullptr},
        {"x Tav Writer 244 V4.00 and more", "4.00"},
        {"x Tav Writer 244 V3.4", "3.4"},     // fewer than four characters left
        {"x Tav Writer 244 V 3.5", " 3.5"},   // blanks before the number are skipped
        {"x Tav Writer 244 Vabcd", nullptr},  // no number reads as 0
        {"x Tav Writer 244 V", nullptr},
        {"Tav Writer 244 V3.99", nullptr},    // marker at the first character
        {"x Tav Writer 245 V3.99", nullptr},  // no marker
        {"", nullptr},
    };
    for (const RevisionCase& c : cases) {
        const auto message = NewerReleaseMessage(c.text);
        // A null shownVersion in the table means the text must give no message at all.
        if (c.shownVersion == nullptr) {
            EXPECT_FALSE(message) << c.text;
            continue;
        }
        ASSERT_TRUE(message) << c.text;
        EXPECT_EQ(*message, std::string("The last version of Tav Writer firmware and software "
                                        "is V") +
                                c.shownVersion +
                                " .\n\rPlease go to Tav offical website, download and install "
                                "it if needed.");
    }
}

// Stands in for the network: each Read records the address and byte limit it was asked for and
// returns text. An empty optional plays a failed read.
class FakeRevisions : public RevisionSource {
  public:
    std::optional<std::string> Read(const std::string& address, std::size_t maxBytes) override {
        addresses.push_back(address);
        limits.push_back(maxBytes);
        return text;
    }
    std::optional<std::string> text;
    std::vector<std::string> addresses;
    std::vector<std::size_t> limits;
};

// The base folder points at a fresh temporary folder, which is where UpdateCheck looks for
// writer.cfg and tavwriter.ini.
struct UpdateFixture {
    UpdateFixture() { settings.BaseFolder = dir.Path().string(); }
    TempDir dir;
    SessionSettings settings;
    ScriptedOperator op;
    FakeRevisions revisions;
};

TEST(UpdateCheck, AsksTheConfiguredAddressOnlyWhenWriterCfgAsks) {
    UpdateFixture f;
    f.revisions.text = "Releases: Tav Writer 244 V3.40";
    f.settings.CheckForUpdates = 1;
    // Without writer.cfg the check resets CheckForUpdates from 1 to 0 and never asks the source,
    // even though the settings asked for it.
    EXPECT_FALSE(UpdateCheck(f.settings, f.op, &f.revisions));  // no writer.cfg
    EXPECT_EQ(f.settings.CheckForUpdates, 0);
    EXPECT_TRUE(f.revisions.addresses.empty());

    WriteFile(f.dir / "writer.cfg", "CheckForUpdates = 1\r\n");
    // With the flag file present the default address is asked once with a 400-byte limit, and the
    // V3.40 text yields exactly one message.
    EXPECT_TRUE(UpdateCheck(f.settings, f.op, &f.revisions));
    EXPECT_EQ(f.settings.CheckForUpdates, 1);
    ASSERT_EQ(f.revisions.addresses.size(), 1u);
    EXPECT_EQ(f.revisions.addresses[0], "https://www.tavwriter.example/download/Velmora_rev.txt");
    EXPECT_EQ(f.revisions.limits[0], 400u);
    ASSERT_EQ(f.op.messages.size(), 1u);
    EXPECT_NE(f.op.messages[0].find("is V3.40 .\n\rPlease"), std::string::npos);

    // A RevisionAddress in the [Service] section of tavwriter.ini replaces the default address for
    // the next check.
    WriteFile(f.dir / "tavwriter.ini",
              "[Service]\r\nRevisionAddress=https://mirror.example/r/Velmora_rev.txt\r\n");
    UpdateCheck(f.settings, f.op, &f.revisions);
    EXPECT_EQ(f.revisions.addresses.back(), "https://mirror.example/r/Velmora_rev.txt");
}

TEST(UpdateCheck, FailuresAreSilent) {
    UpdateFixture f;
    WriteFile(f.dir / "writer.cfg", "CheckForUpdates = 1\n");
    // reset() makes Read return an empty optional, as a failed download would.
    f.revisions.text.reset();  // the source could not read the text
    EXPECT_FALSE(UpdateCheck(f.settings, f.op, &f.revisions));
    EXPECT_FALSE(UpdateCheck(f.settings, f.op, nullptr));  // no network support in this build
    // A newer release beyond the 400 bytes read does not count.
    f.revisions.text = std::string(400, 'x') + "Tav Writer 244 V9.99";
    // The fake does not truncate, so this holds only because UpdateCheck itself ignores text past
    // the 400 bytes it asked for: here the marker starts at byte 400.
    EXPECT_FALSE(UpdateCheck(f.settings, f.op, &f.revisions));
    // None of the three failures showed a message to the operator.
    EXPECT_TRUE(f.op.messages.empty());
}

TEST(UpdateCheck, RunsOnceWhenTheWindowStarts) {
    UpdateFixture f;
    WriteFile(f.dir / "writer.cfg", "CheckForUpdates = 1\r\n");
    f.revisions.text = "Releases: Tav Writer 244 V3.38";
    VirtualClock clock;
    NullBridge bridge;
    // The window gets the fake as its revision port, and Initialize must run the check exactly
    // once.
    CMainDlg main(f.settings, CMainDlg::Ports{f.op, clock, bridge, &f.revisions});
    main.Initialize();
    EXPECT_EQ(f.revisions.addresses.size(), 1u);
    ASSERT_EQ(f.op.messages.size(), 1u);
    // rfind at position 0 checks that the message starts with the expected sentence.
    EXPECT_EQ(f.op.messages[0].rfind("The last version of Tav Writer firmware and software is "
                                     "V3.38 .",
                                     0),
              0u);
}

}  // namespace
}  // namespace tav
