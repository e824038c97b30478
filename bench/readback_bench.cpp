// The read-back of a 64 KiB chip: the host side of Read OTP over the virtual Writer, the text
// report of what was read, and Convert of that report back into an H16 program.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/session_settings.h"
#include "bench_operator.h"
#include "image/report_convert.h"
#include "readback/read_ic.h"
#include "readback/read_report.h"
#include "sim/virtual_bridge.h"

namespace {

// Byte i is the low 8 bits of i*31+7: 7, 38, 69 and so on. Since 31 is odd, each run of 256 bytes
// holds every byte value once.
std::vector<std::uint8_t> Chip() {
    std::vector<std::uint8_t> bytes(0x10000);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 31 + 7);
    return bytes;
}

// StepState 2 is the state after a load, as the load benchmark checks.
tav::SessionSettings Vt8370() {
    tav::SessionSettings s;
    s.gDeviceType = 25;
    s.ProductName = "VT8370";
    s.gRomSize = 0x10000;
    s.gInfoSize = 0;
    s.StepState = 2;
    s.ItemNames = {"Product", "Protect", "H16Checksum", "InfoChecksum", "TavChecksum", "", ""};
    s.ItemValues = {"VT8370", "Disable", "0x001234 ", "0x000000 ", "0x001234 ", "", ""};
    return s;
}

// Each iteration reads the whole 64 KiB chip, so the bytes processed are 0x10000 per iteration.
void BM_ReadOtp64KiB(benchmark::State& state) {
    const auto base = std::filesystem::temp_directory_path() / "tav_readback_bench";
    std::filesystem::create_directories(base / "User");
    tav::SessionSettings settings = Vt8370();
    settings.BaseFolder = base.string();
    tav::bench::BenchOperator op;
    tav::VirtualClock clock;
    tav::sim::VirtualBridge bridge(&clock);
    tav::sim::WriterOptions options;
    options.chipMemory = Chip();
    bridge.Plug(options);
    // The plugged Writer's events are delivered before the window is built and initialized, the
    // same order window_pieces uses.
    bridge.DeliverEvents();
    tav::CMainDlg main(settings, tav::CMainDlg::Ports{op, clock, bridge, nullptr});
    main.Initialize();
    for (auto _ : state) {
        if (!tav::readback::ReadOtp(main)) state.SkipWithError("the read failed");
    }
    state.SetBytesProcessed(state.iterations() * 0x10000);
    std::filesystem::remove_all(base);
}
BENCHMARK(BM_ReadOtp64KiB)->Unit(benchmark::kMillisecond);

void BM_Report64KiB(benchmark::State& state) {
    const tav::SessionSettings s = Vt8370();
    const std::vector<std::uint8_t> code = Chip();
    // Only the text formatting is timed: no Writer, no files and an empty third argument.
    for (auto _ : state) benchmark::DoNotOptimize(tav::readback::ReadReport(s, code, {}));
    state.SetBytesProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_Report64KiB)->Unit(benchmark::kMillisecond);

void BM_Convert64KiB(benchmark::State& state) {
    // The report is built once, outside the loop, so only Convert is timed.
    const std::string report = tav::readback::ReadReport(Vt8370(), Chip(), {});
    for (auto _ : state) benchmark::DoNotOptimize(tav::ConvertReport(report));
    state.SetBytesProcessed(state.iterations() * 0x10000);
}
BENCHMARK(BM_Convert64KiB)->Unit(benchmark::kMillisecond);

}  // namespace
