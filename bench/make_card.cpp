// Writes a synthetic card into a folder: padwright_make_card FOLDER [--small] [--seed=N]
#include "synthetic_card.h"

#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>

// Turns the arguments into a shape, a seed and a folder, has writeSyntheticCard build the card and
// prints the path it returns; bad usage exits with 2, an exception with 1.
int main(int argc, char** argv) {
    using namespace padwright::bench;
    CardShape shape = CardShape::full();
    std::uint64_t seed = shape.seed;
    const char* folder = nullptr;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--small")
            shape = CardShape::small();
        else if (arg.starts_with("--seed="))
            seed = std::strtoull(argv[i] + 7, nullptr, 10);
        else if (!arg.starts_with("--") && folder == nullptr)
            folder = argv[i];
        else {
            // An unknown option or a second folder clears the folder, which leads to the usage
            // message.
            folder = nullptr;
            break;
        }
    }
    if (folder == nullptr) {
        std::cerr << "usage: padwright_make_card FOLDER [--small] [--seed=N]\n";
        return 2;
    }
    // Applied last because --small replaces the whole shape, seed included.
    shape.seed = seed;
    try {
        std::cout << writeSyntheticCard(folder, shape).string() << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
