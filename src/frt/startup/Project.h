#pragma once

#include "frt/base/Guid.h"
#include "frt/form/FormDescription.h"
#include "frt/memory/Status.h"
#include "frt/records/RecordLayout.h"

#include <cstdint>
#include <string>
#include <vector>

namespace frt {

// An element as its form's records describe it.
struct ElementInfo {
    std::string name;
    ElementKind kind = ElementKind::Form;
    std::uint32_t index = 0;        // the record's index word: stream index | 3 << 16, all bits for the form
    std::uint32_t sinkPosition = 0; // offset of its event sink in the form instance
    std::uint32_t eventCount = 0;
    Ref record = 0;
    Ref eventTable = 0;

    bool isForm() const { return kind == ElementKind::Form; }
    std::uint8_t streamIndex() const { return isForm() ? 0 : records::streamIndexOf(index); }
};

// A form as the start-up description declares it.
struct FormInfo {
    std::string name;
    std::uint32_t objectIndex = 0;
    std::uint32_t flags = 0;
    Ref objectRecord = 0;
    Ref stream = 0;
    std::uint32_t streamSize = 0;
    Guid typeIdentifier;
    std::uint32_t instanceSize = 0;
    Ref formDataBlock = 0;
    std::vector<ElementInfo> elements;       // in record order: element place k
    std::vector<std::string> procedureNames; // the method-name table
    std::vector<Ref> handledEvents;          // the list of handled events: each an event entry's jump
};

// A handler's place in the code area: from where the event entries of its
// procedure jump to the next handler's place or the code end marker.
struct HandlerInfo {
    std::string name;            // its procedure's name in the method-name table
    Ref start = 0;
    Ref end = 0;
    std::uint32_t descriptor = 0; // its clean-up descriptor's place among the descriptors
};

// What the walk from the project header found.
struct Project {
    Ref projectHeader = 0;
    std::string executableName;
    std::string programTitle;
    std::string projectName;
    Ref projectInformation = 0;
    Ref codeStart = 0; // the code start marker
    Ref codeEnd = 0;   // the code end marker
    Ref dataSection = 0;
    Ref exceptHandler = 0; // the import jump of frtExceptHandler
    std::vector<FormInfo> forms;
    std::vector<HandlerInfo> handlers; // in procedure order over every form

    const FormInfo* formWithObjectRecord(Ref objectRecord) const
    {
        for (const FormInfo& form : forms)
            if (form.objectRecord == objectRecord)
                return &form;
        return nullptr;
    }
};

} // namespace frt
