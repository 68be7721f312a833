#pragma once

#include "frt/base/ByteReader.h"
#include "frt/form/FormDescription.h"

// What the program's two windows hold, as data. The image writer encodes
// these descriptions into the form description streams of Zudezuz.exe; the
// running program builds its windows from those streams alone.
namespace zudezuz {

// The password window: a text box above a "check it" button.
frt::FormDescription passwordWindowDescription();

// The picture window: the picture (a complete BMP file, which must outlive
// the description) and the one menu item "cool".
frt::FormDescription pictureWindowDescription(frt::Bytes pictureBmp);

} // namespace zudezuz
