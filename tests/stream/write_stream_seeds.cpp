// Writes the two windows' streams into a directory, as the fuzzer's seeds.
#include "frt/stream/FormStream.h"
#include "picture/Picture.h"
#include "zudezuz/contents/FormContents.h"
#include "zudezuz/contents/Identifiers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// Returns before the file is opened if the writer refuses the description, so a refusal leaves an
// existing seed untouched.
bool writeSeed(const std::filesystem::path& path, const frt::FormDescription& description, const frt::Guid& type,
    const frt::Guid& interface)
{
    frt::Result<std::vector<std::uint8_t>> stream = frt::writeFormStream(description, type, interface);
    if (!stream) {
        std::fprintf(stderr, "%s: %s\n", path.c_str(), stream.error().message().c_str());
        return false;
    }
    // Truncating matters when the directory is reused: a shorter stream must not keep the end of
    // an older, longer seed.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(stream->data()), static_cast<std::streamsize>(stream->size()));
    // A failed open makes write() fail too, so this one state answers for both.
    return static_cast<bool>(file);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    std::filesystem::path directory = argv[1];
    // Creates missing parents as well, and accepts a directory that already exists.
    std::filesystem::create_directories(directory);
    const std::vector<std::uint8_t> bmp = zudezuz::makePictureBmp();
    // The && stops at the first failure: the picture seed is not attempted once the password seed
    // has failed.
    bool ok = writeSeed(directory / "password-window.stream", zudezuz::passwordWindowDescription(),
                  zudezuz::ids::form1Type, zudezuz::ids::form1Interface)
        && writeSeed(directory / "picture-window.stream", zudezuz::pictureWindowDescription(bmp),
            zudezuz::ids::form2Type, zudezuz::ids::form2Interface);
    return ok ? 0 : 1;
}
