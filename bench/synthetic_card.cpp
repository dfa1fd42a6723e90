/*
 * Generates a folder tree of SPD-SX style card files from a shape and a seed, then lists and reads
 * such files back. One random generator runs through the whole card, kits first and samples after,
 * so adding or moving a draw changes the content that follows it. Each sample is written to disk
 * and also kept as an entry, and the three wavelists are built from those entries once the loop is
 * done. The listing functions look only at the disk, so they work on a card root however it was
 * filled.
 */
#include "synthetic_card.h"

#include "spd_lines.h"

#include "format/fx_catalog.h"
#include "format/unicode.h"
#include "format/wavelist.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>
#include <set>
#include <stdexcept>
#include <string_view>

namespace padwright::bench {

namespace fs = std::filesystem;

namespace {

// The device writes CR LF line ends, one TAB per level and a final line end.
constexpr std::string_view kDeviceSeparator = "\r\n";

// Deterministic on every platform: the engine's output is fixed by the standard, and the
// values are taken from it directly rather than through a distribution.
class Dice {
public:
    explicit Dice(std::uint64_t seed) : engine_(seed) {}
    // The remainder gives 0 to n - 1, so n must be positive: zero would divide by zero. Callers
    // shift the range themselves, as in 60 + below(41) for 60 to 100.
    std::int64_t below(std::int64_t n) { return static_cast<std::int64_t>(engine_() % static_cast<std::uint64_t>(n)); }
    bool oneIn(std::int64_t n) { return below(n) == 0; }
    // N is deduced from the array, so adding a word to a table needs no change here, though it
    // does change what a given seed produces.
    template <typename T, std::size_t N>
    const T& pick(const T (&items)[N]) { return items[below(static_cast<std::int64_t>(N))]; }

private:
    std::mt19937_64 engine_;
};

// Sample names: mostly ASCII, some with precomposed letters and some with combining accents.
constexpr std::string_view kWords[] = {
    "Kick",   "Snare", "Hi-Hat", "Tom",      "Crash",  "Ride",   "Clap",       "Rim",
    "Cowbell", "Shaker", "Bass",  "Loop",     "Vox",    "Pad",    "Stab",       "Conga",
    "KICK",   "SNARE", "Perc",   "Café",     "Señal",  "Größe",  "Ørsted",     "Élan",
    "Zoë",    "Crème", "Ärger",  "Ōdaiko",   "Çello",  "Ñandú",  "Cafe\u0301", "Noe\u0308l",
    "Pin\u0303a", "A\u030Angstrom", "big kick", "808",
};

constexpr std::string_view kKitWords[] = {"Rock", "Jazz", "Funk", "Pop", "Dub", "Señor", "Café",
                                          "Gro\u0308ße", "Live", "Metal"};

// At most count scalars of the text.
std::string firstScalars(std::string_view text, std::size_t count) {
    std::u32string codes = unicode::scalars(text);
    // Without the minimum, resize would pad a shorter text with null characters.
    codes.resize(std::min(codes.size(), count));
    std::string out;
    for (char32_t c : codes)
        unicode::appendUtf8(out, c);
    return out;
}

// Pads to at least two digits but never shortens: 7 gives "07", 100 gives "100".
std::string twoDigits(std::int64_t n) {
    char buffer[24];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(n));
    return buffer;
}

void writeFile(const fs::path& file, std::string_view bytes) {
    // Binary mode keeps the CR LF pairs and the WAV bytes from being translated on platforms that
    // do so.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A stream that failed to open stays failed through the write, so this one test covers both.
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

// A short mono 16-bit WAV file: the header and a few silent frames.
std::string tinyWav() {
    constexpr std::uint32_t frames = 8, rate = 44100;
    std::string out;
    // WAV numbers are little-endian; shifting out the low byte first gives that order on any host.
    auto u32 = [&](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    auto u16 = [&](std::uint16_t v) {
        out.push_back(static_cast<char>(v & 0xFF));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    // The RIFF size leaves out its own eight-byte header: 36 bytes of "WAVE", format chunk and
    // data header, plus 16 of samples, is 52 in a file of 60.
    u32(36 + frames * 2);
    out += "WAVEfmt ";
    u32(16);
    // Format tag 1 is PCM; the 1 after it is the channel count.
    u16(1);
    u16(1);
    u32(rate);
    // Bytes per second, then bytes per frame: one channel of two bytes.
    u32(rate * 2);
    u16(2);
    u16(16);
    out += "data";
    u32(frames * 2);
    out.append(frames * 2, '\0');
    return out;
}

// The largest parameter count of any effect type. Kits write that many values for both effects
// whichever type is drawn, so every kit has the same number of lines.
std::size_t effectParameterCount() {
    std::size_t most = 0;
    for (const FXTypeDef& type : FXTypeDef::catalog())
        most = std::max(most, type.params.size());
    return most;
}

// Draws happen in the order of the lines below, and some only when an earlier one allows it, so
// reordering leaves alters the rest of the card. waveCount must be positive, as pads draw wave
// numbers below it.
std::string kitText(Dice& dice, int slot, int waveCount) {
    SpdLines f(kDeviceSeparator);
    f.open("KitPrm");
    f.name("Nm", firstScalars(std::string(dice.pick(kKitWords)) + " " + std::to_string(slot + 1), 8), 8);
    f.name("SubNm", dice.oneIn(3) ? "" : "Set " + std::to_string(dice.below(100)) + " Live", 16);
    f.leaf("Level", 60 + dice.below(41));
    f.leaf("Tempo", 600 + dice.below(1801));
    const std::size_t params = effectParameterCount();
    const auto typeCount = static_cast<std::int64_t>(FXTypeDef::catalog().size());
    for (const char* unit : {"Fx1", "Fx2"}) {
        f.leaf(std::string(unit) + "Sw", dice.below(2));
        f.leaf(std::string(unit) + "Type", dice.below(typeCount));
        for (std::size_t i = 0; i < params; ++i)
            f.leaf(std::string(unit) + "Prm" + std::to_string(i), dice.below(128));
    }
    for (int pad = 0; pad < 15; ++pad) {
        f.open("PadPrm");
        // Any number below waveCount belongs to a sample, since samples are numbered bank * 100 +
        // fileNumber without gaps. About one pad in ten gets -1 instead.
        f.leaf("Wv", dice.oneIn(10) ? -1 : dice.below(waveCount));
        f.leaf("SubWv", dice.oneIn(4) ? dice.below(waveCount) : -1);
        f.leaf("WvLevel", dice.below(101));
        f.leaf("WvPan", dice.below(31));
        f.leaf("SubWvLevel", 100);
        f.leaf("SubWvPan", 15);
        f.leaf("MuteGrp", dice.below(9));
        f.leaf("Loop", dice.oneIn(8) ? 1 : 0);
        f.leaf("TempoSync", dice.oneIn(8) ? 1 : 0);
        f.leaf("Dynamics", dice.below(2));
        f.leaf("Reverse", dice.oneIn(20) ? 1 : 0);
        f.leaf("VoiceAsgn", dice.oneIn(5) ? 0 : 1);
        f.leaf("TrigType", dice.oneIn(6) ? 1 : 0);
        f.leaf("OutAsgn", dice.below(5));
        f.leaf("PadMidiCh", dice.oneIn(3) ? 1 + dice.below(16) : -1);
        // One note per pad, running from 36 to 50.
        f.leaf("NoteNum", 36 + pad);
        f.close("PadPrm");
    }
    f.close("KitPrm");
    return f.text();
}

struct SampleSpec {
    std::int64_t bank = 0;
    std::int64_t fileNumber = 0;
    std::string name;
    std::int64_t tag = 0;
    bool loop = false;
};

std::string sampleText(Dice& dice, const SampleSpec& s) {
    SpdLines f(kDeviceSeparator);
    f.open("WvPrm");
    f.name("Nm", s.name, 12);
    f.leaf("Tag", s.tag);
    // Only loops carry these leaves, so sample files differ in length and in how many draws they
    // use.
    if (s.loop) {
        f.leaf("Tempo", 800 + dice.below(1201));
        f.leaf("Beat", 1 + dice.below(16));
        f.leaf("Measure", 1);
        f.leaf("Start", 0);
        f.leaf("End", 4410 * (1 + dice.below(100)));
    }
    // Must match the folder and file name that writeSyntheticCard uses under WAVE/DATA.
    f.leaf("Path", twoDigits(s.bank) + "/" + s.name + ".wav");
    f.close("WvPrm");
    return f.text();
}

std::string tagListText(int tags) {
    constexpr std::string_view names[] = {"Kick", "Snare", "Hi-Hat", "Toms", "Cymbals", "Perc",
                                          "Loops", "Vocals", "Bass", "FX", "Café", "Señales",
                                          "Größe", "Live", "Studio", "Electro", "Acoustic",
                                          "Noe\u0308l", "Misc", ""};
    SpdLines f(kDeviceSeparator);
    f.open("TagList");
    for (int t = 0; t < tags; ++t) {
        f.open("TagPrm");
        // The names repeat when there are more tags than names: with 20 names, tag 20 is "Kick"
        // again.
        f.name("Nm", names[static_cast<std::size_t>(t) % std::size(names)], 12);
        f.close("TagPrm");
    }
    f.close("TagList");
    return f.text();
}

// Directory iteration has no defined order, so sorting makes the result repeatable. A folder that
// is missing, or is really a file, yields an empty list instead of an exception.
std::vector<fs::path> sortedEntries(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(it->path());
    std::sort(entries.begin(), entries.end());
    return entries;
}

} // namespace

fs::path writeSyntheticCard(const fs::path& volume, const CardShape& shape) {
    const fs::path root = volume / "Roland" / "SPD-SX";
    for (const char* folder : {"KIT", "WAVE/PRM", "WAVE/DATA", "SYSTEM"})
        fs::create_directories(root / folder);
    Dice dice(shape.seed);

    for (int slot = 0; slot < shape.kits; ++slot) {
        char name[32];
        std::snprintf(name, sizeof name, "kit%03d.spd", slot);
        writeFile(root / "KIT" / name, kitText(dice, slot, shape.waves));
    }

    const std::string wav = tinyWav();
    std::vector<WavelistEntry> entries;
    entries.reserve(static_cast<std::size_t>(shape.waves));
    std::set<std::string> bankNames; // names, and so audio files, are unique within a bank
    for (int i = 0; i < shape.waves; ++i) {
        SampleSpec s;
        // Sample 250 becomes file 50 of bank 2.
        s.bank = i / 100;
        s.fileNumber = i % 100;
        if (s.fileNumber == 0)
            bankNames.clear();
        // Names repeat across banks, so sorting meets equal keys.
        do {
            s.name = firstScalars(std::string(dice.pick(kWords)) + " " + std::to_string(1 + dice.below(99)), 12);
        } while (!bankNames.insert(s.name).second);
        s.tag = dice.below(shape.tags);
        s.loop = dice.oneIn(5);
        const std::string bank = twoDigits(s.bank);
        // The first sample of a bank creates its folders, which must exist before the writes
        // below.
        if (s.fileNumber == 0) {
            fs::create_directories(root / "WAVE" / "PRM" / bank);
            fs::create_directories(root / "WAVE" / "DATA" / bank);
        }
        writeFile(root / "WAVE" / "PRM" / bank / (twoDigits(s.fileNumber) + ".spd"), sampleText(dice, s));
        writeFile(root / "WAVE" / "DATA" / bank / (s.name + ".wav"), wav);
        // Turns bank and file number back into the running number i, the one pads refer to.
        entries.push_back({s.bank * 100 + s.fileNumber, s.name, s.tag});
    }

    writeFile(root / "SYSTEM" / "tag_list.spd", tagListText(shape.tags));
    const std::pair<const char*, SpdDocument> wavelists[] = {
        {"wavelist_name.spd", makeWavelistByName(entries)},
        {"wavelist_tagnum.spd", makeWavelistByTagNumber(entries, shape.tags)},
        {"wavelist_tagname.spd", makeWavelistByTagName(entries, shape.tags)},
    };
    for (const auto& [name, document] : wavelists)
        writeFile(root / "SYSTEM" / name, document.serialize());
    return root;
}

std::vector<fs::path> parameterFiles(const fs::path& root) {
    std::vector<fs::path> files;
    for (const fs::path& kit : sortedEntries(root / "KIT"))
        if (kit.extension() == ".spd")
            files.push_back(kit);
    // Two-digit names make path order the same as numeric order, for banks and for the files in
    // them.
    for (const fs::path& bank : sortedEntries(root / "WAVE" / "PRM"))
        for (const fs::path& wave : sortedEntries(bank))
            if (wave.extension() == ".spd")
                files.push_back(wave);
    // Added without checking that it exists, unlike the wavelists in cardFiles.
    files.push_back(root / "SYSTEM" / "tag_list.spd");
    return files;
}

std::vector<fs::path> cardFiles(const fs::path& root) {
    std::vector<fs::path> files = parameterFiles(root);
    for (const char* name : {"wavelist_name.spd", "wavelist_tagnum.spd", "wavelist_tagname.spd"}) {
        std::error_code ec;
        // The error_code overload reports a missing file as false instead of throwing.
        if (fs::is_regular_file(root / "SYSTEM" / name, ec))
            files.push_back(root / "SYSTEM" / name);
    }
    return files;
}

std::string readWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    // For an empty file this insertion sets the fail bit on bytes, but str() still returns an
    // empty string.
    bytes << in.rdbuf();
    return bytes.str();
}

} // namespace padwright::bench
