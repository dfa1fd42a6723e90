#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QSlider;

namespace padwright {

// A labelled slider with a value text that hands its owner one value per gesture: the value
// being dragged stays in the slider, and `commit` receives the final one when the drag ends.
// A change without a drag (an arrow key, Page Up/Down, the mouse wheel, a click on the groove)
// is committed at once, so what the slider shows is always what the owner stores.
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

    // The keyboard and wheel steps, in the slider's units (1 and 10 unless set).
    void setSteps(double singleStep, double pageStep);

    // Drops the drag in progress without committing it, and ignores the rest of that mouse
    // gesture: for an owner that now shows other data than the drag began on.
    void cancelGesture();

    const QString& title() const noexcept { return title_; }
    double minimum() const noexcept { return minimum_; }
    double maximum() const noexcept { return maximum_; }

    QSlider* slider() const noexcept { return slider_; }
    QLabel* valueLabel() const noexcept { return valueLabel_; }

    // The slider positions per unit of value: the slider is continuous to a hundredth.
    static constexpr int ticksPerUnit = 100;

private:
    int ticks(double value) const;
    double valueAt(int ticks) const;
    // Moves the slider and the text to the value shown: the live value, else the model's.
    void display();
    void sliderMoved(int ticks);
    void gestureEnded();

    QString title_;
    double minimum_;
    double maximum_;
    Format format_;
    Commit commit_;
    double value_ = 0;
    std::optional<double> liveValue_;
    bool ignoringGesture_ = false;
    QSlider* slider_ = nullptr;
    QLabel* valueLabel_ = nullptr;
};

} // namespace padwright
