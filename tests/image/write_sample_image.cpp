// Writes the sample image to the file named by its argument, for the checks
// with public PE tools and as a seed for the image fuzzer.

#include "SampleImage.h"

#include <cstdio>
#include <fstream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const auto sample = frt::pe::testing::makeSampleImage();
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(sample.file.data()), static_cast<std::streamsize>(sample.file.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
