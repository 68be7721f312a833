/*
 * Turns the bytes of a PE file into a LoadedProgram, or into the first failure met on the way.
 * loadProgram checks the file, maps it, binds the imports while the mapping can still be patched,
 * and then reads everything else through the program's address space. The entry point yields the
 * project header's address, the walk from there yields the project, and the project leads to the
 * designated operations, the form streams and the version block's expected names. The steps up to
 * the relocation check note their records and references in one shared RecordMap, so that check
 * has to come after them.
 */
#include "frt/startup/ProgramImage.h"

#include "frt/image/MappedImage.h"
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "frt/startup/ImageChecks.h"
#include "frt/startup/ProjectWalk.h"
#include "frt/startup/RecordWalk.h"
#include "frt/startup/StreamChecks.h"

#include <algorithm>

namespace frt {

using namespace records;

namespace {

// The run time library's operations live at addresses of their own, far
// from any image, one small block each.
constexpr Ref operationsBase = 0x7F000000;
constexpr std::uint32_t operationBlockSize = 16;

// The address serves as a token for the operation: bindImports writes it into the import slot, and
// operationAt turns it back into the operation. The operation with index 3 gets 0x7F000030.
constexpr Ref operationAddress(std::size_t index)
{
    return operationsBase + static_cast<Ref>(index) * operationBlockSize;
}

// Patches the mapping directly, so it has to run before the mapping is moved into the program's
// memory.
Result<void> bindImports(const pe::PeImage& image, pe::MappedImage& mapped, LoadedProgram& program)
{
    Result<std::vector<pe::Import>> imports = image.imports();
    if (!imports)
        return imports.failure();
    for (const pe::Import& import : *imports) {
        if (import.dll != runtimeLibraryName)
            return fail("import from the library " + import.dll + ", expected " + std::string(runtimeLibraryName),
                atAddress(mapped.base() + import.iatSlotRva));
        // Looked up by name, so the order of the imports in the file doesn't matter.
        std::optional<Operation> operation = operationNamed(import.function);
        if (!operation)
            return fail("import of unknown operation " + import.function + ", expected one of the run time's",
                atAddress(mapped.base() + import.iatSlotRva));
        Ref address = operationAddress(static_cast<std::size_t>(*operation));
        // Two imports of one operation share this address and simply store the same pair again,
        // while importSlots below gets an entry for both slots.
        program.operations[address] = *operation;
        // The loader fills the slots before it hands the image over, so the
        // import address table may lie in a read-only section.
        if (!mapped.patch32(import.iatSlotRva, address))
            return fail("import slot of " + import.function + " lies outside the image", atAddress(mapped.base() + import.iatSlotRva));
        program.importSlots.push_back({ *operation, mapped.base() + import.iatSlotRva });
    }
    return {};
}

// The import jump at `jump`, designated by the field at `field`, leads to
// `expected`; the jump is noted as a record of the code section whose slot
// operand is a reference.
Result<void> expectOperation(const LoadedProgram& program, RecordWalk& walk, RecordMap& map, Ref jump, Operation expected,
    const std::string& what, Ref field)
{
    // The failure is passed on with the caller's description in front, but keeps its own position
    // in the jump.
    Result<Operation> called = program.operationThroughJump(jump);
    if (!called)
        return fail(what + ": " + called.error().what, called.error().position());
    // The jump itself is well formed here and merely the wrong one, so the failure points at the
    // field that chose it.
    if (*called != expected)
        return fail(what + ": leads to " + std::string(operationName(*called)) + ", expected "
                + std::string(operationName(expected)),
            atAddress(field));
    if (auto inCode = walk.constantBytes(jump, ImportJump::size, what + ": import jump", field); !inCode)
        return inCode;
    // The slot operand is an absolute address, so the relocation check must expect an entry for
    // it.
    map.references.push_back(jump + ImportJump::slot);
    return {};
}

// push imm32 (the project header); call rel32 into frtMain's import jump.
Result<void> decodeEntryPoint(LoadedProgram& program, RecordWalk& walk, RecordMap& map)
{
    const Ref entry = program.entryPoint;
    Result<Bytes> code = program.memory.view(entry, EntryPoint::size);
    if (!code)
        return fail("entry point: its " + std::to_string(EntryPoint::size) + " bytes lie outside the image", atAddress(entry));
    // The reads below advance through the code in order, 1 + 4 + 1 + 4 bytes, so they can't be
    // rearranged.
    ByteReader fields(*code, entry);
    const std::uint8_t push = fields.u8();
    // walkProject later takes this value as the address of the project header.
    program.entryArgument = fields.u32();
    const std::uint8_t call = fields.u8();
    // A rel32 operand counts from the end of its call, which is also the end of these 10 bytes.
    // With the entry point at 0x401000 and an operand of 0x26, the jump is at 0x401030.
    const Ref jump = entry + EntryPoint::size + fields.u32();
    if (push != EntryPoint::pushOpcode || call != EntryPoint::callOpcode)
        return fail("entry point: code is " + hex(push, 2) + " ... " + hex(call, 2) + " ..., expected "
                + hex(EntryPoint::pushOpcode, 2) + " imm32 " + hex(EntryPoint::callOpcode, 2) + " rel32 (push imm32; call rel32)",
            atAddress(entry));
    if (auto inCode = walk.constantBytes(entry, EntryPoint::size, "entry point", entry); !inCode)
        return inCode;
    // Only the pushed operand is noted: it is an absolute address, while the call's operand is
    // relative and stays right at any base.
    map.references.push_back(entry + EntryPoint::pushOperand);
    return expectOperation(program, walk, map, jump, Operation::frtMain, "entry point's call", entry + EntryPoint::call);
}

// The operations that the project information and the event tables' heads designate.
Result<void> checkDesignatedOperations(const LoadedProgram& program, RecordWalk& walk, RecordMap& map)
{
    // Reads the project's forms and elements, so walkProject's result must already be stored in
    // the program.
    const Project& project = program.project;
    if (auto handler = expectOperation(program, walk, map, project.exceptHandler, Operation::frtExceptHandler,
            "project information: exception handler reference", project.projectInformation + ProjectInformation::exceptHandler);
        !handler)
        return handler;
    // The position in this array is the k of sinkOperation(k) below, so the order must match the
    // event table's.
    constexpr Operation sinkOperations[EventTable::sinkOperationCount] = { Operation::EVENT_SINK_QueryInterface,
        Operation::EVENT_SINK_AddRef, Operation::EVENT_SINK_Release };
    for (const FormInfo& form : project.forms)
        for (const ElementInfo& element : form.elements)
            for (std::uint32_t k = 0; k < EventTable::sinkOperationCount; ++k) {
                const Ref field = element.eventTable + EventTable::sinkOperation(k);
                Result<std::uint32_t> jump = program.memory.read32(field);
                if (!jump)
                    return jump.failure();
                // Elements may share these jumps; the map then holds the same slot operand several
                // times, which checkRelocations allows for.
                if (auto done = expectOperation(program, walk, map, *jump, sinkOperations[k],
                        "event table of " + form.name + "." + element.name + ", sink operation " + std::to_string(k), field);
                    !done)
                    return done;
            }
    return {};
}

// The icon group that the windows show, read through the resource directory.
ResourceReader resourcesOf(const LoadedProgram& program)
{
    // The reader's callback refers to this memory, so the program must stay in place as long as
    // the reader is used. The callers use it only as a temporary.
    const AddressSpace& memory = program.memory;
    Ref base = program.imageBase;
    // Resource data is addressed by RVA, so the callback adds the base to each request and the
    // directory's address is turned back into an RVA. This needs a resource directory; loadProgram
    // asks for none when the address is 0.
    return ResourceReader([&memory, base](std::uint32_t rva, std::uint32_t size) { return memory.view(base + rva, size); },
        program.resourceDirectory - base, program.resourceDirectorySize);
}

Result<void> readIcons(LoadedProgram& program)
{
    Result<std::vector<DecodedIcon>> icons = readIconGroup(resourcesOf(program));
    if (!icons)
        return fail("icon group: " + icons.error().what, icons.error().position());
    program.icons = std::move(*icons);
    return {};
}

// Each form's stream, decoded and checked against the form's records; its pictures checked as the windows decode them.
Result<void> readStreams(LoadedProgram& program)
{
    for (const FormInfo& form : program.project.forms) {
        Result<Bytes> bytes = program.memory.view(form.stream, form.streamSize);
        if (!bytes)
            return fail("stream of " + form.name + " lies outside the image", atAddress(form.stream));
        Result<DecodedStream> decoded = readFormStream(*bytes, form.streamSize);
        // The decoder reports an offset within the stream. For a stream at 0x402000 and an offset
        // of 0x1C the failure is placed at 0x40201C.
        if (!decoded)
            return fail("stream of " + form.name + ": " + decoded.error().what,
                atAddress(form.stream + static_cast<Ref>(decoded.error().offset)));
        // The forms table and the stream both carry the identifier, and the name below stands in
        // both places too; a difference means that the table entry leads to another form's stream
        // or that one of them was changed alone.
        if (decoded->header.typeIdentifier != form.typeIdentifier)
            return fail("stream of " + form.name + ": type identifier is " + decoded->header.typeIdentifier.toString()
                    + ", expected " + form.typeIdentifier.toString() + " (its forms table entry's)",
                atAddress(form.stream));
        if (decoded->description.form.name != form.name)
            return fail("stream of " + form.name + ": describes the form \"" + decoded->description.form.name
                    + "\", expected \"" + form.name + "\" (its object descriptor's name)",
                atAddress(form.stream));
        if (auto elements = checks::checkElementsAgainstStream(form, *decoded); !elements)
            return elements;
        if (auto pictures = checks::checkPictures(form, *decoded, *bytes); !pictures)
            return pictures;
        // Moved only after the checks have used it. As any failure ends the loop, streams[i]
        // belongs to forms[i].
        program.streams.push_back(std::move(*decoded));
    }
    return {};
}

} // namespace

// Follows the jump in three steps: the code bytes give the slot, the slot gives an address, and
// the address gives the operation. It needs the slots that bindImports filled.
Result<Operation> LoadedProgram::operationThroughJump(Ref jump) const
{
    Result<Bytes> code = memory.view(jump, ImportJump::size);
    if (!code)
        return fail("import jump of " + std::to_string(ImportJump::size) + " bytes at " + hex(jump) + " lies outside the image",
            atAddress(jump));
    ByteReader fields(*code, jump);
    // A braced list is evaluated from left to right, so the two bytes keep their order.
    const std::uint8_t opcode[2] = { fields.u8(), fields.u8() };
    const Ref slot = fields.u32();
    if (!std::ranges::equal(opcode, ImportJump::opcode))
        return fail("code at " + hex(jump) + " is " + hexBytes(opcode) + ", expected an import jump (" + hexBytes(ImportJump::opcode)
                + " slot)",
            atAddress(jump));
    Result<std::uint32_t> target = memory.read32(slot);
    if (!target)
        return fail("import jump at " + hex(jump) + " goes through the slot at " + hex(slot) + ", outside the image",
            atAddress(jump + ImportJump::slot));
    // Only an address that bindImports handed out is found. A slot that holds 0x7F000020, for
    // example, leads to the operation with index 2, provided that the program imports it.
    std::optional<Operation> operation = operationAt(*target);
    if (!operation)
        return fail("import jump at " + hex(jump) + " goes through the slot at " + hex(slot) + ", which holds " + hex(*target)
                + ", expected a bound run-time operation",
            atAddress(jump + ImportJump::slot));
    return *operation;
}

Result<LoadedProgram> loadProgram(Bytes file, Ref base)
{
    Result<pe::PeImage> image = pe::PeImage::parse(file);
    if (!image)
        return image.failure();
    if (auto sum = checks::checkChecksum(*image); !sum)
        return sum.failure();
    // The roles are pointers to sections, used further down, so the image has to stay alive until
    // then.
    Result<checks::SectionRoles> roles = checks::checkSectionRights(*image);
    if (!roles)
        return roles.failure();
    // Read and checked in full at every base, not only where they are applied.
    Result<std::vector<std::uint32_t>> relocations = image->baseRelocations();
    if (!relocations)
        return relocations.failure();
    // Works on RVAs and the file's bytes, so it can run before a base is chosen.
    if (auto zero = checks::checkDataSectionIsZero(*image, *roles->data, *relocations); !zero)
        return zero.failure();
    Result<pe::MappedImage> mapped = pe::mapImage(*image, base == 0 ? image->imageBase() : base);
    if (!mapped)
        return mapped.failure();

    LoadedProgram program;
    program.imageBase = mapped->base();
    // Must come before the move below, after which this function no longer holds the mapping to
    // patch.
    if (auto bound = bindImports(*image, *mapped, program); !bound)
        return bound.failure();
    if (auto placed = program.memory.map(std::move(*mapped)); !placed)
        return placed.failure();
    // The mapped sizes count here, so addresses behind a section's file data still belong to it.
    const ImageSections sections {
        { program.imageBase + roles->code->rva, roles->code->mappedSize() },
        { program.imageBase + roles->data->rva, roles->data->mappedSize() },
    };
    program.codeSection = sections.code.start;
    pe::DataDirectory resources = image->directory(pe::directory::Resource);
    // Without resources the address stays 0, which skips both the icons and the version block at
    // the end.
    if (resources.size != 0) {
        program.resourceDirectory = program.imageBase + resources.rva;
        program.resourceDirectorySize = resources.size;
    }
    program.entryPoint = program.imageBase + image->entryRva();

    // The walk below and the one that walkProject makes for itself both write into this map.
    RecordMap map;
    RecordWalk walk(program.memory, sections, map);
    if (auto entry = decodeEntryPoint(program, walk, map); !entry)
        return entry.failure();
    Result<Project> project = walkProject(program.memory, sections, program.entryArgument, map);
    if (!project)
        return project.failure();
    program.project = std::move(*project);
    if (auto operations = checkDesignatedOperations(program, walk, map); !operations)
        return operations.failure();
    // A step that notes further references must go above this line, or their entries would be
    // neither demanded nor accepted inside a record. The relocations are moved, as this is their
    // last use.
    if (auto relocated = checks::checkRelocations(std::move(*relocations), program.imageBase, map); !relocated)
        return relocated.failure();
    if (auto streams = readStreams(program); !streams)
        return streams.failure();
    if (program.resourceDirectory != 0) {
        if (auto icons = readIcons(program); !icons)
            return icons.failure();
        if (auto version = checks::checkVersionBlock(resourcesOf(program), program.project); !version)
            return version.failure();
    }
    return program;
}

} // namespace frt
