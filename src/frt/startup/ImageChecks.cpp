/*
 * Compares a parsed PE image and its resources with fixed expectations and stops at the first
 * difference, with a failure that carries the place as a file offset, an RVA or an address. The
 * functions keep no state between calls, but some depend on earlier results.
 * checkDataSectionIsZero takes the data section that checkSectionRights picked, checkRelocations
 * needs a RecordMap that is already complete, and checkVersionBlock compares with project header
 * strings that must have been read before.
 */
#include "frt/startup/ImageChecks.h"

#include "frt/image/PeChecksum.h"
#include "frt/image/PeLayout.h"
#include "frt/resources/ResourceLayout.h"
#include "frt/resources/VersionBlock.h"

#include <algorithm>

namespace frt::checks {

namespace {

std::string sectionLabel(const pe::Section& section)
{
    return "section " + section.name;
}

// Joins the rights that are set with commas, for failure texts: a section that can be read and
// executed gives "readable, executable".
std::string rightsText(const pe::Section& section)
{
    std::string text;
    for (auto [right, name] : { std::pair { section.readable(), "readable" }, std::pair { section.writable(), "writable" },
             std::pair { section.executable(), "executable" } })
        if (right)
            text += (text.empty() ? "" : ", ") + std::string(name);
    return text.empty() ? "no rights" : text;
}

// The failure points at the Characteristics field inside the section's header in the file, not at
// the section's contents.
Failure wrongRights(const pe::Section& section, const std::string& expected)
{
    return fail(sectionLabel(section) + ": characteristics " + hex(section.characteristics, 8) + " (" + rightsText(section)
            + "), expected " + expected,
        atFileOffset(section.headerOffset + pe::section::Characteristics));
}

// Lists all the translations found, joined by "; ", so that a surplus entry shows up in the
// failure text.
std::string translationsText(const std::vector<VersionLayout::Translation>& translations)
{
    std::string text;
    for (const VersionLayout::Translation& t : translations)
        text += (text.empty() ? "" : "; ") + hex(t.language, 4) + ", code page " + std::to_string(t.codePage);
    return text.empty() ? "missing" : text;
}

} // namespace

Result<void> checkChecksum(const pe::PeImage& image)
{
    // Leaves before the sum is computed, since a file without a checksum has nothing to compare.
    if (image.checksum() == 0)
        return {};
    // The field's offset goes along because a PE checksum is taken over the file without the
    // CheckSum field itself.
    const std::uint32_t sum = pe::imageChecksum(image.file(), image.checksumOffset());
    if (image.checksum() != sum)
        return fail("optional header: CheckSum is " + hex(image.checksum(), 8) + ", expected " + hex(sum, 8)
                + " (the file's checksum) or 0",
            atFileOffset(image.checksumOffset()));
    return {};
}

Result<SectionRoles> checkSectionRights(const pe::PeImage& image)
{
    SectionRoles roles;
    roles.code = image.sectionContaining(image.entryRva(), 1);
    if (!roles.code->readable() || !roles.code->executable() || roles.code->writable())
        return wrongRights(*roles.code, "readable and executable, not writable (the code section, which holds the entry point)");
    // Goes through all sections, so a second writable one is found wherever it stands in the
    // table. The code section was refused above if it is writable, so the data section found here
    // is a different one.
    for (const pe::Section& section : image.sections()) {
        if (!section.writable())
            continue;
        if (roles.data)
            return wrongRights(section, "not writable (" + roles.data->name + " is the one writable section)");
        roles.data = &section;
    }
    // There is no offending section to point at, so the failure is placed at the first section
    // header.
    if (!roles.data)
        return fail("section table: no writable section, expected one data section", atFileOffset(image.sections().front().headerOffset));
    // The loop chose this section because it is writable, so just the other two rights are left to
    // test.
    if (!roles.data->readable() || roles.data->executable())
        return wrongRights(*roles.data, "readable and writable, not executable (the data section)");
    return roles;
}

Result<void> checkDataSectionIsZero(const pe::PeImage& image, const pe::Section& data, const std::vector<std::uint32_t>& relocations)
{
    // Only the part of the section that the file backs has bytes to look at; a PE loader fills the
    // rest of the mapping with zeros.
    const Bytes bytes = image.file().subspan(data.rawOffset, data.fileBackedSize());
    if (auto nonZero = std::ranges::find_if(bytes, [](std::uint8_t b) { return b != 0; }); nonZero != bytes.end()) {
        const auto offset = static_cast<std::uint32_t>(nonZero - bytes.begin());
        return fail(sectionLabel(data) + ": byte at RVA " + hex(data.rva + offset) + " is " + hex(*nonZero, 2)
                + ", expected 0 (the data section is zero when the program starts)",
            atFileOffset(std::uint64_t { data.rawOffset } + offset));
    }
    // An entry patches 4 bytes, so it counts when any of them falls into the section. With the
    // section at RVA 0x3000, a word at 0x2FFD reaches its first byte and is refused, while one at
    // 0x2FFC ends just ahead of it. The sums are 64 bits wide so that they can't wrap near the top
    // of the range.
    for (std::uint32_t rva : relocations)
        if (rva + 4ull > data.rva && rva < std::uint64_t { data.rva } + data.mappedSize())
            return fail("base relocations: the word at RVA " + hex(rva) + " in " + data.name
                    + " has an entry, expected none (the data section is zero when the program starts)",
                atRelativeAddress(rva));
    return {};
}

Result<void> checkRelocations(std::vector<std::uint32_t> relocations, Ref base, const RecordMap& map)
{
    // Sorted for the neighbour comparison and the binary searches below; the parameter is a copy,
    // so the caller's order stays as it was.
    std::ranges::sort(relocations);
    // A word listed twice would have the base difference added twice.
    if (auto twice = std::ranges::adjacent_find(relocations); twice != relocations.end())
        return fail("base relocations: the word at RVA " + hex(*twice) + " has two entries, expected one",
            atRelativeAddress(*twice));
    // One field can be noted more than once, for example the slot operand of an import jump that
    // several event tables share. Such repeats are dropped here and are no failure.
    std::vector<Ref> references = map.references;
    std::ranges::sort(references);
    references.erase(std::unique(references.begin(), references.end()), references.end());
    auto relocated = [&](Ref field) { return std::ranges::binary_search(relocations, field - base); };

    for (const RecordMap::Record& record : map.records) {
        // Every relocated word that overlaps the record.
        const std::uint32_t first = record.range.start - base < 3 ? 0 : record.range.start - base - 3;
        // A word that begins up to 3 bytes ahead of the record still reaches into it: for a record
        // at RVA 0x2010 the search starts at 0x200D. Below RVA 3 it starts at 0, as the
        // subtraction would wrap.
        for (auto at = std::ranges::lower_bound(relocations, first);
             at != relocations.end() && *at < record.range.end() - base; ++at) {
            const Ref word = base + *at;
            // The word must start exactly at a noted reference, so an entry that is off by one
            // byte is refused too.
            if (!std::ranges::binary_search(references, word))
                return fail(record.what + ": the word at " + hex(word) + " has a base relocation entry, expected none (it holds no reference)",
                    atAddress(word));
        }
    }
    // The opposite direction: the loop above found entries without a reference, this one finds
    // references without an entry.
    for (Ref field : references)
        if (!relocated(field)) {
            // Looked up only to name the record in the failure; a reference outside all noted
            // records is reported as plain "reference".
            auto record = std::ranges::find_if(map.records, [&](const RecordMap::Record& r) { return r.range.contains(field, 4); });
            return fail((record == map.records.end() ? std::string("reference") : record->what) + ": the reference at "
                    + hex(field) + " has no base relocation entry, expected one",
                atAddress(field));
        }
    return {};
}

Result<void> checkVersionBlock(const ResourceReader& resources, const Project& project)
{
    namespace L = ResourceLayout;
    namespace V = VersionLayout;
    Result<ResourceReader::Data> data = resources.find(L::typeVersion, L::versionName);
    if (!data)
        return fail("version block: " + data.error().what, data.error().position());
    // The reader hands over the RVA of the code page field, so the start of the data entry is
    // found by subtracting that field's offset.
    if (data->language != L::languageUsEnglish)
        return fail("version block: language " + hex(data->language, 4) + ", expected " + hex(L::languageUsEnglish, 4),
            atRelativeAddress(data->codePageRva - static_cast<std::uint32_t>(fieldOffset(&L::DataEntry::codePage))));
    if (data->codePage != L::codePage)
        return fail("version block: data entry's code page " + std::to_string(data->codePage) + ", expected "
                + std::to_string(L::codePage),
            atRelativeAddress(data->codePageRva));
    Result<VersionInfo> info = readVersionBlock(data->bytes, atRelativeAddress(data->rva));
    if (!info)
        return info.failure();
    // Finds the first translation that deviates; the size test below also refuses an empty list,
    // and a second entry even if it equals the first.
    const auto translation = std::ranges::find_if(info->translations,
        [](const V::Translation& t) { return t.language != V::language || t.codePage != V::codePage; });
    if (info->translations.size() != 1 || translation != info->translations.end())
        return fail("version block: translation is " + translationsText(info->translations) + ", expected "
                + hex(V::language, 4) + ", code page " + std::to_string(V::codePage),
            atRelativeAddress(data->rva + static_cast<std::uint32_t>(V::varFileInfo)));

    // For an executable name of "Demo" the first two values must be "Demo" and "Demo.exe".
    const std::pair<std::string, std::string> names[] = {
        { "InternalName", project.executableName },
        { "OriginalFilename", project.executableName + ".exe" },
        { "ProductName", project.programTitle },
    };
    for (const auto& [key, expected] : names) {
        // The first string with the key decides. An absent key and a wrong value end in the same
        // failure, with "missing" in place of the quoted value.
        auto found = std::ranges::find(info->strings, key, &std::pair<std::string, std::string>::first);
        const std::string value = found == info->strings.end() ? "missing" : "\"" + found->second + "\"";
        if (found == info->strings.end() || found->second != expected)
            return fail("version block: " + key + " is " + value + ", expected \"" + expected
                    + "\" (from the project header's strings)",
                atRelativeAddress(data->rva));
    }
    return {};
}

} // namespace frt::checks
