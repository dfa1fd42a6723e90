#pragma once

#include <QCheckBox>

namespace padwright {

// An on/off switch in the small control size: a check box drawn as a rounded track with a knob,
// the track in the accent colour while on. Its label is not shown; give it an accessible name.
class SwitchToggle final : public QCheckBox {
    Q_OBJECT

public:
    explicit SwitchToggle(const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

} // namespace padwright
