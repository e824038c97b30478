// Project files of a full 64 KiB VT program (4096 lines of 16 bytes): the text a save writes,
// reading it back, and a whole Tav Load with the files it recreates and the images it builds.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/clocks.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "bench_operator.h"
#include "common/cformat.h"
#include "project/project_file.h"

namespace tav {
namespace {

std::string Program() {
    std::string text;
    for (std::uint32_t a = 0; a < 0x10000; a += 16) {
        unsigned sum = 16 + (a >> 8) + (a & 0xFF);
        text += Format(":10%04X00", a);
        for (unsigned j = 0; j < 16; ++j) {
            const unsigned b = (a + j * 7) & 0xFF;
            text += Format("%02X", b);
            sum += b;
        }
        text += Format("%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    }
    return text + ":00000001FF\r\n";
}

// VT8372 in LQ032 as the configuration dialog sets it.
SessionSettings Vt8372(std::uint8_t typeCfg) {
    SessionSettings s;
    s.gDeviceType = 27;
    s.ProductName = "VT8372";
    s.gPinIndex = 0;
    s.gPinNum = 32;
    s.gPinL.fill(0);
    s.gPinR.fill(0);
    s.gPinR[9] = 1;
    s.gRomSize = 0x10000;
    s.gInfoSize = 0;
    s.gInfo_Checksum = 0;
    s.gTypeCfg = typeCfg;
    return s;
}

// typeCfg 0xFF stores the lines as they stand; 0xFD enciphers each one.
void BM_ProjectText(benchmark::State& state) {
    const SessionSettings settings = Vt8372(static_cast<std::uint8_t>(state.range(0)));
    ProjectSource source;
    source.device = "VT8372LQ032";
    source.programPath = "p.h16";
    source.program = Program();
    for (auto _ : state) benchmark::DoNotOptimize(ProjectFileText(settings, source));
    state.counters["lines"] = 4096;
}

void BM_ReadProject(benchmark::State& state) {
    ProjectSource source;
    source.device = "VT8372LQ032";
    source.programPath = "p.h16";
    source.program = Program();
    const std::string text = ProjectFileText(Vt8372(0xFF), source);
    for (auto _ : state) {
        SessionSettings settings;
        benchmark::DoNotOptimize(ReadProjectFile(text, settings));
    }
}

void BM_TavLoad(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "tav_project_bench";
    std::filesystem::create_directories(folder / "User");
    ProjectSource source;
    source.device = "VT8372LQ032";
    source.programPath = "p.h16";
    source.program = Program();
    const std::string project = (folder / "p.Tav").string();
    std::ofstream(project, std::ios::binary) << ProjectFileText(Vt8372(0xFF), source);

    bench::BenchOperator op;
    SessionSettings settings;
    settings.BaseFolder = folder.string();
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    NullBridge bridge;
    CMainDlg main(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    for (auto _ : state)
        if (!LoadProject(main, project) || op.boxes) state.SkipWithError("the load failed");
    std::filesystem::remove_all(folder);
}

BENCHMARK(BM_ProjectText)->Arg(0xFF)->Arg(0xFD)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TavLoad)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tav
