/*
 * Turns a project and its resources into the bytes of one executable image. After the check on the
 * data section, layOut settles the place and size of every section, describe turns the result into
 * a header description and hands over the bytes, and writeImage produces the image. Addresses in
 * the code section's results include the image base, while headers and relocation blocks take
 * offsets from it, so the base is subtracted at each crossing.
 */
#include "mkimage/ImageWriter.h"

#include "frt/base/Assert.h"
#include "frt/image/BaseRelocations.h"
#include "frt/image/PeWriter.h"
#include "mkimage/CodeSection.h"
#include "mkimage/ZudezuzProject.h"
#include "mkimage/LayoutError.h"
#include "zudezuz/contents/DataSection.h"

namespace mkimage {

namespace {

namespace section = frt::pe::section;

constexpr std::uint32_t codeCharacteristics = section::cntCode | section::memExecute | section::memRead;
constexpr std::uint32_t dataCharacteristics = section::cntInitializedData | section::memRead | section::memWrite;
constexpr std::uint32_t relocationCharacteristics
    = section::cntInitializedData | section::memDiscardable | section::memRead;

// Relocation blocks are built from RVAs: with a base of 0x400000, the address 0x401010 becomes
// 0x1010.
std::vector<std::uint32_t> relativeTo(std::uint32_t base, const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::uint32_t> rvas;
    rvas.reserve(addresses.size());
    for (std::uint32_t address : addresses)
        rvas.push_back(address - base);
    return rvas;
}

// These values index rvas and sizes, so they must keep the order in which layOut lists the sizes
// and describe lists the sections.
enum Section : std::size_t { Code, Data, Resources, Relocations, sectionCount };

// Every section's contents, laid out at their final addresses.
struct LaidOut {
    std::vector<std::uint32_t> rvas;
    std::vector<std::uint32_t> sizes;
    CodeSection code;
    frt::ResourceSection resources;
    std::vector<std::uint8_t> relocations;
};

// The sizes of the sections do not depend on where the later ones lie:
// lay out once at a draft place to learn them, then again at the final addresses.
LaidOut layOut(const ProjectContents& project, const frt::ResourceContents& resources, std::uint32_t base)
{
    // The first section's RVA is taken not to depend on its own size, so a size of 1 is enough to
    // learn where the code starts.
    const std::uint32_t codeRva = frt::pe::layoutSections(std::vector<std::uint32_t> { 1 }).front();
    // The data address is still unknown here, so the image base stands in for it; only the size
    // and the relocation places of this draft are used.
    CodeSection draft = writeCodeSection(project, base, base + codeRva, base);
    auto draftRelocations = orThrow(frt::pe::buildBaseRelocations(relativeTo(base, draft.relocations)), "relocations");
    // Built at RVA 0 because only usedSize is read from the draft.
    auto draftResources = orThrow(frt::buildResourceSection(0, resources), "resources");

    LaidOut out;
    out.sizes = { static_cast<std::uint32_t>(draft.bytes.size()), zudezuz::DataSection::size,
        draftResources.usedSize(), static_cast<std::uint32_t>(draftRelocations.size()) };
    out.rvas = frt::pe::layoutSections(out.sizes);
    out.code = writeCodeSection(project, base, base + out.rvas[Code], base + out.rvas[Data]);
    out.resources = orThrow(frt::buildResourceSection(out.rvas[Resources], resources), "resources");
    out.relocations = orThrow(frt::pe::buildBaseRelocations(relativeTo(base, out.code.relocations)), "relocations");
    // The RVAs were computed from the draft sizes, so a section that grew in the second pass could
    // overlap the next one or disagree with its header.
    FRT_ASSERT(out.code.bytes.size() == out.sizes[Code] && out.relocations.size() == out.sizes[Relocations]
            && out.resources.usedSize() == out.sizes[Resources],
        "section sizes changed between the two layouts");
    return out;
}

frt::pe::ImageDescription describe(LaidOut laidOut, std::uint32_t base)
{
    // These references stay valid below, because only the byte vectors are moved out of laidOut,
    // not rvas or sizes.
    const auto& rvas = laidOut.rvas;
    const auto& sizes = laidOut.sizes;
    frt::pe::ImageDescription image;
    image.imageBase = base;
    image.entryRva = laidOut.code.entryPoint - base;
    image.timeDateStamp = imageTimeDateStamp;
    namespace directory = frt::pe::directory;
    image.directories[directory::Import] = { laidOut.code.importDirectory - base, laidOut.code.importDirectorySize };
    image.directories[directory::Resource] = { rvas[Resources], sizes[Resources] };
    image.directories[directory::BaseRelocation] = { rvas[Relocations], sizes[Relocations] };
    image.directories[directory::Iat] = { laidOut.code.importAddressTable - base, laidOut.code.importAddressTableSize };
    image.sections = {
        { ".text", rvas[Code], sizes[Code], codeCharacteristics, std::move(laidOut.code.bytes) },
        { ".data", rvas[Data], sizes[Data], dataCharacteristics, {} },
        { ".rsrc", rvas[Resources], sizes[Resources], frt::resourceSectionCharacteristics,
            std::move(laidOut.resources.bytes) },
        { ".reloc", rvas[Relocations], sizes[Relocations], relocationCharacteristics, std::move(laidOut.relocations) },
    };
    return image;
}

} // namespace

std::vector<std::uint8_t> writeProgramImage(const ProjectContents& project, const frt::ResourceContents& resources)
{
    // What the data section cannot hold is refused before anything is laid out.
    if (auto fits = checkDataSectionFits(project); !fits)
        throw LayoutError("project: " + fits.error().what);
    const std::uint32_t base = frt::pe::defaultImageBase;
    return orThrow(frt::pe::writeImage(describe(layOut(project, resources, base), base)), "image");
}

} // namespace mkimage
