#include "mkimage/ImageWriter.h"

#include "frt/image/BaseRelocations.h"
#include "frt/image/PeWriter.h"
#include "frt/records/RecordLayout.h"
#include "mkimage/CodeSection.h"
#include "zudezuz/contents/DataSection.h"

#include <stdexcept>

namespace mkimage {

namespace {

constexpr std::uint32_t codeCharacteristics = 0x60000020;       // code, readable, executable
constexpr std::uint32_t dataCharacteristics = 0xC0000040;       // initialised data, readable, writable
constexpr std::uint32_t relocationCharacteristics = 0x42000040; // initialised data, discardable, readable

template<typename T>
T orThrow(frt::Result<T> result, const char* what)
{
    if (!result)
        throw std::runtime_error(std::string(what) + ": " + result.error().message());
    return std::move(*result);
}

std::vector<std::uint32_t> relativeTo(std::uint32_t base, const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::uint32_t> rvas;
    rvas.reserve(addresses.size());
    for (std::uint32_t address : addresses)
        rvas.push_back(address - base);
    return rvas;
}

} // namespace

std::vector<std::uint8_t> writeProgramImage(const ProjectContents& project, const frt::ResourceContents& resources)
{
    const std::uint32_t base = frt::pe::defaultImageBase;
    const std::uint32_t codeRva = frt::pe::layoutSections(std::vector<std::uint32_t> { 1 }).front();

    // The sizes of the sections do not depend on where the later ones lie:
    // lay out once to learn them, then again at the final addresses.
    CodeSection draft = writeCodeSection(project, base, base + codeRva, base);
    auto draftRelocations = orThrow(frt::pe::buildBaseRelocations(relativeTo(base, draft.relocations)), "relocations");
    std::vector<std::uint32_t> sizes = { static_cast<std::uint32_t>(draft.bytes.size()),
        zudezuz::DataSection::size, frt::buildResourceSection(0, resources).usedSize(),
        static_cast<std::uint32_t>(draftRelocations.size()) };
    std::vector<std::uint32_t> rvas = frt::pe::layoutSections(sizes);

    CodeSection code = writeCodeSection(project, base, base + rvas[0], base + rvas[1]);
    frt::ResourceSection rsrc = frt::buildResourceSection(rvas[2], resources);
    auto relocations = orThrow(frt::pe::buildBaseRelocations(relativeTo(base, code.relocations)), "relocations");
    if (code.bytes.size() != sizes[0] || relocations.size() != sizes[3])
        throw std::logic_error("section sizes changed between the two layouts");

    frt::pe::ImageDescription image;
    image.imageBase = base;
    image.entryRva = code.entryPoint - base;
    image.timeDateStamp = imageTimeDateStamp;
    image.sections = {
        { ".text", rvas[0], sizes[0], codeCharacteristics, std::move(code.bytes) },
        { ".data", rvas[1], sizes[1], dataCharacteristics, {} },
        { ".rsrc", rvas[2], sizes[2], frt::resourceSectionCharacteristics, std::move(rsrc.bytes) },
        { ".reloc", rvas[3], sizes[3], relocationCharacteristics, std::move(relocations) },
    };
    namespace directory = frt::pe::directory;
    image.directories[directory::Import] = { code.importDirectory - base, code.importDirectorySize };
    image.directories[directory::Resource] = { rvas[2], sizes[2] };
    image.directories[directory::BaseRelocation] = { rvas[3], sizes[3] };
    image.directories[directory::Iat] = { code.importAddressTable - base, code.importAddressTableSize };
    return orThrow(frt::pe::writeImage(image), "image");
}

} // namespace mkimage
