#include "frt/image/PeChecksum.h"

namespace frt::pe {

namespace {

// The plain sum of the 16-bit little-endian words of `bytes`, which starts at
// an even offset of the file; an odd last byte is the low byte of a word.
// One pass the compiler can vectorise: the folding waits until the end.
std::uint64_t wordSum(Bytes bytes)
{
    std::uint64_t sum = 0;
    const std::size_t even = bytes.size() & ~std::size_t { 1 };
    for (std::size_t i = 0; i < even; i += 2)
        sum += bytes[i] | std::uint32_t { bytes[i + 1] } << 8;
    if (even != bytes.size())
        sum += bytes[even];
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
