// Several Writers on one PC, as the main window model sees them: each is named by its key,
// the chosen one stays chosen, and no operation ever reaches a Writer it was not meant for.
#include <gtest/gtest.h>

#include <set>

#include "app/texts.h"
#include "common/cformat.h"
#include "link/link_texts.h"
#include "support/sim_window_fixture.h"

namespace tav {
namespace {

using namespace main_ids;

const std::vector<std::string> kFirmwareRequest{"FC F0 F0 FF"};

class SeveralWritersTest : public ::testing::Test, public test::SimWindowFixture {
  protected:
    // Three Writers attached before the window starts: sim-0, sim-1, sim-2 (ids 1, 2, 3).
    void SetUp() override {
        for (int i = 0; i < 3; ++i) bridge.Plug();
        bridge.DeliverEvents();
        main.Initialize();
    }
    std::vector<std::string> Keys() const {
        std::vector<std::string> keys;
        for (const auto& writer : main.ListedWriters()) keys.push_back(writer.key.place);
        return keys;
    }
    std::string SelectedKey() const {
        const int selection = main.Ctl(kDeviceList).selection;
        return selection < 0 ? "" : Keys()[static_cast<std::size_t>(selection)];
    }
    void Relist() {
        bridge.DeliverEvents();
        main.Command(kRelist);
    }
    // What each Writer hears from now on.
    void ForgetRequests() {
        heard.clear();
        for (int id = 1; id <= 3; ++id) heard.push_back(bridge.Writer(id)->Requests().size());
    }
    std::vector<std::string> Heard(int id) {
        const auto& all = bridge.Writer(id)->Requests();
        return {all.begin() + static_cast<std::ptrdiff_t>(heard[static_cast<std::size_t>(id - 1)]),
                all.end()};
    }
    std::vector<std::size_t> heard;
};

TEST_F(SeveralWritersTest, TheListShowsEachWriterAndKeepsTheChosenOneAcrossListings) {
    const Control& list = main.Ctl(kDeviceList);
    EXPECT_TRUE(list.visible);
    EXPECT_EQ(list.entries, (std::vector<std::string>(3, "Tav Writer")));
    EXPECT_EQ(list.details, (std::vector<std::string>{"sim-0", "sim-1", "sim-2"}));
    EXPECT_EQ(SelectedKey(), "sim-0");

    // The operator picks the third Writer: it is checked at once, and only it.
    ForgetRequests();
    MarkLines();
    main.Select(kDeviceList, 2);
    EXPECT_EQ(Heard(3), kFirmwareRequest);
    EXPECT_TRUE(Heard(1).empty());
    EXPECT_TRUE(Heard(2).empty());
    EXPECT_EQ(NewLines(),
              (std::vector<std::string>{
                  "Writer 244 : Firmware Version is V3.37, Software  Version is V3.37",
                  "===== Check Firmware....OK. =====", "Step 1 --- Please assign [TYPE] "}));

    // Others come and go; the choice stays with its Writer wherever its index moves.
    bridge.Unplug(1);
    Relist();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"sim-1", "sim-2"}));
    EXPECT_EQ(SelectedKey(), "sim-2");
    bridge.Plug();
    Relist();
    EXPECT_EQ(Keys(), (std::vector<std::string>{"sim-1", "sim-2", "sim-3"}));
    EXPECT_EQ(SelectedKey(), "sim-2");

    // The chosen Writer gone: entry 0, as with one Writer.  One Writer left: the list hides.
    bridge.Unplug(3);
    Relist();
    EXPECT_EQ(SelectedKey(), "sim-1");
    bridge.Unplug(4);
    Relist();
    EXPECT_EQ(SelectedKey(), "sim-1");
    EXPECT_FALSE(main.Ctl(kDeviceList).visible);
}

TEST_F(SeveralWritersTest, AnotherWriterPulledOutDuringADownloadLeavesItAlone) {
    settings.gDeviceType = 2;  // a KR35XX type: the image is iH16_KR35XX.BIN
    settings.ProductName = "KR3547";
    std::string image(3000, '\0');
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13 + 5);
    test::WriteFile(dir / "User" / "iH16_KR35XX.BIN", image);
    main.Select(kDeviceList, 2);

    // Writer sim-1 is pulled out while the blocks go to sim-2; its event waits, as the
    // window holds plug events until the exchange is over.
    int blocks = 0;
    op.onRefresh = [&] {
        if (++blocks == 2) bridge.Unplug(2);
    };
    op.messages.clear();
    EXPECT_TRUE(main.TxBoard());
    op.onRefresh = {};
    EXPECT_TRUE(op.messages.empty());
    std::vector<std::uint8_t> expected(image.begin(), image.end());
    expected.resize(3072, 0x00);
    EXPECT_EQ(bridge.Writer(3)->Image(), expected);
    EXPECT_TRUE(bridge.Writer(2)->Image().empty());

    settings.StepState = 3;
    Relist();
    EXPECT_EQ(SelectedKey(), "sim-2");
    EXPECT_EQ(settings.StepState, 3);  // still the Writer that holds the download
}

TEST_F(SeveralWritersTest, AnIndexThatMovedBeforeTheListingNeverReachesAnotherWriter) {
    main.Select(kDeviceList, 1);  // sim-1
    // sim-0 goes; until its event is handled, index 1 is sim-2 on the bridge.
    bridge.Unplug(1);
    ForgetRequests();
    MarkLines();
    EXPECT_EQ(main.CheckFirmware(), 0x0092);  // as a Writer that could not be opened
    EXPECT_TRUE(Heard(3).empty());
    EXPECT_EQ(NewLines(), (std::vector<std::string>{link::texts::kOpenUsbFailed}));
    bridge.DeliverEvents();  // the unplug is handled: the list follows the bridge
    EXPECT_EQ(SelectedKey(), "sim-1");
    EXPECT_FALSE(Heard(2).empty());
    EXPECT_TRUE(Heard(3).empty());
}

TEST_F(SeveralWritersTest, ChoosingAnotherWriterAfterTheDownloadAsksForTheDownloadAgain) {
    settings.StepState = 3;
    MarkLines();
    main.Select(kDeviceList, 0);  // the one in use: nothing changes
    EXPECT_EQ(settings.StepState, 3);
    main.Select(kDeviceList, 1);
    EXPECT_EQ(settings.StepState, 2);
    const std::string version =
        "Writer 244 : Firmware Version is V3.37, Software  Version is V3.37";
    EXPECT_EQ(NewLines(), (std::vector<std::string>{version, texts::kStep3, version}));
}

TEST_F(SeveralWritersTest, ACommandLineKeyUsesThatWriterOrNone) {
    struct Case {
        const char* key;
        const char* selected;
        int checked;  // the Writer (id) whose firmware the listing checks; 0: none
    };
    for (const Case& c : {Case{"sim-1", "sim-1", 2}, Case{"sim-7", "", 0}, Case{"", "sim-0", 1}}) {
        SCOPED_TRACE(c.key);
        main.ChooseWriter(c.key, true);
        ForgetRequests();
        MarkLines();
        main.Command(kRelist);
        EXPECT_EQ(SelectedKey(), c.selected);
        for (int id = 1; id <= 3; ++id)
            EXPECT_EQ(Heard(id), id == c.checked ? kFirmwareRequest : std::vector<std::string>{})
                << id;
        if (c.checked == 0) {
            EXPECT_EQ(NewLines(), (std::vector<std::string>{link::texts::kConnected,
                                                            link::texts::kDisconnected}));
        }
    }
}

TEST_F(SeveralWritersTest, ASerialNumberNamesItsWriterUnlessTwoShareIt) {
    for (const char* serial : {"TW7", "TW7", "TW8"}) {
        sim::WriterOptions options;
        options.serialNumber = serial;
        bridge.Plug(options);
    }
    bridge.DeliverEvents();
    EXPECT_EQ(main.Ctl(kDeviceList).details.back(), "sim-5 TW8");
    struct Case {
        const char* key;
        const char* selected;
    };
    for (const Case& c : {Case{"TW8", "sim-5"}, Case{"TW7", ""}, Case{"sim-3", "sim-3"}}) {
        SCOPED_TRACE(c.key);
        main.ChooseWriter(c.key, true);
        main.Command(kRelist);
        EXPECT_EQ(SelectedKey(), c.selected);
    }
}

// Locks of another program, as the lock port reports them.
struct FakeLocks : WriterLocks {
    std::set<std::string> elsewhere;
    std::string held;
    int releases = 0;
    LockResult Hold(const std::string& key, std::string& reason) override {
        if (key == "sim-2") {
            reason = "no room";
            return LockResult::Failed;
        }
        if (elsewhere.count(key)) {
            held.clear();
            return LockResult::InUse;
        }
        held = key;
        return LockResult::Held;
    }
    void Release() override {
        ++releases;
        held.clear();
    }
};

TEST_F(SeveralWritersTest, AWriterReservedElsewhereIsNotTouched) {
    FakeLocks locks;
    locks.elsewhere = {"sim-1"};
    SessionSettings ownSettings;
    ownSettings.BaseFolder = dir.Path().string();
    CMainDlg station(ownSettings, CMainDlg::Ports{op, clock, bridge, nullptr, &locks});
    ForgetRequests();
    station.Initialize();
    EXPECT_EQ(locks.held, "sim-0");
    EXPECT_FALSE(station.WriterRefused);

    struct Case {
        int entry;
        std::string box;
    };
    const Case cases[] = {
        {1, Format(link::texts::kWriterInUse, "sim-1")},
        {2, Format(link::texts::kWriterNotLocked, "sim-2", "no room")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        op.messages.clear();
        ForgetRequests();
        const int releasesBefore = locks.releases;
        const std::size_t linesBefore = station.MessageLines().size();
        station.WriterRefused = false;
        station.Select(kDeviceList, c.entry);
        EXPECT_EQ(locks.releases, releasesBefore + (c.entry == 1 ? 1 : 0));
        EXPECT_EQ(op.messages, (std::vector<std::string>{c.box}));
        EXPECT_TRUE(station.WriterRefused);
        // No firmware verdict: only the refusal, in the window's message list.
        ASSERT_EQ(station.MessageLines().size(), linesBefore + 1);
        EXPECT_EQ(station.MessageLines().back(),
                  c.entry == 1 ? "Tav Writer sim-1: in use by another program. Production is "
                                 "off until a Writer is connected."
                               : "Tav Writer sim-2: cannot be reserved for this program. "
                                 "Production is off until a Writer is connected.");
        for (int id = 1; id <= 3; ++id) EXPECT_TRUE(Heard(id).empty()) << id;
    }
    EXPECT_EQ(Format(link::texts::kWriterInUse, "sim-1"),
              "The Tav Writer sim-1 is in use by another program.\nClose that program or choose "
              "another Writer.");
}

}  // namespace
}  // namespace tav
