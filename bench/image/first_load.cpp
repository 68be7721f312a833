// The first load of a program image in a fresh process, beside the first
// copy of the same image into fresh pages. Each run does one of them once and
// prints its nanoseconds; first_load.sh runs them alternately in new processes.
//
//   first_load write OUT MEGABYTES   writes an image whose picture is grown to MEGABYTES MiB
//   first_load load IMAGE            times frt::loadProgram on IMAGE, mapped from its file
//   first_load copy IMAGE            times a copy of IMAGE into fresh pages
//   first_load load|copy embedded    the same on the image that the program embeds
#include "frt/base/BitmapLayout.h"
#include "frt/base/ByteWriter.h"
#include "frt/startup/ProgramImage.h"
#include "mkimage/ImageWriter.h"
#include "mkimage/ZudezuzProject.h"
#include "mkimage/ZudezuzResources.h"
#include "picture/Picture.h"
#include "zudezuz/Start.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string_view>

namespace {

// The program's picture with its pixel rows repeated until the file holds at
// least `megabytes` MiB; its headers say the new height and sizes.
std::vector<std::uint8_t> grownPicture(std::size_t megabytes)
{
    const std::vector<std::uint8_t> picture = zudezuz::makePictureBmp();
    constexpr std::size_t headers = frt::BitmapFileHeader::size + frt::BitmapInfoHeader::headerSize;
    const std::size_t rowBytes = (picture.size() - headers) / zudezuz::pictureHeight;
    frt::ByteWriter out(megabytes << 20);
    out.bytes(picture);
    std::size_t height = zudezuz::pictureHeight;
    for (std::size_t row = 0; out.size() < megabytes << 20; ++height, row = (row + 1) % zudezuz::pictureHeight)
        out.bytes(frt::Bytes(picture).subspan(headers + row * rowBytes, rowBytes));
    constexpr std::size_t info = frt::BitmapFileHeader::size;
    out.patchU32(frt::BitmapFileHeader::fileSize, static_cast<std::uint32_t>(out.size()));
    out.patchU32(info + frt::BitmapInfoHeader::height, static_cast<std::uint32_t>(height));
    out.patchU32(info + frt::BitmapInfoHeader::sizeImage, static_cast<std::uint32_t>(out.size() - headers));
    return out.take();
}

int writeImage(const char* path, std::size_t megabytes)
{
    const std::vector<std::uint8_t> picture = grownPicture(megabytes);
    const std::vector<std::uint8_t> image = mkimage::writeProgramImage(
        mkimage::zudezuzProject(picture), mkimage::zudezuzResources(ZUDEZUZ_ICON_ART_DIR));
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return out ? 0 : 1;
}

// The image's bytes, read-only and backed by its file, as the program's own
// embedded image is: no page is touched before the timed work touches it.
frt::Bytes mappedFile(const char* path)
{
    if (std::string_view(path) == "embedded")
        return zudezuz::embeddedImage();
    const int fd = open(path, O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0)
        return {};
    void* bytes = mmap(nullptr, static_cast<std::size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (bytes == MAP_FAILED)
        return {};
    return frt::Bytes(static_cast<const std::uint8_t*>(bytes), static_cast<std::size_t>(status.st_size));
}

template <typename Work>
long long nanoseconds(Work work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string_view mode = argc > 1 ? argv[1] : "";
    if (mode == "write" && argc == 4)
        return writeImage(argv[2], std::stoul(argv[3]));
    if ((mode != "load" && mode != "copy") || argc != 3) {
        std::fprintf(stderr, "usage: first_load write OUT MEGABYTES | load IMAGE | copy IMAGE\n");
        return 2;
    }
    const frt::Bytes image = mappedFile(argv[2]);
    if (image.empty()) {
        std::fprintf(stderr, "cannot map %s\n", argv[2]);
        return 1;
    }
    bool loaded = true;
    long long ns = 0;
    if (mode == "load") {
        ns = nanoseconds([&] { loaded = static_cast<bool>(frt::loadProgram(image)); });
    } else {
        ns = nanoseconds([&] {
            void* pages = mmap(nullptr, image.size(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            loaded = pages != MAP_FAILED;
            if (loaded)
                std::memcpy(pages, image.data(), image.size());
        });
    }
    if (!loaded) {
        std::fprintf(stderr, "%s failed on %s\n", argv[1], argv[2]);
        return 1;
    }
    std::printf("%lld\n", ns);
    std::fflush(stdout);
    std::_Exit(0); // no teardown: the next run is a fresh process
}
