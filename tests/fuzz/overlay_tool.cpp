// The overlay of the real program image by hand:
//   overlay_tool places               lists the places, their numbers first
//   overlay_tool seeds DIR            writes one input a place into DIR
//   overlay_tool make PLACE OFFSET HEX OUTPUT
//                                     writes the input that lays the bytes HEX
//                                     at OFFSET (hexadecimal) in the place named PLACE
//   overlay_tool apply INPUT OUTPUT   writes the image that INPUT damages
//   overlay_tool load INPUT           says whether the loader takes that image
#include "frt/startup/ProgramImage.h"
#include "fuzz/ImageOverlay.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

int usage()
{
    std::cerr << "usage: overlay_tool places | seeds DIR | make PLACE OFFSET HEX OUTPUT | apply INPUT OUTPUT | load INPUT\n";
    return 2;
}

// The input that writes `hex` at `offset` in the place named `name`.
std::optional<std::vector<std::uint8_t>> makeInput(
    const std::vector<fuzzing::Place>& places, std::string_view name, const std::string& offset, std::string_view hex)
{
    auto place = std::find_if(places.begin(), places.end(), [&](const fuzzing::Place& p) { return p.name == name; });
    std::size_t at = std::stoul(offset, nullptr, 16);
    if (place == places.end() || at >= place->size || hex.size() % 2 != 0) {
        std::cerr << "no place " << name << " with offset " << offset << ", or odd hex digits\n";
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoul(std::string(hex.substr(i, 2)), nullptr, 16)));
    return fuzzing::ImageOverlay::input(static_cast<std::size_t>(place - places.begin()), at, bytes);
}

} // namespace

int main(int argc, char** argv)
{
    const fuzzing::ImageOverlay& overlay = fuzzing::realImageOverlay();
    const std::vector<fuzzing::Place>& places = overlay.places();
    std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "places" && argc == 2) {
        for (std::size_t i = 0; i < places.size(); ++i)
            std::printf("%3zu  %-48s file offset 0x%06zX, %zu bytes\n", i, places[i].name.c_str(), places[i].offset,
                places[i].size);
        return 0;
    }
    if (command == "seeds" && argc == 3) {
        // Each seed clears the first word of its place.
        for (std::size_t i = 0; i < places.size(); ++i) {
            constexpr std::array<std::uint8_t, 4> zeros {};
            if (!writeFile(std::string(argv[2]) + "/place-" + std::to_string(i), fuzzing::ImageOverlay::input(i, 0, zeros)))
                return 1;
        }
        return 0;
    }
    if (command == "make" && argc == 6) {
        std::optional<std::vector<std::uint8_t>> input = makeInput(places, argv[2], argv[3], argv[4]);
        return input && writeFile(argv[5], *input) ? 0 : 1;
    }
    if ((command == "apply" && argc == 4) || (command == "load" && argc == 3)) {
        std::ifstream in(argv[2], std::ios::binary);
        std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(in), {});
        std::vector<std::uint8_t> image = overlay.apply(input);
        if (!in.is_open() || image.empty()) {
            std::cerr << argv[2] << ": not an overlay input\n";
            return 1;
        }
        if (command == "apply")
            return writeFile(argv[3], image) ? 0 : 1;
        frt::Result<frt::LoadedProgram> program = frt::loadProgram(image);
        std::cout << (program ? std::string("accepted") : "refused: " + program.error().message()) << '\n';
        return 0;
    }
    return usage();
}
