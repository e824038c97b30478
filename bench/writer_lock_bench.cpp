// What one station per Writer costs: a firmware check (one Writer operation) among three
// virtual Writers, without locks and with lock files; and taking a lock afresh, as a change
// of Writer does.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "bench_operator.h"
#include "platform/lock_files.h"
#include "sim/virtual_bridge.h"

namespace {

std::filesystem::path BenchFolder() {
    const auto base = std::filesystem::temp_directory_path() / "tav_writer_lock_bench";
    std::filesystem::create_directories(base / "User");
    return base;
}

void BM_FirmwareCheckAmongThreeWriters(benchmark::State& state) {
    const auto base = BenchFolder();
    tav::SessionSettings settings;
    settings.BaseFolder = base.string();
    tav::bench::BenchOperator op;
    tav::VirtualClock clock;
    tav::sim::VirtualBridge bridge(&clock);
    for (int i = 0; i < 3; ++i) bridge.Plug();
    std::unique_ptr<tav::WriterLocks> locks;
    if (state.range(0)) locks = std::make_unique<tav::platform::LockFiles>(base / "locks");
    tav::CMainDlg main(settings, tav::CMainDlg::Ports{op, clock, bridge, nullptr, locks.get()});
    main.Initialize();
    main.Select(tav::main_ids::kDeviceList, 2);
    for (auto _ : state) benchmark::DoNotOptimize(main.CheckFirmware());
    state.SetLabel(state.range(0) ? "lock files" : "no locks");
}
BENCHMARK(BM_FirmwareCheckAmongThreeWriters)->Arg(0)->Arg(1);

void BM_TakeTheLockOfAnotherWriter(benchmark::State& state) {
    tav::platform::LockFiles locks(BenchFolder() / "locks");
    std::string reason;
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        benchmark::DoNotOptimize(locks.Hold(odd ? "sim-0" : "sim-1", reason));
    }
}
BENCHMARK(BM_TakeTheLockOfAnotherWriter);

}  // namespace
