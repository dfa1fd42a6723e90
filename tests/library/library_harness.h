#pragma once

#include "card_builder.h"

#include "library/roland_library.h"
#include "library/test_ports.h"

#include <memory>
#include <vector>

namespace padwright::testing {

// A library on test ports inside a temporary folder, with a recorder of its change
// notifications. The card folder is temp / "card".
struct LibraryHarness {
    explicit LibraryHarness(TestBackgroundWork::Mode mode = TestBackgroundWork::Mode::inlined)
        : platform(temp.path(), mode) {}

    // Creates the library; tests may first plant preferences.
    RolandLibrary& start() {
        library = std::make_unique<RolandLibrary>(platform.services());
        subscription = library->subscribe([this](const Change& change) { changes.push_back(change); });
        return *library;
    }

    std::filesystem::path cardFolder() const { return temp / "card"; }

    // Writes the standard card, starts the library if needed and opens the card.
    RolandLibrary& openStandardCard() {
        CardBuilder::standard(cardFolder());
        return open(cardFolder());
    }

    RolandLibrary& open(const std::filesystem::path& folder) {
        if (!library)
            start();
        library->load(folder);
        changes.clear();
        return *library;
    }

    // The changes announced for one field.
    std::vector<Change> changesOf(Field field) const {
        std::vector<Change> result;
        for (const Change& change : changes)
            if (change.field == field)
                result.push_back(change);
        return result;
    }

    TempFolder temp;
    TestPlatform platform;
    std::unique_ptr<RolandLibrary> library;
    Subscription subscription;
    std::vector<Change> changes;
};

} // namespace padwright::testing
