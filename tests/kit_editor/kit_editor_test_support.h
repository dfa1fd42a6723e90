#pragma once

#include "app_test_support.h"

#include "app/sample_player.h"
#include "kit_editor/kit_editor_view.h"

#include <gtest/gtest.h>

#include <memory>

// The kit editor on the standard test card, inside a plain top-level widget (so showing it needs
// no size hints from the platform).
namespace padwright::testing {

class KitEditorTest : public ::testing::Test {
protected:
    KitEditorTest() : library(harness.openStandardCard()) {}

    KitEditorView& editor(std::int64_t slot = 0) {
        if (!editor_) {
            editor_ = new KitEditorView(library, player, slot, &window);
            editor_->resize(700, 900);
        }
        return *editor_;
    }

    // Shows the window and gives it the keyboard, as a user's click on it would.
    void activate() {
        editor();
        window.resize(700, 900);
        window.show();
        window.activateWindow();
        ASSERT_TRUE(processUntil([this] { return window.isActiveWindow(); }));
    }

    // Every user event ends its undo group; the tests end it by hand.
    std::size_t undoSteps() {
        library.undoManager().endGroup();
        return library.undoManager().undoGroupCount();
    }

    const Kit& kit(std::int64_t slot = 0) { return *library.findKit(slot); }
    Pad pad(std::int64_t padIndex, std::int64_t slot = 0) {
        return kit(slot).pads()[static_cast<std::size_t>(padIndex)];
    }

    LibraryHarness harness;
    RolandLibrary& library;
    SamplePlayer player;
    QWidget window;

private:
    KitEditorView* editor_ = nullptr;
};

} // namespace padwright::testing
