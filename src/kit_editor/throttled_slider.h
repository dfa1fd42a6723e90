#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace padwright {

// A labelled slider with a value text that hands its owner one value per gesture: the value
// being dragged stays in the slider, and `commit` receives the final one when the gesture ends.
class ThrottledSlider final : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;
    using Commit = std::function<void(double)>;

    ThrottledSlider(QString title, double minimum, double maximum, Format format, Commit commit,
                    QWidget* parent = nullptr);

    // The model's current value, shown whenever no gesture is in progress.
    void setValue(double value);
    double value() const noexcept { return value_; }

    // The value of the gesture in progress, if it changed anything yet.
    std::optional<double> liveValue() const noexcept { return liveValue_; }

    QSlider* slider() const noexcept { return slider_; }
    QLabel* valueLabel() const noexcept { return valueLabel_; }

private:
    QString title_;
    double minimum_;
    double maximum_;
    Format format_;
    Commit commit_;
    double value_ = 0;
    std::optional<double> liveValue_;
    QSlider* slider_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

} // namespace padwright
