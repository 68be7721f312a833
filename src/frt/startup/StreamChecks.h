#pragma once

#include "frt/startup/Project.h"
#include "frt/stream/FormStream.h"

namespace frt::checks {

// A form's element records against the elements of its stream: one record
// for the form and one for each child, each child's record naming it by its
// stream index, its name and its kind.
Result<void> checkElementsAgainstStream(const FormInfo& form, const DecodedStream& stream);

// Every picture that the windows will decode, checked as the decoder checks
// it. `streamBytes` are the form's stream, at `form.stream`.
Result<void> checkPictures(const FormInfo& form, const DecodedStream& stream, Bytes streamBytes);

} // namespace frt::checks
