// Parse and Write: the card file reader and writer over every .spd file of a card, next to
// pugixml's default parse and raw save of the same files.
#include "bench_support.h"
#include "synthetic_card.h"

#include "format/spd_document.h"

#include <pugixml.hpp>

#include <cstdint>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace padwright::bench {
namespace {

struct CardBytes {
    std::vector<std::string> files;
    std::int64_t total = 0;
};

CardBytes readCard(const std::filesystem::path& root) {
    CardBytes card;
    for (const auto& file : cardFiles(root)) {
        card.files.push_back(readWholeFile(file));
        card.total += static_cast<std::int64_t>(card.files.back().size());
    }
    return card;
}

// Collects pugixml's output in a string, as SpdDocument::serialize returns one.
class StringWriter final : public pugi::xml_writer {
public:
    void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    std::string out;
};

void registerBenchmarks(const CardBytes& card) {
    // Both parsers make one document per file from the same bytes; the rate counts those bytes.
    benchmark::RegisterBenchmark("Parse/padwright", [&card](benchmark::State& state) {
        for (auto _ : state) {
            for (const std::string& bytes : card.files) {
                SpdDocument document = SpdDocument::parse(bytes);
                benchmark::DoNotOptimize(document);
            }
        }
        state.SetBytesProcessed(state.iterations() * card.total);
    })->Unit(benchmark::kMillisecond);

    benchmark::RegisterBenchmark("Parse/pugixml", [&card](benchmark::State& state) {
        for (auto _ : state) {
            for (const std::string& bytes : card.files) {
                pugi::xml_document document;
                pugi::xml_parse_result result = document.load_buffer(bytes.data(), bytes.size());
                benchmark::DoNotOptimize(result);
            }
        }
        state.SetBytesProcessed(state.iterations() * card.total);
    })->Unit(benchmark::kMillisecond);

    // Each writer serialises every document of the card into a new string. The rate counts the
    // card's bytes for both, so the two rates compare the time to write the same documents.
    auto documents = std::make_shared<std::vector<SpdDocument>>();
    for (const std::string& bytes : card.files)
        documents->push_back(SpdDocument::parse(bytes));
    benchmark::RegisterBenchmark("Write/padwright", [&card, documents](benchmark::State& state) {
        for (auto _ : state) {
            for (const SpdDocument& document : *documents) {
                std::string bytes = document.serialize();
                benchmark::DoNotOptimize(bytes);
            }
        }
        state.SetBytesProcessed(state.iterations() * card.total);
    })->Unit(benchmark::kMillisecond);

    auto trees = std::make_shared<std::vector<std::unique_ptr<pugi::xml_document>>>();
    for (const std::string& bytes : card.files) {
        auto document = std::make_unique<pugi::xml_document>();
        if (!document->load_buffer(bytes.data(), bytes.size()))
            throw std::runtime_error("pugixml cannot read a card file");
        trees->push_back(std::move(document));
    }
    benchmark::RegisterBenchmark("Write/pugixml", [&card, trees](benchmark::State& state) {
        for (auto _ : state) {
            for (const auto& document : *trees) {
                StringWriter writer;
                document->save(writer, "", pugi::format_raw | pugi::format_no_declaration);
                benchmark::DoNotOptimize(writer.out);
            }
        }
        state.SetBytesProcessed(state.iterations() * card.total);
    })->Unit(benchmark::kMillisecond);
}

} // namespace
} // namespace padwright::bench

int main(int argc, char** argv) {
    using namespace padwright::bench;
    using Unit = Comparison::Unit;
    BenchCard cardFolder(argc, argv);
    const CardBytes card = readCard(cardFolder.root());
    std::cout << "card: " << card.files.size() << " .spd files, " << card.total << " bytes\n";
    registerBenchmarks(card);
    return runBenchmarks(argc, argv,
                         {
                             {"Parse", "Parse/padwright", "rate", "pugixml", "Parse/pugixml", "rate",
                              Unit::bytesPerSecond, 1.0, true},
                             {"Write", "Write/padwright", "rate", "pugixml", "Write/pugixml", "rate",
                              Unit::bytesPerSecond, 1.0, true},
                         });
}
