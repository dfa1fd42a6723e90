#pragma once

#include "temp_folder.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Writes small card trees into temporary folders for the library's tests.
namespace padwright::testing {

// One pad record of a kit file. Elements left unset are not written.
struct PadSpec {
    std::int64_t wave = -1;
    std::int64_t subWave = -1;
    std::optional<std::int64_t> level = std::nullopt;
    std::optional<std::int64_t> pan = std::nullopt;
    std::optional<std::int64_t> noteNumber = std::nullopt;
    std::string extra = ""; // raw elements appended inside the PadPrm, one per line
};

// A kit file: root "KitPrm" with the name codes, Level, Tempo, both effect units and the pads.
struct KitSpec {
    std::string name = "";
    std::string subName = "";
    std::int64_t level = 100;
    std::int64_t tempo = 1200;
    std::int64_t fx1Type = 0;
    std::int64_t fx2Type = 0;
    std::vector<PadSpec> pads = std::vector<PadSpec>(15);
    std::string lineSeparator = "\n";
    std::string trailing = "\n"; // the bytes after the root
    std::string extra = ""; // raw elements appended inside the root
};

// A sample-parameter file: root "WvPrm" with Nm0…Nm11, Tag, Tempo, Beat, [Measure], Start, End,
// [Path].
struct WaveSpec {
    std::string name = "";
    std::int64_t tag = 0;
    std::int64_t tempo = 1200;
    std::int64_t beat = 4;
    bool measure = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::optional<std::string> path = std::nullopt; // relative to WAVE/DATA; no Path element when absent
    std::string lineSeparator = "\n";
    std::string trailing = "\n";
};

// The file texts, for tests that compare bytes or write files elsewhere.
std::string kitFileText(const KitSpec& spec);
std::string waveFileText(const WaveSpec& spec);
// Root "TagLst" with one "TagPrm" per name.
std::string tagListFileText(const std::vector<std::string>& names,
                            std::string_view lineSeparator = "\r\n");

// Builds a card root folder (the folder that holds KIT, WAVE and SYSTEM).
class CardBuilder {
public:
    // Creates root with KIT, WAVE/PRM, WAVE/DATA and SYSTEM.
    explicit CardBuilder(std::filesystem::path root);

    const std::filesystem::path& root() const noexcept { return root_; }

    // KIT/kit%03d.spd
    CardBuilder& kit(std::int64_t slot, const KitSpec& spec = {});
    // WAVE/PRM/%02d/%02d.spd, and with audio the file WAVE/DATA/<spec.path> holding those bytes.
    CardBuilder& wave(std::int64_t bank, std::int64_t fileNumber, const WaveSpec& spec = {},
                      std::optional<std::string_view> audio = std::nullopt);
    // SYSTEM/tag_list.spd
    CardBuilder& tagList(const std::vector<std::string>& names = {"Kick", "Snare", "Hi-Hat"});
    // WAVE/DATA/<relative>
    CardBuilder& audio(std::string_view relative, std::string_view bytes = "RIFF");
    // Any file or folder below the root; parent folders are created.
    CardBuilder& file(std::string_view relative, std::string_view bytes);
    CardBuilder& folder(std::string_view relative);
    CardBuilder& remove(std::string_view relative);

    // The standard small card: kits in slots 0 and 1, samples 0/0, 0/1 and 2/0, three tags.
    static CardBuilder standard(std::filesystem::path root);

private:
    std::filesystem::path root_;
};

// A file's bytes; empty when it cannot be read.
std::string readFile(const std::filesystem::path& file);
void writeFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace padwright::testing
