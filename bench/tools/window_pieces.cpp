// The desktop window on the virtual Writer through type, load, download and a long AUTO run;
// prints its resident memory after the first pieces and after all of them, so that growth per
// piece shows:  window_pieces WORKDIR PIECES  ->  "rss_kb_first=N rss_kb_last=N lines=N".
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "../bench_operator.h"
#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "config/type_dialog.h"
#include "gui/main_window.h"
#include "platform/posix_files.h"
#include "sim/virtual_bridge.h"

namespace {

using namespace tav;

// Reads the VmRSS line of this process in kB. strtol skips the spaces after the 6-character
// prefix, and the result is -1 when no such line is found.
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// KR3579 in LQ032, as the operator picks them in the configuration dialog.
void PickKr3579(WindowModel& dialog) {
    // inDialog runs for every modal dialog. Only the type dialog gets picks, and BenchOperator
    // confirms all of them with OK.
    if (dialog.TemplateId() != type_ids::kTemplate) return;
    // Selects every entry that matches the text, so with duplicates the last match wins, and with
    // no match nothing is selected.
    const auto pick = [&dialog](int id, const std::string& text) {
        const auto& entries = dialog.Ctl(id).entries;
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (entries[i] == text) dialog.Select(id, static_cast<int>(i));
    };
    pick(type_ids::kIcType, "KR3579");
    pick(type_ids::kPackage, "LQ032");
}

}  // namespace

int main(int argc, char** argv) {
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_pieces WORKDIR PIECES\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::filesystem::path dir = argv[1];
    // A non-numeric count gives 0, so no piece runs and rss_kb_first stays 0.
    const int pieces = std::atoi(argv[2]);
    std::filesystem::create_directories(dir / "User");
    bench::BenchOperator op;
    op.inDialog = PickKr3579;
    op.program = (dir / "p.h16").string();
    // The file the Load button picks up through op.program.
    std::ofstream(op.program, std::ios::binary)
        << ":04C00000021010001A\r\n:03C0040075F0AA2A\r\n:00000001FF\r\n";

    SessionSettings settings;
    settings.BaseFolder = dir.string();
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    sim::VirtualBridge bridge(&clock);
    bridge.Plug();
    bridge.DeliverEvents();
    CMainDlg model(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    gui::MainWindow window(model, bridge);
    window.show();
    // Type, Load and Download must run in this order. StepState 3 and no message box mean the
    // download succeeded.
    model.Initialize();
    model.Click(main_ids::kType);
    model.Click(main_ids::kLoad);
    model.Click(main_ids::kDownload);
    if (settings.StepState != 3 || op.boxes) {
        std::fprintf(stderr, "window_pieces: the download did not succeed\n");
        return 1;
    }
    // The first sample comes after the tenth piece, or after the last one if fewer run. With 500
    // pieces, the sample after piece 10 is compared with the one after piece 500.
    const int first = pieces < 10 ? pieces : 10;
    long firstKb = 0;
    for (int piece = 1; piece <= pieces; ++piece) {
        model.Click(main_ids::kAuto);
        // Lets the window handle what each piece queued, so the memory it uses is counted.
        QApplication::processEvents();
        if (piece == first) firstKb = ResidentKb();
    }
    std::printf("rss_kb_first=%ld rss_kb_last=%ld lines=%zu boxes=%d\n", firstKb, ResidentKb(),
                model.MessageLines().size(), op.boxes);
    return op.boxes == 0 ? 0 : 1;
}
