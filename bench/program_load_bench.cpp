// A whole Load button press on a full program: re-blocking, program image, transfer images,
// checksums and every file written to User.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "app/clocks.h"
#include "app/control_ids.h"
#include "app/main_dlg.h"
#include "app/null_bridge.h"
#include "bench_operator.h"
#include "common/cformat.h"
#include "common/crc16.h"
#include "image/h16_record.h"
#include "image/transfer_images.h"

namespace tav {
namespace {

// records of 16 bytes from the bottom of a code window of romSize bytes.
std::string Program(std::uint32_t romSize) {
    std::string text;
    const std::uint32_t start = 0x10000 - romSize;
    for (std::uint32_t a = start; a < 0x10000; a += 16) {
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

// How much of the program the load checks for damage.
enum class Checked {
    All,        // every record is sound, so every record is checked
    FirstOnly,  // the first record is damaged and taken as it stands: no later record is
                // checked, which is the load without the checks
};

void RunLoad(benchmark::State& state, std::uint8_t type, const char* model, std::uint32_t romSize,
             Checked checked = Checked::All, std::uint32_t programBytes = 0) {
    if (programBytes == 0) programBytes = romSize;
    const auto folder =
        std::filesystem::temp_directory_path() /
        Format("tav_load_bench_%d_%d", static_cast<int>(type), static_cast<int>(checked));
    std::filesystem::create_directories(folder / "User");
    bench::BenchOperator op;
    op.program = (folder / "prog.h16").string();
    std::string program = Program(programBytes);
    if (checked == Checked::FirstOnly) program[program.find('\r') - 1] ^= 1;  // its checksum
    std::ofstream(op.program, std::ios::binary) << program;

    SessionSettings settings;
    settings.BaseFolder = folder.string();
    settings.gDeviceType = type;
    settings.ProductName = model;
    settings.gRomSize = romSize;
    settings.gTypeCfg = 0xFF;
    VirtualClock clock(LocalTime{2026, 12, 13, 9, 30, 15, 0, 346});
    NullBridge bridge;
    CMainDlg main(settings, CMainDlg::Ports{op, clock, bridge, nullptr});
    for (auto _ : state) {
        settings.StepState = 1;
        main.Click(main_ids::kLoad);
        if (settings.StepState != 2 || op.boxes) state.SkipWithError("the load failed");
    }
    const int questionsPerLoad = checked == Checked::FirstOnly ? 1 : 0;
    if (op.questions != questionsPerLoad * static_cast<int>(state.iterations()))
        state.SkipWithError("the damaged record was not asked about once per load");
    state.counters["records"] = programBytes / 16.0;
    std::filesystem::remove_all(folder);
}

void BM_LoadKr35xx32KiB(benchmark::State& state) {
    RunLoad(state, 8, "KR3570", 0x8000);
}
void BM_LoadKr35xx32KiBUnchecked(benchmark::State& state) {
    RunLoad(state, 8, "KR3570", 0x8000, Checked::FirstOnly);
}
void BM_LoadVt64KiB(benchmark::State& state) {
    RunLoad(state, 27, "VT8372", 0x10000);
}
// The same chip with programs of state.range(0) bytes: the cost grows with the program.
void BM_LoadVtBySize(benchmark::State& state) {
    RunLoad(state, 27, "VT8372", 0x10000, Checked::All, static_cast<std::uint32_t>(state.range(0)));
}
void BM_LoadVt64KiBUnchecked(benchmark::State& state) {
    RunLoad(state, 27, "VT8372", 0x10000, Checked::FirstOnly);
}
void BM_LoadRecordImage32KiB(benchmark::State& state) {
    RunLoad(state, 5, "KR3548", 0x8000);
}

// The same VT load without the files: records parsed from the re-blocked text, program
// image, segment image, checksum and record image.
void BM_VtImagesInMemory(benchmark::State& state) {
    const std::string program = Program(0x10000);
    SessionSettings settings;
    settings.gDeviceType = 27;
    settings.ProductName = "VT8372";
    settings.gRomSize = 0x10000;
    const std::vector<std::uint8_t> noUserData;
    for (auto _ : state) {
        settings.ImageBuffer.assign(settings.gRomSize, 0xFF);
        settings.SegmentImage128.assign(kSegmentImage128Size, 0xFF);
        ProgramRecords records;
        const std::vector<std::string_view> lines = SplitLines(program);
        SegmentBuilder segments(SegmentBuilder::Form::Vt, settings.SegmentImage128,
                                kSegmentImage128Size);
        for (std::size_t i = 0; lines[i] != kEndRecord; ++i) {
            const H16Record record = ParseRecord(lines[i], i + 1);
            records.Add(record);
            records.plainSize += record.count + 6u;
            std::copy_n(record.data.begin(), record.count,
                        settings.ImageBuffer.begin() + record.address);
            segments.Add(record);
        }
        settings.SegmentTableLength = segments.Close();
        BuildVtRecordImage(settings, records, VtRecordForm::Plain, noUserData);
        settings.gH16_Checksum =
            Crc16Xmodem(settings.ImageBuffer.data(), settings.ImageBuffer.size());
        benchmark::DoNotOptimize(settings.gH16_Checksum);
    }
}

BENCHMARK(BM_LoadKr35xx32KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadKr35xx32KiBUnchecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadVt64KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadVt64KiBUnchecked)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadVtBySize)
    ->Arg(0x2000)
    ->Arg(0x4000)
    ->Arg(0x8000)
    ->Arg(0x10000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LoadRecordImage32KiB)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VtImagesInMemory)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tav
