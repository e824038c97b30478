// tavwriter: the desktop window.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string_view>

#include "app/clocks.h"
#include "app/line_settings.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "app/session_settings.h"
#include "app/station_start.h"
#include "app/texts.h"
#include "app/window_settings.h"
#include "gui/main_window.h"
#include "gui/qt_operator.h"
#include "gui/read_views.h"
#include "gui/sim_menu.h"
#include "gui/statistics_view.h"
#include "gui/type_views.h"
#include "gui/zoom.h"
#include "platform/lock_files.h"
#include "platform/posix_files.h"
#include "sim/virtual_bridge.h"
#ifdef TAV_HAVE_USB
#include "usb/usb_bridge.h"
#endif
#ifdef TAV_HAVE_LINE
#include "line/host_name.h"
#include "line/pg_line_records.h"
#endif
#ifdef TAV_HAVE_NET
#include "net/curl_revision_source.h"
#endif

namespace {

struct WindowOptions {
    QCommandLineOption simulate{"simulate", "Run on the virtual Writer instead of a real one."};
    QCommandLineOption workdir{"workdir", "Working folder (User, Log, res, writer.cfg).", "DIR"};
    QCommandLineOption lockDir{"lock-dir",
                               "Folder of the per-Writer lock files (default for real Writers: "
                               "/run/lock); virtual Writers are locked only with it.",
                               "DIR"};
};

void SetUp(QCommandLineParser& parser, const WindowOptions& options) {
    parser.setApplicationDescription(
        "Tav Writer: production programmer for KR and VT microcontrollers");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOption(QCommandLineOption("V", "Displays version information."));
    parser.addOption(options.simulate);
    parser.addOption(options.workdir);
    parser.addOption(options.lockDir);
}

void NameTheProgram() {
    QCoreApplication::setApplicationName("tavwriter");
    QCoreApplication::setApplicationVersion(QString(tav::texts::kProgramVersion) + "\n" +
                                            tav::texts::kLicenceLine);
}

// --help and --version are answered before the window's application exists, so they work
// where there is no display (a terminal, a package check).  Only then: the window's own
// application takes Qt's options (-platform, -style) that this parser does not know.
void AnswerWithoutDisplay(int argc, char** argv) {
    bool asked = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--version" || arg == "-v" ||
            arg == "-V")
            asked = true;
    }
    if (!asked) return;
    QCoreApplication core(argc, argv);
    NameTheProgram();
    QCommandLineParser parser;
    WindowOptions options;
    SetUp(parser, options);
    parser.process(core);  // prints and exits for --help, --version and errors
    if (parser.isSet("V")) parser.showVersion();
}

}  // namespace

int main(int argc, char** argv) {
    AnswerWithoutDisplay(argc, argv);
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    QApplication app(argc, argv);
    tav::gui::RegisterTypeDialogViews();
    tav::gui::RegisterReadViews();
    NameTheProgram();

    QCommandLineParser parser;
    WindowOptions options;
    SetUp(parser, options);
    parser.process(app);
    const QCommandLineOption& simulate = options.simulate;
    const QCommandLineOption& workdir = options.workdir;
    const QCommandLineOption& lockDir = options.lockDir;

    std::error_code ec;
    std::filesystem::path base = parser.isSet(workdir)
                                     ? std::filesystem::path(parser.value(workdir).toStdString())
                                     : std::filesystem::current_path(ec);
    base = std::filesystem::absolute(base, ec);
    if (!std::filesystem::is_directory(base, ec)) {
        std::cerr << "tavwriter: the working folder " << base << " does not exist\n";
        return 2;
    }

    // One station per working folder, held until the program ends; User must be a folder of
    // its own.
    tav::gui::QtOperator op(base);
    tav::platform::WorkFolderLockFile folderLock;
    const std::string refusal = tav::StartStation(base, folderLock);
    if (!refusal.empty()) {
        std::cerr << "tavwriter: " << refusal << "\n";
        op.ShowMessage(refusal, {}, tav::MessageKind::Critical);
        return 1;
    }

    tav::SessionSettings settings;
    settings.BaseFolder = base.string();

    // On the virtual Writer every wait the protocol asks for passes at once.
    std::unique_ptr<tav::Clock> clock;
    std::unique_ptr<tav::Bridge> bridge;
    tav::sim::VirtualBridge* virtualBridge = nullptr;
#ifdef TAV_HAVE_USB
    tav::usb::LibusbBridge* usbBridge = nullptr;
#endif
    if (parser.isSet(simulate)) {
        clock = std::make_unique<tav::VirtualClock>();
        auto sim = std::make_unique<tav::sim::VirtualBridge>(clock.get());
        // A Writer already attached at start is found by the first listing, not by an event.
        sim->Plug();
        sim->DeliverEvents();
        virtualBridge = sim.get();
        bridge = std::move(sim);
    } else {
        clock = std::make_unique<tav::SystemClock>();
#ifdef TAV_HAVE_USB
        auto usb = tav::usb::MakeUsbBridge(base);
        usbBridge = usb.get();
        bridge = std::move(usb);
#else
        bridge = std::make_unique<tav::NullBridge>();
#endif
    }
    // One station per Writer: real Writers are always locked, virtual ones when asked.
    std::unique_ptr<tav::WriterLocks> locks;
    if (parser.isSet(lockDir))
        locks = std::make_unique<tav::platform::LockFiles>(parser.value(lockDir).toStdString());
    else if (!parser.isSet(simulate))
        locks = std::make_unique<tav::platform::LockFiles>(tav::platform::DefaultLockFolder());
    std::unique_ptr<tav::RevisionSource> revisions;
#ifdef TAV_HAVE_NET
    revisions = std::make_unique<tav::net::CurlRevisionSource>();
#endif

    // The line database, when [Line] names one; a setting that cannot be used is told, and the
    // station then works alone.
    tav::LineSettings lineSettings;
    std::string lineRefusal;
    if (!tav::ReadLineSettings(base, lineSettings, lineRefusal))
        op.ShowMessage(lineRefusal, {}, tav::MessageKind::Warning);
    std::unique_ptr<tav::LineRecords> line;
    tav::SystemClock senderClock;
#ifdef TAV_HAVE_LINE
    if (lineSettings.Enabled())
        line = std::make_unique<tav::line::PgLineRecords>(lineSettings.database);
#endif

    tav::CMainDlg model(settings, tav::CMainDlg::Ports{op, *clock, *bridge, revisions.get(),
                                                       locks.get(), line.get()});
    std::string components = std::string("Qt ") + qVersion();
#ifdef TAV_HAVE_USB
    components += ", libusb " + tav::usb::LibusbVersion();
#endif
    model.SetComponentVersions(components);
    // The zoom the operator chose last, for every window.
    tav::gui::ApplyZoom(tav::ReadZoomPercent(base));
    tav::gui::MainWindow window(model, *bridge);
    if (virtualBridge) tav::gui::AddVirtualWriterMenu(window, *virtualBridge);
    tav::gui::AddStatisticsMenu(window, model, line.get(), {});
    op.SetParent(&window);
#ifdef TAV_HAVE_USB
    // Access problems of the USB device (no permission) are told to the operator.
    if (usbBridge)
        usbBridge->SetNoticeListener([&op](const std::string& text) {
            op.ShowMessage(text, {}, tav::MessageKind::Critical);
        });
#endif
    window.show();
    // Initialise once the window is on screen, so the operator sees the listing happen.
    QTimer::singleShot(0, &window, [&] {
        model.Initialize();
#ifdef TAV_HAVE_LINE
        if (line) model.UseLine(lineSettings, tav::line::HostName(), &senderClock);
#endif
    });
    return app.exec();
}
