// The committing slider: one commit per mouse drag, the live value shown meanwhile, and a commit
// for every change made without a drag (keys, wheel).
#include "kit_editor/throttled_slider.h"

#include <QLabel>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace padwright {
namespace {

// A slider over 0…100 with "%.0f" whose owner stores every commit as its model value.
struct Owner {
    // The commit callback captures this, so an Owner must stay where it was built: after a move
    // the callback would still refer to the old object. Setting the initial 40 is not a commit, so
    // commits starts out empty.
    Owner() {
        slider = std::make_unique<ThrottledSlider>(
            QStringLiteral("Volume"), 0, 100,
            [](double value) { return QString::asprintf("%.0f", value); },
            [this](double value) {
                commits.push_back(value);
                // Plays the part of a model that accepts the value. Without this call the slider
                // would fall back to its old value after a commit, and key presses could not build
                // on one another.
                slider->setValue(value);
            });
        // The slider is never shown, so it gets its size and style by hand; the mouse test needs
        // both to find the handle.
        slider->resize(300, 60);
        slider->setValue(40);
        slider->ensurePolished();
    }

    // Asks the style where the handle lies. The option is filled in field by field because
    // QSlider::initStyleOption is protected; the slider position within the range decides the
    // place.
    QPoint handleCentre() const {
        QStyleOptionSlider option;
        option.initFrom(slider->slider());
        option.orientation = Qt::Horizontal;
        option.minimum = slider->slider()->minimum();
        option.maximum = slider->slider()->maximum();
        option.sliderPosition = slider->slider()->sliderPosition();
        option.sliderValue = slider->slider()->value();
        option.subControls = QStyle::SC_SliderHandle;
        return slider->slider()
            ->style()
            ->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider->slider())
            .center();
    }

    std::unique_ptr<ThrottledSlider> slider;
    std::vector<double> commits;
};

// Drags the handle the way the slider's own mouse handling sees it: down, moved, up.
void drag(ThrottledSlider& slider, const std::vector<double>& positions) {
    QSlider& control = *slider.slider();
    // setSliderDown emits the pressed and released signals that mark the two ends of a gesture, so
    // no mouse events or geometry are needed here.
    control.setSliderDown(true);
    for (double position : positions)
        control.setSliderPosition(static_cast<int>(position * ThrottledSlider::ticksPerUnit));
    control.setSliderDown(false);
}

TEST(ThrottledSliderTest, ShowsTheLiveValueWhileDraggingAndCommitsItOnce) {
    Owner owner;
    QSlider& control = *owner.slider->slider();
    control.setSliderDown(true);
    // At 100 ticks per unit, 5760 ticks are 57.6. The label formats this with "%.0f" and shows 58,
    // while the live value and the commit keep the fraction.
    control.setSliderPosition(5760);
    EXPECT_EQ(owner.slider->valueLabel()->text(), QStringLiteral("58"));
    ASSERT_TRUE(owner.slider->liveValue().has_value());
    EXPECT_DOUBLE_EQ(*owner.slider->liveValue(), 57.6);
    EXPECT_TRUE(owner.commits.empty());

    control.setSliderDown(false);
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_DOUBLE_EQ(owner.commits[0], 57.6);
    EXPECT_FALSE(owner.slider->liveValue().has_value());
}

TEST(ThrottledSliderTest, CommitsOncePerGestureAndNotForAGestureWithoutChange) {
    struct Case {
        const char* what;
        std::vector<std::vector<double>> gestures;
        std::vector<double> commits;
    };
    // Movement counts, not the net result: the drag through 55 back to 40 commits 40, the value it
    // began with, while a press without a move commits nothing. Two drags give one commit each,
    // with the last position reached: 45 and 12.
    const std::vector<Case> cases = {
        {"pressed and released without moving", {{}}, {}},
        {"one drag over many values", {{41, 50, 63.5, 70}}, {70}},
        {"two drags", {{45}, {10, 12}}, {45, 12}},
        {"a drag back to where it started", {{55, 40}}, {40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Owner owner;
        for (const auto& gesture : c.gestures)
            drag(*owner.slider, gesture);
        EXPECT_EQ(owner.commits, c.commits);
    }
}

TEST(ThrottledSliderTest, AModelChangeDuringADragDoesNotMoveTheHandle) {
    Owner owner;
    QSlider& control = *owner.slider->slider();
    control.setSliderDown(true);
    control.setSliderPosition(7000);
    // A new model value must not pull the handle away from the mouse. The release then commits 70
    // over this 20.
    owner.slider->setValue(20);
    EXPECT_EQ(control.value(), 7000);
    EXPECT_EQ(owner.slider->valueLabel()->text(), QStringLiteral("70"));
    control.setSliderDown(false);
    EXPECT_EQ(owner.commits, std::vector<double>{70});
}

TEST(ThrottledSliderTest, ACancelledDragCommitsNothingAndTheNextDragDoes) {
    Owner owner;
    QSlider& control = *owner.slider->slider();
    control.setSliderDown(true);
    control.setSliderPosition(7000);
    // Cancelling drops the live value and shows the model value again, although the slider is
    // still held down. Further moves are pulled back to 40 units, or 4000 ticks, until the
    // release, which ends the cancelled state without a commit.
    owner.slider->cancelGesture();
    EXPECT_FALSE(owner.slider->liveValue());
    EXPECT_EQ(owner.slider->valueLabel()->text(), QStringLiteral("40"));
    control.setSliderPosition(7500); // the same mouse gesture goes on
    EXPECT_EQ(control.value(), 4000);
    control.setSliderDown(false);
    EXPECT_TRUE(owner.commits.empty());

    drag(*owner.slider, {20});
    EXPECT_EQ(owner.commits, std::vector<double>{20});
    // If this call left a cancelled state behind, the key press after it would be dropped; the
    // commit of 21 shows that it is not.
    owner.slider->cancelGesture(); // without a drag: nothing to drop
    QTest::keyClick(&control, Qt::Key_Right);
    EXPECT_EQ(owner.commits, (std::vector<double>{20, 21}));
}

TEST(ThrottledSliderTest, AMouseDragCommitsOnceOnRelease) {
    Owner owner;
    QSlider& control = *owner.slider->slider();
    // The press has to hit the handle to start a drag. On the groove it would page or jump,
    // depending on the style.
    const QPoint start = owner.handleCentre();
    QTest::mousePress(&control, Qt::LeftButton, Qt::NoModifier, start);
    // Ten moves of 5 pixels end 50 pixels to the right. How many units that makes depends on the
    // style, so the test asks for more than 40 and not for an exact value.
    for (int step = 1; step <= 10; ++step)
        QTest::mouseMove(&control, start + QPoint(step * 5, 0));
    EXPECT_TRUE(owner.commits.empty());
    EXPECT_TRUE(owner.slider->liveValue().has_value());
    QTest::mouseRelease(&control, Qt::LeftButton, Qt::NoModifier, start + QPoint(50, 0));
    ASSERT_EQ(owner.commits.size(), 1u);
    EXPECT_GT(owner.commits[0], 40);
    EXPECT_EQ(control.value(), static_cast<int>(owner.commits[0] * ThrottledSlider::ticksPerUnit));
}

TEST(ThrottledSliderTest, KeysAndTheWheelCommitEveryStep) {
    Owner owner;
    QSlider& control = *owner.slider->slider();
    control.setFocus();
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    // An arrow key moves one unit and a page key ten: 40, 41, 42, then 32. Each step starts from
    // the value the owner stored after the one before.
    QTest::keyClick(&control, Qt::Key_PageDown);
    EXPECT_EQ(owner.commits, (std::vector<double>{41, 42, 32}));
    EXPECT_EQ(owner.slider->valueLabel()->text(), QStringLiteral("32"));

    // An angle delta of 120 is one notch of an ordinary wheel. The distance per notch follows
    // platform settings, so only the direction is checked.
    QWheelEvent wheel(QPointF(10, 5), control.mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&control, &wheel);
    ASSERT_EQ(owner.commits.size(), 4u);
    EXPECT_GT(owner.commits[3], 32);
    EXPECT_FALSE(owner.slider->liveValue().has_value());
}

TEST(ThrottledSliderTest, AKeyChangeTheOwnerDoesNotStoreSnapsBack) {
    std::vector<double> commits;
    ThrottledSlider slider(QStringLiteral("Pan"), 0, 30, [](double v) { return QString::number(v); },
                           [&](double value) { commits.push_back(value); });
    // This owner records the commit but does not call setValue, as if it had refused the change.
    // The slider must then return to its last model value, 30, instead of staying at 29.
    slider.setValue(30);
    slider.slider()->setFocus();
    QTest::keyClick(slider.slider(), Qt::Key_Left);
    EXPECT_EQ(commits, std::vector<double>{29});
    EXPECT_EQ(slider.slider()->value(), 30 * ThrottledSlider::ticksPerUnit);
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("30"));
}

TEST(ThrottledSliderTest, ShowsTheModelValueAndNamesItsControls) {
    ThrottledSlider slider(QStringLiteral("Tempo (BPM)"), 20, 300,
                           [](double v) { return QString::asprintf("%.1f", v); }, {});
    // Ticks count from the lower end of the range, so 20 is tick 0. For 10 the handle stops there,
    // but the label still shows the true model value.
    slider.setValue(10);
    EXPECT_EQ(slider.slider()->value(), 0) << "a value below the range sits at the lower end";
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("10.0"));
    slider.setValue(120.46);
    EXPECT_EQ(slider.valueLabel()->text(), QStringLiteral("120.5"));
    EXPECT_EQ(slider.slider()->accessibleName(), QStringLiteral("Tempo (BPM)"));
}

} // namespace
} // namespace padwright
