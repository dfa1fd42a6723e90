#include "kit_editor/throttled_slider.h"

#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

namespace padwright {

// Stand-in until the committing slider is built: shows the value, commits nothing.
ThrottledSlider::ThrottledSlider(QString title, double minimum, double maximum, Format format,
                                 Commit commit, QWidget* parent)
    : QWidget(parent), title_(std::move(title)), minimum_(minimum), maximum_(maximum),
      format_(std::move(format)), commit_(std::move(commit)) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(title_, this));
    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setAccessibleName(title_);
    layout->addWidget(slider_);
    valueLabel_ = new QLabel(this);
    layout->addWidget(valueLabel_);
}

void ThrottledSlider::setValue(double value) {
    value_ = value;
    valueLabel_->setText(format_ ? format_(value) : QString());
}

} // namespace padwright
