// Each message box says how grave it is: critical for failed processes and Writer errors,
// warning for alarms and refused values, information for prompts.  The texts are unchanged.
#include <gtest/gtest.h>

#include "app/control_ids.h"
#include "app/texts.h"
#include "options/option_dialog.h"
#include "production/production_fixture.h"

namespace tav {
namespace {

using namespace main_ids;
using test::WithResults;

// Each test gets a main window on a virtual Writer bridge, a scripted operator that records every
// message box and its kind, fresh settings and the four process boxes ticked.
class MessageKindsTest : public ::testing::Test, public test::ProductionFixture {};

TEST_F(MessageKindsTest, EachBoxCarriesTheKindOfItsMessage) {
    // Every case runs on the same fixture object, so the loop below resets the state each action
    // depends on.
    const struct {
        const char* what;
        std::function<void(MessageKindsTest&)> act;
        const char* text;
        MessageKind kind;
    } cases[] = {
        {"a prompt for the next step", [](MessageKindsTest& t) { t.main.Click(kDownload); },
         "Please assign [Type]", MessageKind::Information},
        {"a failed piece",
         [](MessageKindsTest& t) {
             // AsIfDownloaded sets type 2, and the Writer answers AUTO with 0x0D, which the
             // expected box names ERR_Erase.
             t.PlugWriter(WithResults({0x0D}));
             t.AsIfDownloaded();
             t.main.Click(kAuto);
         },
         "Process Fail, ErrCode=0x0d, ERR_Erase  !!!", MessageKind::Critical},
        {"a Writer that needs a reset",
         [](MessageKindsTest& t) {
             t.AsIfDownloaded();
             // The download is in place, so the only reason for refusal left is the cleared ready
             // flag.
             t.settings.WriterReady = 0;
             t.main.Click(kAuto);
         },
         "Please Reset Tav Writer !!", MessageKind::Critical},
        {"no Writer to open", [](MessageKindsTest& t) { t.main.CheckFirmware(); },
         "Target device failure while opening Tav Writer.", MessageKind::Critical},
        {"a run without its download",
         [](MessageKindsTest& t) {
             t.PlugWriter();
             // The downloaded selection 0x01 differs from the 0x0F of the four ticked boxes, so
             // AUTO asks for a new download instead of running.
             t.AsIfDownloaded(0x01);
             t.main.Click(kAuto);
         },
         "Please Press [Download to Buffer] again !!", MessageKind::Warning},
        {"a delay that is no number",
         [](MessageKindsTest& t) {
             // The option dialog runs over the main window; OK with "soon" as the delay must be
             // refused with a warning box.
             COption option(t.main);
             option.Open();
             option.Type(option_ids::kDelay, "soon");
             option.Click(kIdOk);
         },
         option_texts::kDelayNotNumber, MessageKind::Warning},
    };
    // The device list is emptied with no selection, so a case that plugs no Writer, such as the
    // firmware check, has no Writer to open.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        op.messages.clear();
        op.kinds.clear();
        settings = SessionSettings{};
        settings.BaseFolder = dir.Path().string();
        settings.WriterReady = 1;
        main.SetEntries(kDeviceList, {});
        main.SetSelection(kDeviceList, -1);
        c.act(*this);
        // Exactly one box per action; on failure every message text is printed, and ASSERT ends
        // the whole loop.
        ASSERT_EQ(op.kinds.size(), 1u) << ::testing::PrintToString(op.messages);
        EXPECT_EQ(op.messages[0], c.text);
        EXPECT_EQ(op.kinds[0], c.kind);
    }
}

}  // namespace
}  // namespace tav
