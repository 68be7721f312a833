// The damaged images of the loader's rule table as saved fuzz inputs, so that
// the fuzz targets start from them and every build replays them:
//   damage_regressions write DIR   writes one overlay input a rule, DIR/rule-<name>
//   damage_regressions check DIR   fails unless DIR holds exactly those inputs, byte for byte
// Each input lays its damage over the whole file; the overlay puts the
// checksum right, as the table does.
#include "fuzz/ImageOverlay.h"
#include "runtime/DamagedImages.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using File = std::vector<std::uint8_t>;

constexpr std::string_view prefix = "rule-";

// A damage whose patches lie far apart would make an input of most of the
// image; such a rule stays in the table test only.
constexpr std::size_t longestRun = 4096;

// Each rule's input, by file name; a rule that a short run of bytes cannot say is left out.
std::map<std::string, File> ruleInputs()
{
    const fuzzing::ImageOverlay& overlay = fuzzing::realImageOverlay();
    const auto& places = overlay.places();
    auto whole = std::find_if(places.begin(), places.end(), [](const fuzzing::Place& p) { return p.name == "whole file"; });
    if (whole == places.end())
        throw std::runtime_error("the overlay has no place \"whole file\"");
    const frt::Bytes image = fuzzing::realImage();
    const File intact(image.begin(), image.end());

    std::map<std::string, File> inputs;
    for (const testing_support::DamagedImage& damage : testing_support::damagedImages(intact)) {
        std::optional<testing_support::FileRun> run = testing_support::damageAsRun(intact, damage);
        if (!run || run->bytes.size() > longestRun)
            continue;
        File input = fuzzing::ImageOverlay::input(static_cast<std::size_t>(whole - places.begin()), run->offset, run->bytes);
        if (overlay.apply(input) != testing_support::applyDamage(intact, damage))
            throw std::runtime_error("the overlay input of " + damage.name + " does not make the table's damaged image");
        inputs.emplace(std::string(prefix) + damage.name, std::move(input));
    }
    return inputs;
}

File readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return File(std::istreambuf_iterator<char>(in), {});
}

int write(const fs::path& dir)
{
    for (const auto& [name, input] : ruleInputs()) {
        std::ofstream out(dir / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
        if (!out) {
            std::cerr << "cannot write " << (dir / name) << '\n';
            return 1;
        }
    }
    return 0;
}

int check(const fs::path& dir)
{
    const std::map<std::string, File> expected = ruleInputs();
    int faults = 0;
    for (const auto& [name, input] : expected)
        if (!fs::exists(dir / name) || readFile(dir / name) != input) {
            std::cerr << (dir / name) << ": missing or stale; run damage_regressions write " << dir << '\n';
            ++faults;
        }
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(prefix) && !expected.contains(name)) {
            std::cerr << entry.path() << ": no rule of the table has this name any more\n";
            ++faults;
        }
    }
    std::cout << expected.size() << " rules' inputs checked, " << faults << " faults\n";
    return faults == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc == 3 ? argv[1] : "";
    if (command == "write")
        return write(argv[2]);
    if (command == "check")
        return check(argv[2]);
    std::cerr << "usage: damage_regressions write DIR | check DIR\n";
    return 2;
}
