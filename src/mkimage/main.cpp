// mkimage: writes Zudezuz.exe, the program image that the run time starts from.
//   mkimage OUTPUT ICON_ART_DIR
#include "mkimage/ImageWriter.h"
#include "mkimage/LayoutError.h"
#include "mkimage/ZudezuzProject.h"
#include "mkimage/ZudezuzResources.h"
#include "picture/Picture.h"

#include <cstdio>
#include <exception>
#include <fstream>

int main(int argc, char** argv)
{
    // argc counts the program name, so two arguments make 3.
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkimage OUTPUT ICON_ART_DIR\n");
        return 2;
    }
    try {
        std::vector<std::uint8_t> picture = zudezuz::makePictureBmp();
        // The whole image is built in memory before the output is opened, so a project or resource
        // that cannot be laid out leaves an existing file untouched.
        std::vector<std::uint8_t> image
            = mkimage::writeProgramImage(mkimage::zudezuzProject(picture), mkimage::zudezuzResources(argv[2]));
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
        // A failed open leaves the stream in a failed state that the write does not clear, so this
        // test catches that case too.
        if (!out)
            throw mkimage::LayoutError(std::string("cannot write ") + argv[1]);
    } catch (const mkimage::LayoutError& error) {
        std::fprintf(stderr, "mkimage: %s\n", error.what());
        return 1;
    }
    return 0;
}
