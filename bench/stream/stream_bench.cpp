// Reading and writing the two windows' streams. Reading the picture window's
// 1,035,546 bytes should cost about what the password window's 308 do, since
// the picture is handed on as a view; writing it, about a plain copy of its
// bytes, since the stream is laid out first and written once.
#include "frt/stream/FormStream.h"
#include "picture/Picture.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/FormStreams.h"
#include "zudezuz/contents/Identifiers.h"

#include <benchmark/benchmark.h>

namespace {

const std::vector<std::uint8_t>& pictureBmp()
{
    static const std::vector<std::uint8_t> bmp = zudezuz::makePictureBmp();
    return bmp;
}

const std::vector<std::uint8_t>& passwordStream()
{
    static const std::vector<std::uint8_t> stream = zudezuz::passwordWindowStream();
    return stream;
}

const std::vector<std::uint8_t>& pictureStream()
{
    static const std::vector<std::uint8_t> stream = zudezuz::pictureWindowStream(pictureBmp());
    return stream;
}

void readStream(benchmark::State& state, const std::vector<std::uint8_t>& stream)
{
    for (auto _ : state) {
        frt::Result<frt::DecodedStream> decoded = frt::readFormStream(stream, static_cast<std::uint32_t>(stream.size()));
        if (!decoded)
            state.SkipWithError(decoded.error().message().c_str());
        benchmark::DoNotOptimize(decoded);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

void BM_ReadPasswordWindowStream(benchmark::State& state) { readStream(state, passwordStream()); }
void BM_ReadPictureWindowStream(benchmark::State& state) { readStream(state, pictureStream()); }

void BM_WritePictureWindowStream(benchmark::State& state)
{
    const frt::FormDescription description = zudezuz::pictureWindowDescription(pictureBmp());
    for (auto _ : state) {
        frt::Result<std::vector<std::uint8_t>> stream
            = frt::writeFormStream(description, zudezuz::ids::form2Type, zudezuz::ids::form2Interface);
        benchmark::DoNotOptimize(stream);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * pictureStream().size()));
}

// The floor for writing: a new buffer holding a copy of the stream's bytes.
void BM_CopyPictureWindowStream(benchmark::State& state)
{
    const std::vector<std::uint8_t>& stream = pictureStream();
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(stream.begin(), stream.end());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

BENCHMARK(BM_ReadPasswordWindowStream);
BENCHMARK(BM_ReadPictureWindowStream);
BENCHMARK(BM_WritePictureWindowStream);
BENCHMARK(BM_CopyPictureWindowStream);

} // namespace

BENCHMARK_MAIN();
