#pragma once

#include "frt/base/ByteReader.h"
#include "frt/ui/QtUi.h"

namespace zudezuz {

// The program image built into the program.
frt::Bytes embeddedImage();

// Starts the run time from the embedded image: loads it, binds the handlers
// and hands the project header to frtMain, which ends the process when no
// window is left. A damaged image is reported and ends the process too.
[[noreturn]] void start(frt::ui::QtUi& ui);
// The same start from another image, which must outlive the process (tests).
[[noreturn]] void start(frt::ui::QtUi& ui, frt::Bytes image);

} // namespace zudezuz
