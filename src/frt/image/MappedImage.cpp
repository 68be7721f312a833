/*
 * Lays a parsed PE image out as a loader would, as a list of stretches that refer to the file's
 * bytes or hold memory of their own. mapImage turns the headers and each section into a region
 * with its stretches, sorts them, then sends each relocation through word and patch32. patch32
 * writes through ownByte, which splits a stretch of file bytes so that only the written part is
 * copied. The lookups are binary searches, so the stretches must stay in order of RVA.
 */
#include "frt/image/MappedImage.h"

#include <algorithm>

namespace frt::pe {

namespace {

constexpr std::uint32_t baseAlignment = 0x10000;
// The end is rounded up, not the size, and then cut at the image's end: RVA 0x1000 with size 0x234
// and alignment 0x1000 ends at 0x2000, so the region has 0x1000 bytes, or 0x800 if the image ends
// at 0x1800. The sum is 64-bit because rounding near 4 GiB would wrap.
std::uint32_t regionSize(std::uint32_t rva, std::uint32_t size, std::uint32_t alignment, std::uint32_t imageSize)
{
    std::uint64_t end = (std::uint64_t { rva } + size + alignment - 1) / alignment * alignment;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(end, imageSize) - rva);
}

// A region's stretches: a writable region gets memory of its own with the
// file's bytes copied in; a read-only one refers to the file's bytes and
// gets its own zeros after them.
void addStretches(std::vector<Stretch>& stretches, std::size_t index, const Region& region, Bytes fileBytes)
{
    if (region.size == 0)
        return;
    // Without this cut the copy below could overrun `own`, and `region.size - backed` could wrap.
    fileBytes = fileBytes.first(std::min<std::size_t>(fileBytes.size(), region.size));
    if (region.writable) {
        std::vector<std::uint8_t> own(region.size, 0);
        std::ranges::copy(fileBytes, own.begin());
        stretches.push_back(Stretch { index, region.rva, {}, std::move(own) });
        return;
    }
    const auto backed = static_cast<std::uint32_t>(fileBytes.size());
    if (backed != 0)
        stretches.push_back(Stretch { index, region.rva, fileBytes, {} });
    if (backed != region.size)
        stretches.push_back(Stretch { index, region.rva + backed, {}, std::vector<std::uint8_t>(region.size - backed, 0) });
}

// The stretch of `stretches` (in order of RVA) that holds the byte at `rva`, or the end.
template<typename Stretches>
auto findStretch(Stretches& stretches, std::uint32_t rva)
{
    // upper_bound gives the first stretch that starts past `rva`, so only the one before it can
    // hold the byte; the size test rejects an RVA in a gap or past the last stretch.
    auto after = std::ranges::upper_bound(stretches, rva, {}, &Stretch::rva);
    if (after == stretches.begin() || rva - std::prev(after)->rva >= std::prev(after)->size())
        return stretches.end();
    return std::prev(after);
}

} // namespace

std::vector<Stretch>::iterator MappedImage::stretchAt(std::uint32_t rva) { return findStretch(m_stretches, rva); }

std::vector<Stretch>::const_iterator MappedImage::stretchAt(std::uint32_t rva) const
{
    return findStretch(m_stretches, rva);
}

std::uint8_t* MappedImage::ownByte(std::uint32_t rva, std::uint32_t end)
{
    auto stretch = stretchAt(rva);
    if (stretch == m_stretches.end())
        return nullptr;
    if (!stretch->isOwn()) {
        // The file's bytes before `rva`, those up to `end` (copied), and those after.
        const Bytes bytes = stretch->inPlace;
        const std::uint32_t from = rva - stretch->rva;
        const std::uint32_t to = std::min<std::uint32_t>(end - stretch->rva, static_cast<std::uint32_t>(bytes.size()));
        const Bytes copied = bytes.subspan(from, to - from);
        const Bytes after = bytes.subspan(to);
        // The erase and inserts below overwrite or move `*stretch`, so its region and RVA are kept
        // here, and `index` tracks where the copied part belongs.
        const Stretch key = *stretch;
        auto index = stretch - m_stretches.begin();
        if (from == 0) {
            stretch = m_stretches.erase(stretch);
        } else {
            stretch->inPlace = bytes.first(from);
            ++stretch;
            ++index;
        }
        if (!after.empty())
            stretch = m_stretches.insert(stretch, Stretch { key.region, key.rva + to, after, {} });
        // Words that follow each other share one stretch of their own.
        if (index > 0) {
            // After a patch at 0x1000, one at 0x1004 finds `previous` holding 4 bytes that end at
            // 0x1004; it appends there and returns offset 4, so adjacent words don't add a stretch
            // each.
            Stretch& previous = m_stretches[static_cast<std::size_t>(index - 1)];
            if (previous.isOwn() && previous.region == key.region && previous.rva + previous.size() == rva) {
                previous.own.insert(previous.own.end(), copied.begin(), copied.end());
                return previous.own.data() + (rva - previous.rva);
            }
        }
        stretch = m_stretches.insert(m_stretches.begin() + index,
            Stretch { key.region, rva, {}, std::vector<std::uint8_t>(copied.begin(), copied.end()) });
    }
    return stretch->own.data() + (rva - stretch->rva);
}

Result<void> MappedImage::patch32(std::uint32_t rva, std::uint32_t value)
{
    if (rva > m_size || m_size - rva < 4)
        return fail("the loader's write of a word lies outside the image of " + hex(m_size) + " bytes", atRelativeAddress(rva));
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The first call copies out as much of the word as its stretch holds, and later calls find
        // those bytes already owned. Each byte is looked up anew because a word may cross into
        // another stretch, and an insert may move the memory behind an earlier pointer.
        std::uint8_t* byte = ownByte(rva + i, rva + 4);
        if (!byte)
            return fail("the loader's write of a word lies outside every section", atRelativeAddress(rva));
        *byte = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return {};
}

Result<std::uint32_t> MappedImage::word(std::uint32_t rva) const
{
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        // The first test catches an RVA that wraps past 4 GiB, which would otherwise read from the
        // headers.
        auto stretch = rva + i < rva ? m_stretches.end() : stretchAt(rva + i);
        if (stretch == m_stretches.end())
            return fail("a word that the loader reads lies outside every section", atRelativeAddress(rva));
        value |= std::uint32_t { stretch->bytes()[rva + i - stretch->rva] } << (8 * i);
    }
    return value;
}

Result<MappedImage> mapImage(const PeImage& image, std::uint32_t base)
{
    if (base == 0 || base % baseAlignment != 0)
        return fail("image base " + hex(base, 8) + " is not a non-zero multiple of 64 KiB", atAddress(base));
    // `1ull` makes the sum 64-bit: base 0xFFFF0000 leaves 0xFFFF + 1 = 0x10000 bytes.
    if (image.sizeOfImage() > UINT32_MAX - base + 1ull)
        return fail("image of " + hex(image.sizeOfImage()) + " bytes does not fit below 4 GiB at " + hex(base, 8),
            atAddress(base));
    // At the preferred base the relocation table is not even read, so a malformed one fails only
    // when the image moves.
    auto relocations = base != image.imageBase() ? image.baseRelocations() : Result<std::vector<std::uint32_t>>(std::vector<std::uint32_t> {});
    if (!relocations)
        return relocations.failure();

    MappedImage mapped;
    mapped.m_base = base;
    mapped.m_imageBase = image.imageBase();
    mapped.m_size = image.sizeOfImage();
    const std::uint32_t alignment = image.sectionAlignment();

    mapped.m_regions.push_back(
        Region { "headers", 0, regionSize(0, image.sizeOfHeaders(), alignment, image.sizeOfImage()), true, false, false });
    addStretches(mapped.m_stretches, 0, mapped.m_regions.back(), image.file().first(image.sizeOfHeaders()));
    for (const Section& s : image.sections()) {
        mapped.m_regions.push_back(Region { s.name, s.rva, regionSize(s.rva, s.mappedSize(), alignment, image.sizeOfImage()),
            s.readable(), s.writable(), s.executable() });
        addStretches(mapped.m_stretches, mapped.m_regions.size() - 1, mapped.m_regions.back(),
            image.file().subspan(s.rawOffset, s.fileBackedSize()));
    }
    std::ranges::stable_sort(mapped.m_stretches, {}, &Stretch::rva);

    // Relocations move words wherever they lie, the read-only sections too:
    // the loader writes before any right applies.
    const std::uint32_t delta = base - image.imageBase();
    // The sum is modulo 2^32, which also serves a move down: from 0x10000000 to 0x00400000 `delta`
    // is 0xF0400000, and the word 0x10001234 becomes 0x00401234.
    for (std::uint32_t rva : *relocations) {
        Result<std::uint32_t> word = mapped.word(rva);
        if (!word)
            return word.failure();
        if (auto moved = mapped.patch32(rva, *word + delta); !moved)
            return moved.failure();
    }
    return mapped;
}

} // namespace frt::pe
