/*
 * Packs a list of RVAs into base relocation blocks, one for each page in use, by sorting the list
 * and walking it once.
 */
#include "frt/image/BaseRelocations.h"

#include "frt/base/ByteWriter.h"
#include "frt/image/PeLayout.h"

#include <algorithm>

namespace frt::pe {

Result<std::vector<std::uint8_t>> buildBaseRelocations(std::vector<std::uint32_t> rvas)
{
    // Sorting brings equal RVAs together for the duplicate check and gathers each page's RVAs into
    // one run, which the block loop relies on.
    std::ranges::sort(rvas);
    if (auto twice = std::ranges::adjacent_find(rvas); twice != rvas.end())
        return fail("base relocation of RVA " + hex(*twice) + " listed twice, expected once", atRelativeAddress(*twice));

    ByteWriter writer;
    std::size_t next = 0;
    while (next < rvas.size()) {
        std::uint32_t page = rvas[next] & ~(relocation::pageSize - 1);
        std::size_t blockStart = writer.size();
        writer.u32(page);
        writer.u32(0); // BlockSize, patched below
        for (; next < rvas.size() && (rvas[next] & ~(relocation::pageSize - 1)) == page; ++next) {
            auto offset = static_cast<std::uint16_t>(rvas[next] - page);
            // The type sits above the 12-bit page offset: RVA 0x1004 lies in page 0x1000 and
            // becomes the entry 0x3004.
            writer.u16(static_cast<std::uint16_t>(relocation::typeHighLow << relocation::typeShift | offset));
        }
        // The 8-byte header and one entry make 10 bytes, so a padding entry brings the block to
        // 12.
        if ((writer.size() - blockStart) % relocation::blockAlignment != 0)
            writer.u16(relocation::typeAbsolute << relocation::typeShift);
        // The size is known only now, and it includes both the header and any padding entry.
        writer.patchU32(blockStart + relocation::BlockSize, static_cast<std::uint32_t>(writer.size() - blockStart));
    }
    return writer.take();
}

} // namespace frt::pe
