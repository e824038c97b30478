// Host side of one production piece: AUTO to the virtual Writer, the result named, the log
// line appended and synced to the disk, the counters shown.  And the log append on its own,
// which every piece pays whatever the Writer takes, synced as the program does it and, for
// comparison, only handed to the system.  The log folder is below the system's temporary
// folder (TMPDIR): on a RAM disk the sync costs nothing, so measure on the disk of the line.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "bench_operator.h"
#include "common/file_io.h"
#include "production/production_log.h"
#include "sim/virtual_bridge.h"

namespace {

std::filesystem::path BenchFolder() {
    const auto base = std::filesystem::temp_directory_path() / "tav_production_bench";
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "User");
    std::filesystem::create_directories(base / "Log");
    return base;
}

void BM_AutoPiece(benchmark::State& state) {
    const auto base = BenchFolder();
    tav::SessionSettings settings;
    settings.BaseFolder = base.string();
    tav::bench::BenchOperator op;
    tav::VirtualClock clock;
    tav::sim::VirtualBridge bridge(&clock);
    tav::sim::WriterOptions options;
    options.autoResults = {0x00};  // the piece passes; the chip model is not measured here
    bridge.Plug(options);
    tav::CMainDlg main(settings, tav::CMainDlg::Ports{op, clock, bridge, nullptr});
    main.Command(tav::main_ids::kRelist);
    for (int id : {tav::main_ids::kChkErase, tav::main_ids::kChkBlank, tav::main_ids::kChkProgram,
                   tav::main_ids::kChkVerify})
        main.Ctl(id).checked = true;
    settings.gDeviceType = 7;
    settings.ProductName = "KR3579";
    settings.StepState = 3;
    settings.DownloadedProcess = 0x0F;
    main.OpenProductionLog();

    for (auto _ : state) main.Click(tav::main_ids::kAuto);
    if (settings.PassCount != static_cast<int>(state.iterations()))
        state.SkipWithError("a piece did not pass");
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_AutoPiece);

void BM_LogAppend(benchmark::State& state) {
    const auto base = BenchFolder();
    const auto path = base / "Log" / "log_bench.txt";
    tav::CreateProductionLog(path, tav::ProductionLogHeader("KR3579", 0x1FDC1F));
    const tav::LocalTime now{2026, 12, 13, 9, 30, 15};
    int number = 0;
    for (auto _ : state) {
        if (!tav::AppendProductionLog(path, tav::ProductionLogLine(++number, now, true, 0)))
            state.SkipWithError("append failed");
    }
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_LogAppend);

void BM_LogAppendWithoutSync(benchmark::State& state) {
    const auto base = BenchFolder();
    const auto path = base / "Log" / "log_bench.txt";
    tav::CreateProductionLog(path, tav::ProductionLogHeader("KR3579", 0x1FDC1F));
    const tav::LocalTime now{2026, 12, 13, 9, 30, 15};
    int number = 0;
    for (auto _ : state) {
        if (!tav::WriteWorkFile(path, tav::ProductionLogLine(++number, now, true, 0),
                                tav::WorkFileMode::Append))
            state.SkipWithError("append failed");
    }
    state.SetItemsProcessed(state.iterations());
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_LogAppendWithoutSync);

}  // namespace
