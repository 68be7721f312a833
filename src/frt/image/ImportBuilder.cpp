/*
 * Lays out the import data for one DLL as a single block: directory, lookup table, address table,
 * hint/name entries, then the DLL's name. The offset methods build on one another in that order,
 * and size() adds up the same layout without writing it. build() works out the RVAs of the names
 * first, checks the input, then writes the parts in sequence. The resulting ImportBlock carries
 * the bytes together with the address table slot of each function.
 */
#include "frt/image/ImportBuilder.h"

#include "frt/base/ByteWriter.h"
#include "frt/image/PeLayout.h"

#include <algorithm>

namespace frt::pe {

namespace {

// Counts the hint, the name and its NUL, rounded up to an even size: "Sleep" takes 2 + 5 + 1 = 8
// bytes, "Beep" 7 rounded to 8.
std::uint32_t hintNameSize(const std::string& name)
{
    return alignUp(static_cast<std::uint32_t>(hintName::Name + name.size() + 1), 2);
}

// Names are stored NUL-terminated, so an inner NUL would cut the name short for the loader.
bool isValidName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

} // namespace

// Relies on `functions` and `iatSlotRvas` running in parallel. The result is 0 for a function that
// is not in the block, so callers must test for it before using the slot.
std::uint32_t ImportBlock::iatSlotRva(std::string_view function) const
{
    auto found = std::ranges::find(functions, function);
    if (found == functions.end())
        return 0;
    return iatSlotRvas[static_cast<std::size_t>(found - functions.begin())];
}

ImportBuilder::ImportBuilder(std::string dllName, std::vector<std::string> functions)
    : m_dllName(std::move(dllName))
    , m_functions(std::move(functions))
{
}

// The extra thunk is the zero that ends the table; it is there even when no function is listed.
std::uint32_t ImportBuilder::thunkTableSize() const
{
    return static_cast<std::uint32_t>((m_functions.size() + 1) * thunk::size);
}

std::uint32_t ImportBuilder::lookupTableOffset() const
{
    return directoryOffset() + 2 * importDescriptor::size;
}

std::uint32_t ImportBuilder::addressTableOffset() const
{
    return lookupTableOffset() + thunkTableSize();
}

std::uint32_t ImportBuilder::hintNamesOffset() const
{
    return addressTableOffset() + thunkTableSize();
}

std::uint32_t ImportBuilder::size() const
{
    std::uint32_t offset = hintNamesOffset();
    for (const std::string& name : m_functions)
        offset += hintNameSize(name);
    return alignUp(offset + static_cast<std::uint32_t>(m_dllName.size() + 1), importDescriptor::blockAlignment);
}

Result<ImportBlock> ImportBuilder::build(std::uint32_t rva) const
{
    // The offsets are aligned relative to the block's start, so they stay aligned in memory only
    // if the block itself starts on such a multiple.
    if (rva % importDescriptor::blockAlignment != 0)
        return fail("import block: RVA " + hex(rva) + " is not a multiple of "
                + std::to_string(importDescriptor::blockAlignment),
            atRelativeAddress(rva));
    // The tables come before the names they point to, so the names' RVAs must be known ahead. This
    // pass has to advance exactly as the writing loop below does.
    std::vector<std::uint32_t> hintNameRvas;
    std::uint32_t offset = hintNamesOffset();
    for (const std::string& name : m_functions) {
        hintNameRvas.push_back(rva + offset);
        offset += hintNameSize(name);
    }
    const std::uint32_t dllNameRva = rva + offset;

    if (!isValidName(m_dllName))
        return fail("import block: the DLL's name of " + std::to_string(m_dllName.size())
                + " bytes is empty or holds a NUL; a non-empty name without NUL expected",
            atRelativeAddress(dllNameRva));
    for (std::size_t i = 0; i < m_functions.size(); ++i) {
        const Position at = atRelativeAddress(hintNameRvas[i] + hintName::Name);
        if (!isValidName(m_functions[i]))
            return fail("import block: function name " + std::to_string(i) + " of " + std::to_string(m_functions[i].size())
                    + " bytes is empty or holds a NUL; a non-empty name without NUL expected",
                at);
        // A repeated name would get a second slot that iatSlotRva, which stops at the first match,
        // could never return.
        if (std::ranges::count(m_functions, m_functions[i]) > 1)
            return fail("import block: function \"" + m_functions[i] + "\" is listed " + std::to_string(std::ranges::count(m_functions, m_functions[i]))
                    + " times; once expected",
                at);
    }

    ByteWriter writer(size());
    // The directory: one entry, then the zero entry that ends it.
    writeRecord(writer, importDescriptor::Fields {
        .originalFirstThunk = rva + lookupTableOffset(),
        .name = dllNameRva, // TimeDateStamp 0: not bound; no forwarders
        .firstThunk = rva + addressTableOffset(),
    });
    writeRecord(writer, importDescriptor::Fields {});
    // The lookup table and the address table start out alike; the loader
    // overwrites the address table with the bound operations.
    for (int table = 0; table < 2; ++table) {
        for (std::uint32_t hintNameRva : hintNameRvas)
            writer.u32(hintNameRva);
        writer.u32(0);
    }
    for (const std::string& name : m_functions) {
        writer.u16(0); // Hint: no guess at the export's index
        writer.text(name);
        writer.u8(0);
        // The padding has to agree with hintNameSize, or the RVAs already written to both tables
        // would miss the names that follow.
        writer.alignTo(2);
    }
    writer.text(m_dllName);
    writer.u8(0);
    writer.alignTo(importDescriptor::blockAlignment);

    ImportBlock block;
    block.rva = rva;
    // The directory's size counts the closing zero descriptor as well as the DLL's own.
    block.importDirectory = { rva + directoryOffset(), 2 * static_cast<std::uint32_t>(importDescriptor::size) };
    block.iat = { rva + addressTableOffset(), thunkTableSize() };
    // Slots follow the order of `m_functions`: the third function, i = 2, has its slot 8 bytes
    // into the address table.
    for (std::size_t i = 0; i < m_functions.size(); ++i)
        block.iatSlotRvas.push_back(block.iat.rva + static_cast<std::uint32_t>(i * thunk::size));
    block.functions = m_functions;
    block.bytes = writer.take();
    return block;
}

} // namespace frt::pe
