#include "frt/startup/ProgramImage.h"

#include "frt/image/MappedImage.h"
#include "frt/image/PeImage.h"
#include "frt/records/RecordLayout.h"
#include "frt/startup/ProjectWalk.h"

namespace frt {

using namespace records;

namespace {

// The run time library's operations live at addresses of their own, far
// from any image, one small block each.
constexpr Ref operationsBase = 0x7F000000;
constexpr std::uint32_t operationBlockSize = 16;

constexpr Ref operationAddress(std::size_t index)
{
    return operationsBase + static_cast<Ref>(index) * operationBlockSize;
}

Result<void> bindImports(const pe::PeImage& image, pe::MappedImage& mapped, LoadedProgram& program)
{
    Result<std::vector<pe::Import>> imports = image.imports();
    if (!imports)
        return imports.failure();
    for (const pe::Import& import : *imports) {
        if (import.dll != runtimeLibraryName)
            return fail("import from unknown library " + import.dll, mapped.base() + import.iatSlotRva);
        std::optional<Operation> operation = operationNamed(import.function);
        if (!operation)
            return fail("import of unknown operation " + import.function, mapped.base() + import.iatSlotRva);
        Ref address = operationAddress(static_cast<std::size_t>(*operation));
        program.operations[address] = *operation;
        // The loader fills the slots before it hands the image over, so the
        // import address table may lie in a read-only section.
        if (!mapped.patch32(import.iatSlotRva, address))
            return fail("import slot outside the image", mapped.base() + import.iatSlotRva);
        program.importSlots.push_back({ *operation, mapped.base() + import.iatSlotRva });
    }
    return {};
}

// push imm32; call rel32 into an import jump of frtMain.
Result<void> decodeEntryPoint(LoadedProgram& program)
{
    Ref entry = program.entryPoint;
    Result<Bytes> code = program.memory.view(entry, EntryPoint::size);
    if (!code || (*code)[0] != EntryPoint::pushOpcode || (*code)[EntryPoint::call] != EntryPoint::callOpcode)
        return fail("entry point code is not `push imm32; call rel32`", entry);
    ByteReader fields(*code, entry);
    fields.seek(EntryPoint::pushOperand);
    program.entryArgument = fields.u32();
    fields.seek(EntryPoint::callDistance);
    Ref jump = entry + EntryPoint::size + fields.u32();
    Result<Operation> called = program.operationThroughJump(jump);
    if (!called)
        return fail("entry point calls no import jump: " + called.error().what, called.error().offset);
    if (*called != Operation::frtMain)
        return fail("entry point calls " + std::string(operationName(*called)) + ", not frtMain", jump);
    return {};
}

// The icon group that the windows show, read through the resource directory.
Result<void> readIcons(LoadedProgram& program)
{
    const AddressSpace& memory = program.memory;
    Ref base = program.imageBase;
    ResourceReader resources(
        [&memory, base](std::uint32_t rva, std::uint32_t size) { return memory.view(base + rva, size); },
        program.resourceDirectory - base, program.resourceDirectorySize);
    Result<std::vector<DecodedIcon>> icons = readIconGroup(resources);
    if (!icons)
        return fail("icon group: " + icons.error().what, icons.error().offset);
    program.icons = std::move(*icons);
    return {};
}

} // namespace

Result<Operation> LoadedProgram::operationThroughJump(Ref jump) const
{
    Result<Bytes> code = memory.view(jump, ImportJump::size);
    if (!code || (*code)[0] != ImportJump::opcode[0] || (*code)[1] != ImportJump::opcode[1])
        return fail("not an import jump (FF 25 slot)", jump);
    ByteReader fields(*code, jump);
    fields.seek(ImportJump::slot);
    Result<std::uint32_t> target = memory.read32(fields.u32());
    if (!target)
        return fail("import jump through a slot outside the image", jump);
    std::optional<Operation> operation = operationAt(*target);
    if (!operation)
        return fail("import jump through a slot that holds no run-time operation", jump);
    return *operation;
}

Result<LoadedProgram> loadProgram(Bytes file, Ref base)
{
    Result<pe::PeImage> image = pe::PeImage::parse(file);
    if (!image)
        return image.failure();
    Result<pe::MappedImage> mapped = pe::mapImage(*image, base == 0 ? image->imageBase() : base);
    if (!mapped)
        return mapped.failure();

    LoadedProgram program;
    program.imageBase = mapped->base();
    if (auto bound = bindImports(*image, *mapped, program); !bound)
        return bound.failure();
    if (auto placed = program.memory.map(std::move(*mapped)); !placed)
        return placed.failure();
    for (const pe::Section& section : image->sections()) {
        if (section.executable() && program.codeSection == 0)
            program.codeSection = program.imageBase + section.rva;
    }
    pe::DataDirectory resources = image->directory(pe::directory::Resource);
    if (resources.size != 0) {
        program.resourceDirectory = program.imageBase + resources.rva;
        program.resourceDirectorySize = resources.size;
    }
    program.entryPoint = program.imageBase + image->entryRva();
    if (auto entry = decodeEntryPoint(program); !entry)
        return entry.failure();

    Result<Project> project = walkProject(program.memory, program.entryArgument);
    if (!project)
        return project.failure();
    program.project = std::move(*project);
    Result<Operation> exceptHandler = program.operationThroughJump(program.project.exceptHandler);
    if (!exceptHandler || *exceptHandler != Operation::frtExceptHandler)
        return fail("project information: the exception handler reference does not lead to frtExceptHandler",
            program.project.projectInformation + ProjectInformation::exceptHandler);

    for (const FormInfo& form : program.project.forms) {
        Result<Bytes> bytes = program.memory.view(form.stream, form.streamSize);
        if (!bytes)
            return fail("stream of " + form.name + " lies outside the image", form.stream);
        Result<DecodedStream> decoded = readFormStream(*bytes, form.streamSize);
        if (!decoded)
            return fail("stream of " + form.name + ": " + decoded.error().what, form.stream + decoded.error().offset);
        if (decoded->header.typeIdentifier != form.typeIdentifier)
            return fail("stream of " + form.name + ": type identifier differs from its forms table entry's", form.stream);
        if (decoded->description.form.name != form.name)
            return fail("stream of " + form.name + " describes the form " + decoded->description.form.name, form.stream);
        program.streams.push_back(std::move(*decoded));
    }
    if (program.resourceDirectory != 0) {
        if (auto icons = readIcons(program); !icons)
            return icons.failure();
    }
    return program;
}

} // namespace frt
