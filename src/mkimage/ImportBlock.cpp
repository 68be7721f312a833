/*
 * Builds the import block for the run time library, appends it to the section and turns the
 * builder's RVAs into addresses by adding the image base.
 */
#include "mkimage/ImportBlock.h"

#include "frt/image/ImportBuilder.h"
#include "frt/memory/Operations.h"
#include "mkimage/LayoutError.h"

namespace mkimage {

ImportBlock writeImportBlock(SectionAssembler& out, std::uint32_t imageBase, const std::vector<std::string>& names)
{
    // Alignment comes first because the block is built for the exact RVA at which its bytes are
    // then appended.
    out.alignTo(4);
    frt::pe::ImportBuilder builder(std::string(frt::runtimeLibraryName), names);
    const frt::pe::ImportBlock built = orThrow(builder.build(out.address() - imageBase), "imports");
    out.out().bytes(built.bytes);

    ImportBlock block;
    block.directory = imageBase + built.importDirectory.rva;
    block.directorySize = built.importDirectory.size;
    block.addressTable = imageBase + built.iat.rva;
    block.addressTableSize = built.iat.size;
    for (std::size_t i = 0; i < names.size(); ++i) {
        std::uint32_t slot = imageBase + built.iatSlotRvas[i];
        out.define("slot." + names[i], slot);
        block.slots.emplace_back(names[i], slot);
    }
    return block;
}

} // namespace mkimage
