// Replays saved fuzz inputs without the fuzzer: each file named on the
// command line goes to the target's entry function once. A crash or a
// sanitizer report fails the run, as it would fail the fuzzer.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
            std::cerr << argv[i] << ": cannot be read\n";
            return 1;
        }
        std::vector<std::uint8_t> input(std::istreambuf_iterator<char>(in), {});
        std::cout << argv[i] << " (" << input.size() << " bytes)\n";
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    return 0;
}
