// Loading the embedded program image (map, relocate, bind the imports, walk
// the start-up description, read both forms' streams) should cost at most
// about three plain copies of the image's bytes. The copy is measured twice:
// into a reused buffer (warm pages) and into fresh pages.
#include "image/EmbeddedImage.h"

#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstring>
#include <vector>

namespace {

long minorPageFaults()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Fresh pages cost a fault each: shown per iteration, since a load that
// allocates anew every time pays them where a reused buffer does not.
void countPageFaults(benchmark::State& state, long before)
{
    state.counters["page_faults"] = benchmark::Counter(static_cast<double>(minorPageFaults() - before),
        benchmark::Counter::kAvgIterations);
}

void BM_LoadProgram(benchmark::State& state)
{
    const frt::Bytes image = zudezuz::embeddedImage();
    const long faults = minorPageFaults();
    for (auto _ : state) {
        frt::Result<frt::LoadedProgram> program = frt::loadProgram(image);
        if (!program) {
            state.SkipWithError(program.error().message().c_str());
            break;
        }
        benchmark::DoNotOptimize(program);
    }
    countPageFaults(state, faults);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The floor: a new buffer holding a copy of the image's bytes.
void BM_CopyImage(benchmark::State& state)
{
    const frt::Bytes image = zudezuz::embeddedImage();
    const long faults = minorPageFaults();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(image.begin(), image.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    countPageFaults(state, faults);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

// The floor as a process that starts once meets it: the copy lands in pages
// never touched before, as the loader's buffers do on each load.
void BM_CopyImageToFreshPages(benchmark::State& state)
{
    const frt::Bytes image = zudezuz::embeddedImage();
    const long faults = minorPageFaults();
    for (auto _ : state) {
        void* pages = mmap(nullptr, image.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) {
            state.SkipWithError("mmap failed");
            break;
        }
        std::memcpy(pages, image.data(), image.size());
        benchmark::DoNotOptimize(pages);
        benchmark::ClobberMemory();
        munmap(pages, image.size());
    }
    countPageFaults(state, faults);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.size()));
}

BENCHMARK(BM_LoadProgram);
BENCHMARK(BM_CopyImage);
BENCHMARK(BM_CopyImageToFreshPages);

} // namespace

BENCHMARK_MAIN();
