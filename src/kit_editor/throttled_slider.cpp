/*
 * Maps a range of doubles onto an integer slider and decides when a movement reaches the owner.
 * During a drag the moving value is held apart from the model's value and is committed on release;
 * other movements are committed at once. After a commit the display returns to the model's value,
 * so the owner has to call setValue to make a change stick.
 */
#include "kit_editor/throttled_slider.h"

#include "app/palette.h"
#include "app/type_scale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace padwright {

ThrottledSlider::ThrottledSlider(QString title, double minimum, double maximum, Format format,
                                 Commit commit, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), minimum_(std::min(minimum, maximum)),
      maximum_(std::max(minimum, maximum)), format_(std::move(format)), commit_(std::move(commit)),
      value_(minimum_) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);

    auto* caption = new QLabel(title_, this);
    caption->setFont(TypeScale::font(TextStyle::caption));
    Palette::setSecondaryText(*caption);
    column->addWidget(caption);

    auto* row = new QHBoxLayout;
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(title_);
    slider_->setRange(0, ticks(maximum_));
    slider_->setTracking(true);
    row->addWidget(slider_, 1);

    valueLabel_ = new QLabel(this);
    valueLabel_->setFont(TypeScale::monospaced(TextStyle::caption));
    valueLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    valueLabel_->setFixedWidth(70);
    valueLabel_->setAccessibleName(title_ + QStringLiteral(" value"));
    row->addWidget(valueLabel_);
    column->addLayout(row);

    caption->setBuddy(slider_);
    setSteps(1, 10);

    connect(slider_, &QSlider::valueChanged, this, &ThrottledSlider::sliderMoved);
    connect(slider_, &QSlider::sliderReleased, this, &ThrottledSlider::gestureEnded);
    display();
}

// During a drag only the stored value changes; the handle stays under the mouse, and the end of
// the gesture shows the new value.
void ThrottledSlider::setValue(double value) {
    value_ = value;
    if (!liveValue_)
        display();
}

void ThrottledSlider::setSteps(double singleStep, double pageStep) {
    // A step below half a tick, such as 0.001, would round to 0, so one tick is the least.
    slider_->setSingleStep(std::max(1, static_cast<int>(std::lround(singleStep * ticksPerUnit))));
    slider_->setPageStep(std::max(1, static_cast<int>(std::lround(pageStep * ticksPerUnit))));
}

// Positions count from the minimum: with a minimum of -10, the value 2.5 gives 1250. Clamping does
// not catch NaN, hence the check first.
int ThrottledSlider::ticks(double value) const {
    if (!std::isfinite(value))
        return 0;
    const double clamped = std::clamp(value, minimum_, maximum_);
    return static_cast<int>(std::lround((clamped - minimum_) * ticksPerUnit));
}

// The top position can round past the maximum: a range of 0 to 0.125 has 13 ticks, and 0.13 is cut
// back to 0.125.
double ThrottledSlider::valueAt(int ticks) const {
    return std::min(maximum_, minimum_ + static_cast<double>(ticks) / ticksPerUnit);
}

void ThrottledSlider::display() {
    const double shown = liveValue_.value_or(value_);
    {
        // Unblocked, this call would re-enter sliderMoved and commit a value that merely came from
        // the model.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(ticks(shown));
    }
    valueLabel_->setText(format_ ? format_(shown) : QString());
}

// The flag is set only while the handle is held, because the release is what clears it; otherwise
// the next key press would be ignored.
void ThrottledSlider::cancelGesture() {
    liveValue_.reset();
    ignoringGesture_ = slider_->isSliderDown();
    display();
}

void ThrottledSlider::sliderMoved(int position) {
    const double moved = valueAt(position);
    if (ignoringGesture_) {
        display();
        return;
    }
    if (slider_->isSliderDown()) {
        // A drag: keep the value until the gesture ends.
        liveValue_ = moved;
        valueLabel_->setText(format_ ? format_(moved) : QString());
        return;
    }
    // No gesture will end this change: hand it over now, then show what the owner stored.
    liveValue_.reset();
    if (commit_)
        commit_(moved);
    display();
}

void ThrottledSlider::gestureEnded() {
    if (std::exchange(ignoringGesture_, false)) {
        display();
        return;
    }
    // A copy, since the owner may call cancelGesture from inside the commit. It is empty when the
    // handle was pressed but never moved, and then nothing is committed.
    std::optional<double> final = liveValue_;
    if (final && commit_)
        commit_(*final);
    liveValue_.reset();
    display();
}

} // namespace padwright
