#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// A synthetic card shaped like a full one, written the way the device writes its files, for the
// benchmarks. The same seed and shape always give the same bytes.
namespace padwright::bench {

struct CardShape {
    int kits = 1000;
    int waves = 10000; // 100 per bank, banks 0 … 99 on a full card
    int tags = 20;
    std::uint64_t seed = 1;

    static CardShape full() { return {}; }
    // A few files of every kind, for quick runs that only check the benchmarks work.
    static CardShape small() { return {20, 200, 20, 1}; }
};

// Writes the card below volume as Roland/SPD-SX (KIT, WAVE/PRM, WAVE/DATA, SYSTEM) and returns
// that card root.
std::filesystem::path writeSyntheticCard(const std::filesystem::path& volume, const CardShape& shape);

// The card's parameter files that a load reads: kit files, sample-parameter files, then the tag
// list, in that order.
std::vector<std::filesystem::path> parameterFiles(const std::filesystem::path& root);
// Every .spd file of the card: the parameter files, then the wavelists that exist.
std::vector<std::filesystem::path> cardFiles(const std::filesystem::path& root);

// A whole file's bytes; throws when it cannot be read.
std::string readWholeFile(const std::filesystem::path& file);

} // namespace padwright::bench
