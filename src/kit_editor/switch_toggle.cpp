/*
 * Paints a check box as a switch, while QCheckBox keeps the checked state, the keyboard handling
 * and the signals. Painting reads that state afresh each time and takes its geometry from the
 * widget's current rectangle, which is also the area that accepts clicks.
 */
#include "kit_editor/switch_toggle.h"

#include "app/palette.h"

#include <QPainter>

namespace padwright {

SwitchToggle::SwitchToggle(const QString& accessibleName, QWidget* parent) : QCheckBox(parent) {
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize SwitchToggle::sizeHint() const { return {30, 18}; }

// The whole widget takes the click, since the base class tests against the style's own check box
// layout, which is not what is painted here.
bool SwitchToggle::hitButton(const QPoint& position) const { return rect().contains(position); }

void SwitchToggle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = track.height() / 2;
    QColor fill = isChecked() ? Palette::red() : palette().color(QPalette::Mid);
    if (!isEnabled())
        fill.setAlphaF(0.4f);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);
    // At the hinted 30 by 18 the track is 28 by 16, so the knob is 12 wide and its left edge moves
    // from 3 to 15.
    const double knob = track.height() - 4;
    const double x = isChecked() ? track.right() - 2 - knob : track.left() + 2;
    painter.setBrush(palette().color(QPalette::Base));
    painter.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
    if (hasFocus()) {
        QPen focus(palette().color(QPalette::Highlight));
        focus.setWidthF(1.5);
        painter.setPen(focus);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(track, radius, radius);
    }
}

} // namespace padwright
