// Loading the embedded program image (map, relocate, bind the imports, walk
// the start-up description, read both forms' streams) should cost at most
// about three plain copies of the image's bytes.
#include "image/EmbeddedImage.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_LoadProgram(benchmark::State& state)
{
    const frt::Bytes image = bench_support::embeddedImage();
    for (auto _ : state) {
        frt::Result<frt::LoadedProgram> program = frt::loadProgram(image);
        if (!program) {
            state.SkipWithError(program.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(program);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The floor: a new buffer holding a copy of the image's bytes.
void BM_CopyImage(benchmark::State& state)
{
    const frt::Bytes image = bench_support::embeddedImage();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(image.begin(), image.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

BENCHMARK(BM_LoadProgram);
BENCHMARK(BM_CopyImage);

} // namespace

BENCHMARK_MAIN();
