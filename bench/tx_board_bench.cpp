// Host side of a 128 KiB write-file transfer to the virtual Writer: size message,
// configuration block, 256 blocks with their acknowledgements.
#include <benchmark/benchmark.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "bench_operator.h"
#include "sim/virtual_bridge.h"

namespace {

// CPU time of the whole process, summed over all its threads, in seconds.
double ProcessCpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

void BM_TxBoard128KiB(benchmark::State& state) {
    const auto base = std::filesystem::temp_directory_path() / "tav_tx_board_bench";
    std::filesystem::create_directories(base / "User");
    {
        // The inner scope closes the stream, so the 128 KiB file is complete before a transfer
        // reads it.
        std::ofstream image(base / "User" / "iH16_KR35XX.BIN", std::ios::binary);
        const std::string bytes(128 * 1024, '\x5A');
        image.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    tav::SessionSettings settings;
    settings.BaseFolder = base.string();
    settings.gDeviceType = 2;
    settings.ProductName = "KR3547";
    tav::bench::BenchOperator op;
    tav::VirtualClock clock;
    tav::sim::VirtualBridge bridge(&clock);
    bridge.Plug();
    tav::CMainDlg main(settings, tav::CMainDlg::Ports{op, clock, bridge, nullptr});
    main.Command(1007);  // list the Writers

    // 128 KiB in 512-byte blocks is 256 blocks per transfer.
    constexpr int kBlocks = 128 * 1024 / 512;
    const double cpuStart = ProcessCpuSeconds();
    for (auto _ : state) {
        if (!main.TxBoard()) state.SkipWithError("transfer failed");
    }
    const double cpu = ProcessCpuSeconds() - cpuStart;
    // Checked once, after the loop, so it tells only whether the last transfer delivered the whole
    // image to Writer 0.
    if (bridge.WriterAt(0)->Image().size() != 128 * 1024)
        state.SkipWithError("the Writer did not receive the whole image");
    const double blocks = static_cast<double>(state.iterations()) * kBlocks;
    // kIsRate divides by elapsed time. For the CPU cost, 0.5 s over 10 transfers (2560 blocks)
    // gives about 195 µs per block.
    state.counters["blocks_per_s"] = benchmark::Counter(blocks, benchmark::Counter::kIsRate);
    state.counters["cpu_us_per_block"] = cpu / blocks * 1e6;
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_TxBoard128KiB)->Unit(benchmark::kMillisecond);

}  // namespace
