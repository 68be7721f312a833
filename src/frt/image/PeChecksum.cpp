#include "frt/image/PeChecksum.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace frt::pe {

namespace {

// The plain sum of the 16-bit little-endian words of `bytes`, which starts at
// an even offset of the file; an odd last byte is the low byte of a word. The
// folding waits until the end, so the loop is plain additions that the
// compiler vectorises and unrolls: on a little-endian machine each word is
// read as one 16-bit load, elsewhere byte by byte. It reads every byte of the
// image once, at start-up, so its cost is the program's.
std::uint64_t wordSum(Bytes bytes)
{
    // Blocks small enough that a 32-bit sum of words cannot overflow.
    constexpr std::size_t blockWords = std::size_t { 1 } << 15;
    const std::size_t words = bytes.size() / 2;
    std::uint64_t sum = 0;
    for (std::size_t block = 0; block < words; block += blockWords) {
        const std::size_t end = std::min(words, block + blockWords);
        std::uint32_t part = 0;
#pragma GCC unroll 8
        for (std::size_t i = block; i < end; ++i) {
            std::uint16_t word;
            if constexpr (std::endian::native == std::endian::little)
                std::memcpy(&word, bytes.data() + 2 * i, 2);
            else
                word = static_cast<std::uint16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
            part += word;
        }
        sum += part;
    }
    if (bytes.size() % 2 != 0)
        sum += bytes.back();
    return sum;
}

} // namespace

std::uint32_t imageChecksum(Bytes file, std::size_t checksumFieldOffset)
{
    std::uint64_t sum = wordSum(file);
    // The CheckSum field counts as zero: take its bytes out again, each at its place in its word.
    for (std::size_t i = checksumFieldOffset; i < file.size() && i < checksumFieldOffset + 4; ++i)
        sum -= std::uint64_t { file[i] } << (i % 2 == 0 ? 0 : 8);
    // The one's-complement fold of the sum; deferring it gives the same result.
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

} // namespace frt::pe
