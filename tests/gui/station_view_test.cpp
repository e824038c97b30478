// A station's window on the production floor: its title names the station, its status field
// says what became of its Writer, and the result picture shows only what happened to the
// set-up shown.  With TAV_SCREENSHOTS set, the window is grabbed into that folder's station/.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/texts.h"
#include "app/window_settings.h"
#include "config/type_dialog.h"
#include "gui/main_window.h"
#include "gui/model_view.h"
#include "project/project_dialog.h"
#include "sim/virtual_bridge.h"
#include "support/scripted_operator.h"
#include "support/temp_dir.h"

namespace tav {
namespace {

using namespace main_ids;

constexpr char kReady[] = "res/Ready 165x60.bmp";
constexpr char kPass[] = "res/Pass 165x60.bmp";
constexpr char kFail[] = "res/Fail 165x60.bmp";

// A virtual Writer bus whose Writers this user may not open, when asked.
class GuardedBridge : public sim::VirtualBridge {
  public:
    using VirtualBridge::VirtualBridge;
    bool denied = false;
    BridgeStatus Open(std::uint32_t index, BridgeHandle& handle) override {
        if (denied) return kAccessDenied;
        return VirtualBridge::Open(index, handle);
    }
};

// Locks that another program holds (InUse) or that cannot be taken (Failed), when asked.
struct Locks : WriterLocks {
    LockResult answer = LockResult::Held;
    LockResult Hold(const std::string&, std::string& reason) override {
        reason = "no room";
        return answer;
    }
    void Release() override {}
};

// An operator that notes what the window showed when each message box came up.
struct WatchingOperator : test::ScriptedOperator {
    std::function<void()> onBox;
    void ShowMessage(const std::string& text, const std::string& caption,
                     MessageKind kind) override {
        if (onBox) onBox();
        ScriptedOperator::ShowMessage(text, caption, kind);
    }
};

struct Station {
    explicit Station(const std::string& folderName = "station")
        : clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346}), bridge(&clock) {
        folder = dir / folderName;
        std::filesystem::create_directories(folder);
        std::filesystem::copy(std::filesystem::path(TAV_SOURCE_DIR) / "res", folder / "res",
                              std::filesystem::copy_options::recursive);
        test::WriteFile(folder / "p.h16",
                        ":04C00000021010001A\r\n:03C0040075F0AA2A\r\n:00000001FF\r\n");
        settings.BaseFolder = folder.string();
        op.scripts[type_ids::kTemplate] = [](WindowModel& dialog) {
            for (auto [id, text] :
                 {std::pair{type_ids::kIcType, "KR3579"}, {type_ids::kPackage, "LQ032"}}) {
                const auto& entries = dialog.Ctl(id).entries;
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i] == text) dialog.Select(id, static_cast<int>(i));
            }
            dialog.Click(kIdOk);
        };
    }
    void Start(WriterLocks* locks = nullptr) {
        model = std::make_unique<CMainDlg>(settings,
                                           CMainDlg::Ports{op, clock, bridge, nullptr, locks});
        window = std::make_unique<gui::MainWindow>(*model, bridge);
        window->show();
        model->Initialize();
        QApplication::processEvents();
    }
    void SetUp() {
        model->Click(kType);
        op.files.push_back((folder / "p.h16").string());
        model->Click(kLoad);
        model->Click(kDownload);
        ASSERT_EQ(settings.StepState, 3);
    }
    std::string Shown(int id) const {
        return window->View()->WidgetFor(id)->property("picture").toString().toStdString();
    }
    void Grab(const char* name) {
        QApplication::processEvents();
        const QByteArray shots = qgetenv("TAV_SCREENSHOTS");
        if (shots.isEmpty()) return;
        const auto to = std::filesystem::path(shots.toStdString()) / "station";
        std::filesystem::create_directories(to);
        const auto file = to / (std::string(name) + ".png");
        EXPECT_TRUE(window->grab().save(QString::fromStdString(file.string()))) << file;
    }

    test::TempDir dir;
    std::filesystem::path folder;
    SessionSettings settings;
    WatchingOperator op;
    VirtualClock clock;
    GuardedBridge bridge;
    std::unique_ptr<CMainDlg> model;
    std::unique_ptr<gui::MainWindow> window;
};

// Guards a fault: a station refused its Writer said "Connected.", showed PASS and let Type run.
TEST(StationView, TitleAndStatusSayWhichStationAndWhatBecameOfItsWriter) {
    constexpr char kRefusedEnd[] = ". Production is off until a Writer is connected.";
    const struct {
        const char* name;
        bool denied;
        LockResult lock;
        bool unplug;
        const char* status;
        const char* refusal;  // the message list's last line; nullptr: no refusal
    } cases[] = {
        {"connected", false, LockResult::Held, false, "Connected: Writer 244, firmware V3.37",
         nullptr},
        {"in use", false, LockResult::InUse, false, "In use by another program",
         "Tav Writer sim-0: in use by another program"},
        {"not reserved", false, LockResult::Failed, false, "Cannot be reserved for this program",
         "Tav Writer sim-0: cannot be reserved for this program"},
        {"no permission", true, LockResult::Held, false,
         "No permission: this user may not use the Writer", nullptr},
        {"unplugged", false, LockResult::Held, true, "Not connected", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder long enough to be shortened: its end tells stations apart.
        Station s("line-3-station-with-a-long-folder-name-on-the-floor");
        Locks locks;
        locks.answer = c.lock;
        s.bridge.denied = c.denied;
        const int writer = s.bridge.Plug();
        s.bridge.DeliverEvents();
        s.Start(&locks);
        if (c.unplug) {
            s.bridge.Unplug(writer);
            s.bridge.DeliverEvents();
            QApplication::processEvents();
        }
        const std::string folder = s.folder.string();
        ASSERT_GT(folder.size(), 48u);
        const std::string shortened = "..." + folder.substr(folder.size() - 45);
        const std::string key = c.unplug ? "" : " - sim-0";
        EXPECT_EQ(s.window->windowTitle().toStdString(), "Tav Writer" + key + " - " + shortened);
        EXPECT_EQ(s.model->Caption(), "Tav Writer");  // what other windows know it by
        EXPECT_EQ(s.window->WriterStatus()->text().toStdString(), c.status);

        const bool refused = c.refusal || c.denied;
        if (c.refusal) {
            EXPECT_EQ(s.model->MessageLines().back(), std::string(c.refusal) + kRefusedEnd);
        }
        EXPECT_EQ(s.Shown(kResultPicture), refused ? "" : kReady);
        for (int id :
             {kType, kLoad, kRead, kDownload, kErase, kBlank, kProgram, kVerify, kAuto, kProject})
            EXPECT_EQ(s.window->View()->WidgetFor(id)->isEnabled(), !refused) << id;
        if (std::string(c.name) == "in use") {
            s.Grab("refused");
            // The same at 150 %: the window grows with its text.
            s.window->SetZoom(150);
            s.Grab("refused-150");
            s.window->SetZoom(kZoomNormal);
        }

        // Once a Writer answers, production is on again.
        if (refused) {
            locks.answer = LockResult::Held;
            s.bridge.denied = false;
            s.model->Command(kRelist);
            QApplication::processEvents();
            EXPECT_EQ(s.window->WriterStatus()->text().toStdString(),
                      "Connected: Writer 244, firmware V3.37");
            EXPECT_TRUE(s.window->View()->WidgetFor(kType)->isEnabled());
            EXPECT_EQ(s.Shown(kResultPicture), kReady);
        }
    }
}

// Two stations on one PC, each with its own Writer and folder: their windows side by side say
// which is which.  With TAV_SCREENSHOTS set, the two are grabbed into one picture.
TEST(StationView, TwoStationsSideBySideCanBeToldApart) {
    Station first("station-1"), second("station-2");
    first.bridge.Plug();
    first.bridge.DeliverEvents();
    second.bridge.Plug();
    second.bridge.DeliverEvents();
    first.Start();
    second.Start();
    first.SetUp();
    second.SetUp();
    first.model->Click(kAuto);
    EXPECT_NE(first.window->windowTitle(), second.window->windowTitle());
    EXPECT_TRUE(first.window->windowTitle().endsWith("station-1"));
    EXPECT_TRUE(second.window->windowTitle().endsWith("station-2"));
    QApplication::processEvents();
    if (const QByteArray shots = qgetenv("TAV_SCREENSHOTS"); !shots.isEmpty()) {
        // Each window under a title line of its own, as a desktop shows them.
        const auto framed = [](gui::MainWindow& w) {
            const QPixmap body = w.grab();
            QPixmap out(body.width(), body.height() + 24);
            out.fill(QColor(0x33, 0x3b, 0x48));
            QPainter p(&out);
            p.setPen(Qt::white);
            p.drawText(QRect(8, 0, body.width() - 16, 24), Qt::AlignVCenter, w.windowTitle());
            p.drawPixmap(0, 24, body);
            return out;
        };
        const QPixmap a = framed(*first.window), b = framed(*second.window);
        QPixmap both(a.width() + 12 + b.width(), std::max(a.height(), b.height()));
        both.fill(QColor(0x20, 0x24, 0x2c));
        QPainter p(&both);
        p.drawPixmap(0, 0, a);
        p.drawPixmap(a.width() + 12, 0, b);
        p.end();
        const auto to = std::filesystem::path(shots.toStdString()) / "station";
        std::filesystem::create_directories(to);
        EXPECT_TRUE(both.save(QString::fromStdString((to / "two-stations.png").string())));
    }
}

// Guards a fault: PASS showed at start-up and stayed after a change of set-up, before any piece
// of that set-up had been programmed.
TEST(StationView, TheResultPictureShowsOnlyWhatHappenedToTheSetUpShown) {
    Station s;
    sim::WriterOptions options;
    options.autoResults = {0x00};
    s.bridge.Plug(options);
    s.bridge.DeliverEvents();
    s.Start();
    EXPECT_EQ(s.Shown(kResultPicture), kReady) << "at start-up";
    s.Grab("ready");
    s.SetUp();
    // A project of this set-up, for the project change below.
    s.op.files.push_back((s.folder / "p.Tav").string());
    s.op.scripts[project_ids::kTemplate] = [](WindowModel& d) { d.Click(project_ids::kTavSave); };
    s.model->Click(kProject);
    ASSERT_TRUE(std::filesystem::exists(s.folder / "p.Tav"));
    s.op.scripts[project_ids::kTemplate] = [](WindowModel& d) {
        d.Click(project_ids::kTavLoad);
        if (!d.Ended()) d.Click(kIdOk);
    };

    const struct {
        const char* change;
        std::function<void()> make;
    } changes[] = {
        {"type", [&] { s.model->Click(kType); }},
        {"program",
         [&] {
             s.op.files.push_back((s.folder / "p.h16").string());
             s.model->Click(kLoad);
         }},
        {"download", [&] { s.model->Click(kDownload); }},
        {"project",
         [&] {
             s.op.files.push_back((s.folder / "p.Tav").string());
             s.model->Click(kProject);
         }},
        {"Writer",
         [&] {
             s.bridge.Plug(options);
             s.bridge.DeliverEvents();
             QApplication::processEvents();
             s.model->Select(kDeviceList, s.model->Ctl(kDeviceList).selection == 0 ? 1 : 0);
         }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.change);
        if (s.settings.StepState < 2) {
            s.op.files.push_back((s.folder / "p.h16").string());
            s.model->Click(kLoad);
        }
        if (s.settings.StepState < 3) s.model->Click(kDownload);
        ASSERT_EQ(s.settings.StepState, 3) << ::testing::PrintToString(s.op.messages);
        s.model->Click(kAuto);
        QApplication::processEvents();
        EXPECT_EQ(s.Shown(kResultPicture), kPass);
        c.make();
        QApplication::processEvents();
        EXPECT_EQ(s.Shown(kResultPicture), kReady);
    }
}

// Guards a fault: while a failure's box was up the picture said BUSY, and the bar stayed green.
TEST(StationView, AFailureShowsBeforeItsMessageBoxAndTurnsTheProgressBarRed) {
    Station s;
    sim::WriterOptions options;
    options.autoResults = {0x00, 0x0D, 0x00};
    s.bridge.Plug(options);
    s.bridge.DeliverEvents();
    s.Start();
    s.SetUp();
    auto* bar = qobject_cast<QProgressBar*>(s.window->View()->WidgetFor(kProgress));
    ASSERT_NE(bar, nullptr);
    const auto barColour = [&] { return bar->property("chunkColour").toString().toStdString(); };

    s.model->Click(kAuto);
    EXPECT_EQ(s.Shown(kResultPicture), kPass);
    EXPECT_EQ(barColour(), "#007800");
    s.Grab("passed");

    std::vector<std::string> atTheBox;
    s.op.onBox = [&] { atTheBox = {s.Shown(kResultPicture), barColour()}; };
    s.model->Click(kAuto);
    EXPECT_EQ(atTheBox, (std::vector<std::string>{kFail, "#c00000"}));
    EXPECT_EQ(s.op.messages.back(), "Process Fail, ErrCode=0x0d, ERR_Erase  !!!");
    s.Grab("failed");

    // The next piece starts good again.
    s.model->Click(kAuto);
    EXPECT_EQ(s.Shown(kResultPicture), kPass);
    EXPECT_EQ(barColour(), "#007800");
}

}  // namespace
}  // namespace tav
