#pragma once

#include "../app/app_test_support.h"
#include "card_builder.h"
#include "library_harness.h"

#include <string>
#include <vector>

// Cards for the sample browser's tests.
namespace padwright::testing {

// One sample of a test card: bank, file number and the spec of its parameter file.
struct CardSample {
    std::int64_t bank;
    std::int64_t fileNumber;
    WaveSpec spec;
};

// Writes a card with the samples (each with an audio file), two kits and three tags, and opens it.
inline RolandLibrary& openCard(LibraryHarness& harness, const std::vector<CardSample>& samples,
                               const std::vector<KitSpec>& kits = {}) {
    CardBuilder card(harness.cardFolder());
    for (std::size_t slot = 0; slot < kits.size(); ++slot)
        card.kit(static_cast<std::int64_t>(slot), kits[slot]);
    for (const CardSample& sample : samples) {
        WaveSpec spec = sample.spec;
        if (!spec.path)
            spec.path = std::to_string(100 + sample.bank).substr(1) + "/" +
                        std::to_string(sample.fileNumber) + ".wav";
        card.wave(sample.bank, sample.fileNumber, spec, "RIFF");
    }
    card.tagList();
    return harness.open(harness.cardFolder());
}

} // namespace padwright::testing
