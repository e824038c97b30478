// The benchmarks run on the system's file system, as the programs do.
#include <benchmark/benchmark.h>

#include "platform/posix_files.h"

int main(int argc, char** argv) {
    tav::InstallFileSystem(&tav::platform::SystemFiles());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
