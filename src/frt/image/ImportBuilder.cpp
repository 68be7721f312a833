#include "frt/image/ImportBuilder.h"

#include "frt/base/ByteWriter.h"
#include "frt/image/PeLayout.h"

#include <algorithm>

namespace frt::pe {

namespace {

std::uint32_t hintNameSize(const std::string& name)
{
    return alignUp(static_cast<std::uint32_t>(hintName::Name + name.size() + 1), 2);
}

bool isValidName(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

} // namespace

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
    return alignUp(offset + static_cast<std::uint32_t>(m_dllName.size() + 1), 4);
}

Result<ImportBlock> ImportBuilder::build(std::uint32_t rva) const
{
    if (rva % 4 != 0)
        return fail("import block: RVA is not a multiple of 4", rva);
    if (!isValidName(m_dllName))
        return fail("import block: the DLL's name is empty or holds a NUL", rva);
    for (std::size_t i = 0; i < m_functions.size(); ++i) {
        if (!isValidName(m_functions[i]))
            return fail("import block: function name " + std::to_string(i) + " is empty or holds a NUL", rva);
        if (std::ranges::count(m_functions, m_functions[i]) > 1)
            return fail("import block: function \"" + m_functions[i] + "\" is listed twice", rva);
    }

    std::vector<std::uint32_t> hintNameRvas;
    std::uint32_t offset = hintNamesOffset();
    for (const std::string& name : m_functions) {
        hintNameRvas.push_back(rva + offset);
        offset += hintNameSize(name);
    }
    const std::uint32_t dllNameRva = rva + offset;

    ByteWriter writer(size());
    // The directory: one entry, then the zero entry that ends it.
    writer.u32(rva + lookupTableOffset()); // OriginalFirstThunk
    writer.u32(0);                         // TimeDateStamp: not bound
    writer.u32(0);                         // ForwarderChain
    writer.u32(dllNameRva);                // Name
    writer.u32(rva + addressTableOffset()); // FirstThunk
    writer.zeros(importDescriptor::size);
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
        writer.alignTo(2);
    }
    writer.text(m_dllName);
    writer.u8(0);
    writer.alignTo(4);

    ImportBlock block;
    block.rva = rva;
    block.importDirectory = { rva + directoryOffset(), 2 * static_cast<std::uint32_t>(importDescriptor::size) };
    block.iat = { rva + addressTableOffset(), thunkTableSize() };
    for (std::size_t i = 0; i < m_functions.size(); ++i)
        block.iatSlotRvas.push_back(block.iat.rva + static_cast<std::uint32_t>(i * thunk::size));
    block.functions = m_functions;
    block.bytes = writer.take();
    return block;
}

} // namespace frt::pe
