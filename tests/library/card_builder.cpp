/*
 * Writes small sample cards to disk for the tests. The text functions turn a spec into the
 * contents of a kit, wave or tag list file through SpdLines, and CardBuilder puts them into the
 * card's folder layout. Its methods write at once and return the builder, so calls can be chained,
 * there is no final build step, and a later write to the same path replaces the earlier one.
 */
#include "card_builder.h"

#include "spd_lines.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace padwright::testing {

namespace fs = std::filesystem;

std::string kitFileText(const KitSpec& spec) {
    SpdLines w(spec.lineSeparator);
    w.open("KitPrm");
    w.name("Nm", spec.name, 8);
    w.name("SubNm", spec.subName, 16);
    w.leaf("Level", spec.level);
    w.leaf("Tempo", spec.tempo);
    w.leaf("Fx1Sw", 0);
    w.leaf("Fx1Type", spec.fx1Type);
    for (int i = 0; i < 4; ++i)
        w.leaf("Fx1Prm" + std::to_string(i), 0);
    w.leaf("Fx2Sw", 0);
    w.leaf("Fx2Type", spec.fx2Type);
    for (int i = 0; i < 4; ++i)
        w.leaf("Fx2Prm" + std::to_string(i), 0);
    // An optional value that is not set leaves its element out, which lets tests cover pads with
    // missing settings. The extra text follows the generated leaves and can add elements that have
    // no field in the spec.
    for (const PadSpec& pad : spec.pads) {
        w.open("PadPrm");
        w.leaf("Wv", pad.wave);
        w.leaf("SubWv", pad.subWave);
        if (pad.level)
            w.leaf("WvLevel", *pad.level);
        if (pad.pan)
            w.leaf("WvPan", *pad.pan);
        if (pad.noteNumber)
            w.leaf("NoteNum", *pad.noteNumber);
        w.raw(pad.extra);
        w.close("PadPrm");
    }
    w.raw(spec.extra);
    w.close("KitPrm");
    return w.finish(spec.trailing);
}

std::string waveFileText(const WaveSpec& spec) {
    SpdLines w(spec.lineSeparator);
    w.open("WvPrm");
    w.name("Nm", spec.name, 12);
    w.leaf("Tag", spec.tag);
    w.leaf("Tempo", spec.tempo);
    w.leaf("Beat", spec.beat);
    if (spec.measure)
        w.leaf("Measure", 0);
    w.leaf("Start", spec.start);
    w.leaf("End", spec.end);
    if (spec.path)
        w.leaf("Path", *spec.path);
    w.close("WvPrm");
    return w.finish(spec.trailing);
}

std::string tagListFileText(const std::vector<std::string>& names, std::string_view lineSeparator) {
    SpdLines w(lineSeparator);
    w.open("TagLst");
    for (const std::string& name : names) {
        w.open("TagPrm");
        w.name("Nm", name, 12);
        w.close("TagPrm");
    }
    w.close("TagLst");
    // The line separator also serves as the trailing text here, where kits and waves take theirs
    // from the spec.
    return w.finish(lineSeparator);
}

std::string readFile(const fs::path& file) {
    // Binary mode keeps line separators exactly as they are on disk. A file that cannot be opened
    // gives an empty string.
    std::ifstream in(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& file, std::string_view bytes) {
    // Creates the parent folders first, since opening an output stream does not. A failed open
    // leaves the stream in an error state, so it ends in the exception below as well.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + file.string());
}

namespace {

std::string twoDigits(std::int64_t n) {
    // The width is a minimum: 5 becomes "05" and 123 stays "123". The cast matches %lld, because
    // std::int64_t is a plain long on some platforms.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld", static_cast<long long>(n));
    return buffer;
}

std::string threeDigits(std::int64_t n) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%03lld", static_cast<long long>(n));
    return buffer;
}

} // namespace

CardBuilder::CardBuilder(fs::path root) : root_(std::move(root)) {
    // Uses root_, as root has already been moved from.
    for (const char* folder : {"KIT", "WAVE/PRM", "WAVE/DATA", "SYSTEM"})
        fs::create_directories(root_ / folder);
}

CardBuilder& CardBuilder::kit(std::int64_t slot, const KitSpec& spec) {
    return file("KIT/kit" + threeDigits(slot) + ".spd", kitFileText(spec));
}

CardBuilder& CardBuilder::wave(std::int64_t bank, std::int64_t fileNumber, const WaveSpec& spec,
                               std::optional<std::string_view> audioBytes) {
    file("WAVE/PRM/" + twoDigits(bank) + "/" + twoDigits(fileNumber) + ".spd", waveFileText(spec));
    // Audio is written when there are both bytes and a path to put them at. Leaving out the bytes
    // gives a wave whose path leads to no file.
    if (audioBytes && spec.path)
        audio(*spec.path, *audioBytes);
    return *this;
}

CardBuilder& CardBuilder::tagList(const std::vector<std::string>& names) {
    return file("SYSTEM/tag_list.spd", tagListFileText(names));
}

CardBuilder& CardBuilder::audio(std::string_view relative, std::string_view bytes) {
    return file("WAVE/DATA/" + std::string(relative), bytes);
}

CardBuilder& CardBuilder::file(std::string_view relative, std::string_view bytes) {
    // The path must be relative: joining an absolute path would discard root_ and write outside
    // the card.
    writeFile(root_ / relative, bytes);
    return *this;
}

CardBuilder& CardBuilder::folder(std::string_view relative) {
    fs::create_directories(root_ / relative);
    return *this;
}

CardBuilder& CardBuilder::remove(std::string_view relative) {
    // Takes a folder with its contents as well as a single file, and a path that does not exist is
    // no error.
    fs::remove_all(root_ / relative);
    return *this;
}

CardBuilder CardBuilder::standard(fs::path root) {
    CardBuilder card(std::move(root));
    KitSpec first;
    first.name = "Rock";
    first.pads[0].wave = 0;
    first.pads[1].wave = 1;
    // Wave 200 is the one written below as bank 2, file 0, in WAVE/PRM/02/00.spd.
    first.pads[2].wave = 200;
    first.pads[2].subWave = 1;
    KitSpec second;
    second.name = "Jazz";
    second.subName = "Brushes";
    card.kit(0, first)
        .kit(1, second)
        .wave(0, 0, {.name = "Kick", .tag = 0, .path = "00/kick.wav"}, "RIFF kick")
        .wave(0, 1, {.name = "Snare", .tag = 1, .path = "00/snare.wav"}, "RIFF snare")
        .wave(2, 0, {.name = "Loop", .tag = 2, .measure = true, .path = "02/loop.wav"}, "RIFF loop")
        .tagList();
    return card;
}

} // namespace padwright::testing
