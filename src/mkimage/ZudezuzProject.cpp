#include "mkimage/ZudezuzProject.h"

#include "ProgramText.h"
#include "frt/memory/Operations.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/FormStreams.h"
#include "zudezuz/contents/Identifiers.h"
#include "zudezuz/contents/Procedures.h"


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

} // namespace

ProjectContents zudezuzProject(const std::vector<std::uint8_t>& pictureBmp)
{
    namespace ids = zudezuz::ids;
    ProjectContents project;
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
    project.forms.push_back(form(zudezuz::passwordWindowDescription(), zudezuz::passwordWindowStream(),
        ids::form1Type, ids::form1Object, ids::form1SecondObject,
        { zudezuz::procedures::cmdOK_Click, zudezuz::procedures::Form_Load }));
    project.forms.push_back(form(zudezuz::pictureWindowDescription(pictureBmp), zudezuz::pictureWindowStream(pictureBmp),
        ids::form2Type, ids::form2Object, ids::form2SecondObject, {}));
    // What the records name and the handlers call.
    using frt::Operation;
    for (Operation operation : { Operation::frtMain, Operation::frtExceptHandler, Operation::EVENT_SINK_QueryInterface,
             Operation::EVENT_SINK_AddRef, Operation::EVENT_SINK_Release, Operation::frtObjSet, Operation::frtFreeObj,
             Operation::frtFreeStr, Operation::frtVarDup, Operation::frtFreeVarList, Operation::frtHresultCheckObj,
             Operation::frtMsgBox, Operation::frtNew2 })
        project.imports.emplace_back(frt::operationName(operation));
    return project;
}

} // namespace mkimage
