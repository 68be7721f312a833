#include "frt/image/PeChecksum.h"

namespace frt::pe {

std::uint32_t imageChecksum(Bytes file, std::size_t checksumFieldOffset)
{
    std::uint64_t sum = 0;
    auto byteAt = [&](std::size_t i) -> std::uint32_t {
        if (i >= file.size() || (i >= checksumFieldOffset && i - checksumFieldOffset < 4))
            return 0;
        return file[i];
    };
    for (std::size_t i = 0; i < file.size(); i += 2) {
        sum += byteAt(i) | byteAt(i + 1) << 8;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<std::uint32_t>(sum + file.size());
}

} // namespace frt::pe
