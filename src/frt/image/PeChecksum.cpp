#include "frt/image/PeChecksum.h"

#include <algorithm>

namespace frt::pe {

namespace {

// The plain sum of the 16-bit little-endian words of `bytes`, which starts at
// an even offset of the file; an odd last byte is the low byte of a word.
// The words' low and high bytes are summed apart (the sum of the words is
// the one plus 256 times the other), in a loop the compiler vectorises; the
// folding waits until the end.
std::uint64_t wordSum(Bytes bytes)
{
    // Blocks small enough that a 32-bit sum of bytes cannot overflow.
    constexpr std::size_t blockBytes = std::size_t { 1 } << 24;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    for (std::size_t block = 0; block < bytes.size(); block += blockBytes) {
        const Bytes part = bytes.subspan(block, std::min(blockBytes, bytes.size() - block));
        std::uint32_t lows = 0;
        std::uint32_t highs = 0;
        const std::size_t pairs = part.size() / 2;
        for (std::size_t i = 0; i < pairs; ++i) {
            lows += part[2 * i];
            highs += part[2 * i + 1];
        }
        if (part.size() % 2 != 0)
            lows += part.back();
        low += lows;
        high += highs;
    }
    return low + (high << 8);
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
