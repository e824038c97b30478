// tavwriter: the desktop window.
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTimer>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "app/session_settings.h"
#include "app/texts.h"
#include "gui/main_window.h"
#include "gui/qt_operator.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("tavwriter");
    QApplication::setApplicationVersion(tav::texts::kProgramVersion);

    QCommandLineParser parser;
    parser.setApplicationDescription("Tav Writer: production programmer for KR and VT microcontrollers");
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption simulate("simulate", "Run on the virtual Writer instead of a real one.");
    QCommandLineOption workdir("workdir", "Working folder (User, Log, res, writer.cfg).", "DIR");
    parser.addOption(simulate);
    parser.addOption(workdir);
    parser.process(app);

    std::error_code ec;
    std::filesystem::path base = parser.isSet(workdir)
                                     ? std::filesystem::path(parser.value(workdir).toStdString())
                                     : std::filesystem::current_path(ec);
    base = std::filesystem::absolute(base, ec);
    if (!std::filesystem::is_directory(base, ec)) {
        std::cerr << "tavwriter: the working folder " << base << " does not exist\n";
        return 2;
    }

    tav::SessionSettings settings;
    settings.BaseFolder = base.string();

    std::unique_ptr<tav::Clock> clock = std::make_unique<tav::SystemClock>();
    std::unique_ptr<tav::Bridge> bridge = std::make_unique<tav::NullBridge>();

    tav::gui::QtOperator op(base);
    tav::CMainDlg model(settings, tav::CMainDlg::Ports{op, *clock, *bridge, nullptr});
    tav::gui::MainWindow window(model, *bridge);
    op.SetParent(&window);
    window.show();
    // Initialise once the window is on screen, so the operator sees the listing happen.
    QTimer::singleShot(0, &window, [&model] { model.Initialize(); });
    return app.exec();
}
