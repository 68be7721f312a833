/*
 * Assembles the project data that the image writer consumes: texts, identifiers, two forms and the
 * list of imports. Procedures come from a table in which each names its form by number, so the
 * order in which the forms are pushed has to agree with those numbers. A separate check compares a
 * project's form count with the areas in the data section, and the image writer calls it before
 * any layout.
 */
#include "mkimage/ZudezuzProject.h"

#include "ProgramText.h"
#include "frt/memory/Operations.h"
#include "zudezuz/contents/DataSection.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/FormStreams.h"
#include "zudezuz/contents/Identifiers.h"
#include "zudezuz/contents/Procedures.h"

#include <algorithm>
#include <string>


namespace mkimage {

namespace {

FormContents form(frt::FormDescription description, std::vector<std::uint8_t> stream, const frt::Guid& type,
    const frt::Guid& object, const frt::Guid& secondObject, std::vector<std::string> procedures)
{
    FormContents contents;
    contents.description = std::move(description);
    contents.stream = std::move(stream);
    contents.typeIdentifier = type;
    contents.objectIdentifier = object;
    contents.secondObjectIdentifier = secondObject;
    contents.procedures = std::move(procedures);
    return contents;
}

// The names of a form's procedures, in the order of its method-name table.
std::vector<std::string> proceduresOf(std::size_t form)
{
    std::vector<std::string> names;
    for (const zudezuz::procedures::Procedure& procedure : zudezuz::procedures::all)
        if (procedure.form == form)
            names.emplace_back(procedure.name);
    return names;
}

// What the records name, and every service that a procedure calls: each
// once, in the order of the run time's operations.
std::vector<std::string> importedOperations()
{
    using frt::Operation;
    // One flag per operation removes duplicates and fixes the order at once: a service used by two
    // procedures sets the same flag twice and still yields one name.
    std::vector<bool> imported(frt::operationCount, false);
    // These are imported even if no procedure lists them as a service.
    for (Operation named : { Operation::frtMain, Operation::frtExceptHandler, Operation::EVENT_SINK_QueryInterface,
             Operation::EVENT_SINK_AddRef, Operation::EVENT_SINK_Release })
        imported[static_cast<std::size_t>(named)] = true;
    for (const zudezuz::procedures::Procedure& procedure : zudezuz::procedures::all)
        for (Operation service : procedure.services)
            imported[static_cast<std::size_t>(service)] = true;
    std::vector<std::string> names;
    // The index is the operation's enum value, so operationNames must be in the order of the enum.
    for (std::size_t i = 0; i < frt::operationCount; ++i)
        if (imported[i])
            names.emplace_back(frt::operationNames[i]);
    return names;
}

} // namespace

ProjectContents zudezuzProject(const std::vector<std::uint8_t>& pictureBmp)
{
    namespace ids = zudezuz::ids;
    ProjectContents project;
    // Designated initializers have to follow the declaration order of ProjectTexts, so members
    // reordered there must be reordered here.
    project.texts = ProjectTexts {
        .executableName = std::string(zudezuz::executableName),
        .programTitle = std::string(zudezuz::programTitle),
        .projectName = "ZudezuzGate",
        .projectFilePath = "C:\\zudezuz\\ZudezuzGate.prj",
        .typeLibraryPath = "C:\\zudezuz\\runtime\\formsrt.tlb",
        .typeLibraryShortName = "FR",
    };
    project.registrationIdentifier = ids::registration;
    project.projectIdentifier = ids::project;
    // Pushed first, so it becomes the start-up form; the 0 passed to proceduresOf is this same
    // position.
    project.forms.push_back(form(zudezuz::passwordWindowDescription(), zudezuz::passwordWindowStream(),
        ids::form1Type, ids::form1Object, ids::form1SecondObject, proceduresOf(0)));
    project.forms.push_back(form(zudezuz::pictureWindowDescription(pictureBmp), zudezuz::pictureWindowStream(pictureBmp),
        ids::form2Type, ids::form2Object, ids::form2SecondObject, proceduresOf(1)));
    project.imports = importedOperations();
    return project;
}

frt::Result<void> checkDataSectionFits(const ProjectContents& project)
{
    namespace DataSection = zudezuz::DataSection;
    // A form needs an entry in both arrays, so the shorter one sets the limit: with lengths 3 and
    // 2, a third form would be refused.
    constexpr std::size_t laidOut = std::min(std::size(DataSection::formDataBlocks), std::size(DataSection::classAreas));
    if (project.forms.size() > laidOut)
        return frt::fail("the project has " + std::to_string(project.forms.size())
                + " forms; the data section has a form data block and a class area for " + std::to_string(laidOut),
            0);
    return {};
}

} // namespace mkimage
