#include "control_names.h"
#include "library_harness.h"

#include "kit_editor/disclosure_group.h"
#include "kit_editor/fx_param_row.h"
#include "kit_editor/fx_unit_view.h"
#include "kit_editor/kit_effects_view.h"
#include "kit_editor/option_picker.h"
#include "kit_editor/switch_toggle.h"
#include "app/palette.h"

#include <QLabel>
#include <QSlider>

#include <gtest/gtest.h>

namespace padwright {
namespace {

using testing::CardBuilder;
using testing::LibraryHarness;

TEST(FXParamRowTextTest, ValueTextsPositionsAndSelections) {
    EXPECT_EQ(fxValueText(1300, "ms"), QStringLiteral("1300 ms"));
    EXPECT_EQ(fxValueText(-15, "dB"), QStringLiteral("-15 dB"));
    EXPECT_EQ(fxValueText(50, "%"), QStringLiteral("50 %"));
    EXPECT_EQ(fxValueText(64, ""), QStringLiteral("64"));

    EXPECT_EQ(fxSliderPosition(5000, 0, 1300), 1300);
    EXPECT_EQ(fxSliderPosition(-70, -60, 4), -60);
    EXPECT_EQ(fxSliderPosition(-7, -60, 4), -7);

    EXPECT_EQ(fxOptionSelection(5, 3), 2);
    EXPECT_EQ(fxOptionSelection(-1, 3), 0);
    EXPECT_EQ(fxOptionSelection(1, 3), 1);
}

TEST(FXUnitTextTest, TypeSelectionAndCurrentType) {
    EXPECT_EQ(fxTypeSelection(0), 0);
    EXPECT_EQ(fxTypeSelection(20), 20);
    EXPECT_EQ(fxTypeSelection(21), std::nullopt);
    EXPECT_EQ(fxTypeSelection(-1), std::nullopt);
    EXPECT_EQ(fxCurrentType(25).name, "Thru");
    EXPECT_EQ(fxCurrentType(3).name, "Tape Echo");
    EXPECT_FALSE(fxIsOn(nullptr, 1));
    EXPECT_EQ(fxTypeIndex(nullptr, 2), 0);
    EXPECT_EQ(fxParamValue(nullptr, 1, 0), 0);
}

// Kit 0 has no effect elements at all; kit 1 runs a Stereo Delay on FX1 with a Time far above
// its range, and an unknown type 25 on FX2, both on.
class KitEffectsTest : public ::testing::Test {
protected:
    KitEffectsTest() {
        CardBuilder(harness.cardFolder())
            .file("KIT/kit000.spd", "<KitPrm>\n\t<PadPrm>\n\t</PadPrm>\n</KitPrm>\n")
            .file("KIT/kit001.spd", "<KitPrm>\n\t<Fx1Sw>1</Fx1Sw>\n\t<Fx1Type>1</Fx1Type>\n"
                                    "\t<Fx1Prm0>1</Fx1Prm0>\n\t<Fx1Prm1>5000</Fx1Prm1>\n"
                                    "\t<Fx1Prm2>50</Fx1Prm2>\n\t<Fx2Sw>1</Fx2Sw>\n\t<Fx2Type>25</Fx2Type>\n"
                                    "</KitPrm>\n")
            .tagList();
        harness.open(harness.cardFolder());
    }

    RolandLibrary& library() { return *harness.library; }
    const Kit& kit(std::int64_t slot) { return *library().findKit(slot); }

    LibraryHarness harness;
};

TEST_F(KitEffectsTest, AKitWithoutEffectElementsShowsBothUnitsOffOnThru) {
    KitEffectsView view(library(), 0);
    EXPECT_FALSE(view.group()->isExpanded());
    for (int unit : {1, 2}) {
        SCOPED_TRACE(unit);
        FXUnitView* fx = view.unitView(unit);
        EXPECT_FALSE(fx->switchToggle()->isChecked());
        EXPECT_EQ(fx->titleLabel()->text(), QStringLiteral("FX%1").arg(unit));
        EXPECT_EQ(fx->typePicker()->currentText(), QStringLiteral("Thru"));
        EXPECT_FALSE(fx->typePicker()->isEnabled());
        EXPECT_TRUE(fx->rows().empty());
    }
}

TEST_F(KitEffectsTest, TurningAUnitOnWritesItsSwitchAndEnablesTheTypeMenu) {
    KitEffectsView view(library(), 0);
    FXUnitView* fx1 = view.unitView(1);
    fx1->switchToggle()->click();
    EXPECT_EQ(kit(0).node.child("Fx1Sw")->text(), "1");
    EXPECT_EQ(kit(0).node.child("Fx2Sw"), nullptr);
    EXPECT_TRUE(fx1->switchToggle()->isChecked());
    EXPECT_TRUE(fx1->typePicker()->isEnabled());
    EXPECT_EQ(fx1->titleLabel()->palette().color(QPalette::WindowText), Palette::red());
}

TEST_F(KitEffectsTest, AnUnknownTypeSelectsNothingAndShowsNoRows) {
    KitEffectsView view(library(), 1);
    FXUnitView* fx2 = view.unitView(2);
    EXPECT_TRUE(fx2->switchToggle()->isChecked());
    EXPECT_EQ(fx2->typePicker()->currentIndex(), -1);
    EXPECT_TRUE(fx2->rows().empty());
    EXPECT_EQ(kit(1).node.child("Fx2Type")->text(), "25") << "shown, never rewritten";
}

TEST_F(KitEffectsTest, ATypeChangeKeepsTheStoredValuesUnderTheNewRows) {
    KitEffectsView view(library(), 1);
    FXUnitView* fx1 = view.unitView(1);
    ASSERT_EQ(fx1->rows().size(), 8u);
    FXParamRow* time = fx1->rows()[1];
    EXPECT_EQ(time->name(), QStringLiteral("Time"));
    EXPECT_EQ(time->slider()->value(), 1300);
    EXPECT_EQ(time->valueLabel()->text(), QStringLiteral("5000 ms"));
    EXPECT_EQ(fx1->rows()[2]->valueLabel()->text(), QStringLiteral("50 %"));

    const int chorus = fx1->typePicker()->findText(QStringLiteral("Chorus"));
    fx1->typePicker()->setCurrentIndex(chorus);
    emit fx1->typePicker()->activated(chorus);
    EXPECT_EQ(kit(1).node.child("Fx1Type")->text(), "4");
    EXPECT_EQ(kit(1).node.child("Fx1Prm1")->text(), "5000") << "a type change writes only the type";

    ASSERT_EQ(fx1->rows().size(), 8u);
    FXParamRow* mode = fx1->rows()[0];
    EXPECT_EQ(mode->name(), QStringLiteral("Mode"));
    ASSERT_NE(mode->picker(), nullptr);
    EXPECT_EQ(mode->picker()->count(), 3);
    EXPECT_EQ(mode->picker()->currentText(), QStringLiteral("Stereo 1"));
    FXParamRow* rate = fx1->rows()[1];
    EXPECT_EQ(rate->name(), QStringLiteral("Rate"));
    EXPECT_EQ(rate->slider()->value(), 100) << "5000 clamped into the Rate's 0…100";
    EXPECT_EQ(fx1->rows()[3]->valueLabel()->text(), QStringLiteral("0"));
}

TEST_F(KitEffectsTest, SlidersWriteEveryNewValueAsItsOwnStep) {
    KitEffectsView view(library(), 1);
    library().undoManager().endGroup();
    const auto groups = library().undoManager().undoGroupCount();
    QSlider* tapTime = view.unitView(1)->rows()[2]->slider();
    tapTime->setSliderDown(true);
    for (int value = 51; value <= 55; ++value) {
        tapTime->setValue(value);
        library().undoManager().endGroup();
        EXPECT_EQ(kit(1).node.child("Fx1Prm2")->text(), std::to_string(value));
    }
    tapTime->setSliderDown(false);
    EXPECT_EQ(library().undoManager().undoGroupCount(), groups + 5);
    EXPECT_EQ(library().undoManager().undoActionName(), "Kit Change");
}

TEST_F(KitEffectsTest, SwitchingOffHidesTheRowsAndKeepsTheirValues) {
    KitEffectsView view(library(), 1);
    FXUnitView* fx1 = view.unitView(1);
    fx1->switchToggle()->click();
    EXPECT_TRUE(fx1->rows().empty());
    EXPECT_FALSE(fx1->typePicker()->isEnabled());
    EXPECT_EQ(kit(1).node.child("Fx1Prm2")->text(), "50");
    library().undoManager().endGroup();
    library().undoManager().undo();
    ASSERT_EQ(fx1->rows().size(), 8u);
    EXPECT_EQ(fx1->rows()[2]->slider()->value(), 50);
}

TEST_F(KitEffectsTest, EveryControlHasAnAccessibleName) {
    KitEffectsView view(library(), 1);
    ASSERT_FALSE(view.unitView(1)->rows().empty());
    EXPECT_EQ(testing::unnamedControls(view), "");
}

TEST_F(KitEffectsTest, FollowsAnotherKitWithoutRebuilding) {
    KitEffectsView view(library(), 0);
    FXUnitView* fx1 = view.unitView(1);
    view.setKitSlot(1);
    EXPECT_EQ(view.unitView(1), fx1);
    EXPECT_EQ(fx1->rows().size(), 8u);
    EXPECT_EQ(fx1->typePicker()->currentText(), QStringLiteral("Stereo Delay"));
}

} // namespace
} // namespace padwright
