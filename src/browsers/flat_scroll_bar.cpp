/*
 * Gives a scroll bar a proxy style that paints the bar in solid palette colours and passes other
 * complex controls on to the base style. The positions of arrows and handle still come from
 * subControlRect, so only the look changes, not the layout. One style object is shared by the bars
 * passed in and made on first use.
 */
#include "browsers/flat_scroll_bar.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOptionSlider>

namespace padwright {

namespace {

class FlatScrollBarStyle final : public QProxyStyle {
public:
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option);
        // The cast gives null when the option does not describe a slider; the base style then
        // draws the control.
        if (control != CC_ScrollBar || bar == nullptr) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QPalette& palette = bar->palette;
        const bool vertical = bar->orientation == Qt::Vertical;
        // Opaque solid fills: the painter writes them row by row without blending.
        painter->fillRect(bar->rect, palette.color(QPalette::Base));
        // A one-pixel line on the left of a vertical bar, or along the top of a horizontal one,
        // sets it off.
        const QRect edge = vertical ? QRect(bar->rect.left(), bar->rect.top(), 1, bar->rect.height())
                                    : QRect(bar->rect.left(), bar->rect.top(), bar->rect.width(), 1);
        painter->fillRect(edge, palette.color(QPalette::Midlight));

        for (SubControl arrow : {SC_ScrollBarSubLine, SC_ScrollBarAddLine}) {
            const QRect area = subControlRect(CC_ScrollBar, bar, arrow, widget);
            // A style without arrow buttons may give an empty area here.
            if (!area.isValid())
                continue;
            QStyleOption arrowOption(*bar);
            arrowOption.rect = area.adjusted(3, 3, -3, -3);
            const bool up = arrow == SC_ScrollBarSubLine;
            const PrimitiveElement element = vertical ? (up ? PE_IndicatorArrowUp : PE_IndicatorArrowDown)
                                                      : (up ? PE_IndicatorArrowLeft : PE_IndicatorArrowRight);
            drawPrimitive(element, &arrowOption, painter, widget);
        }

        const QRect handle = subControlRect(CC_ScrollBar, bar, SC_ScrollBarSlider, widget);
        // With equal ends there is nowhere to scroll, so the track stays bare.
        if (!handle.isValid() || bar->minimum == bar->maximum)
            return;
        // The active part is checked too, so that pressing an arrow does not darken the handle.
        const bool pressed = (bar->state & State_Sunken) != 0 && bar->activeSubControls == SC_ScrollBarSlider;
        const bool hovered = (bar->state & State_MouseOver) != 0 && bar->activeSubControls == SC_ScrollBarSlider;
        const QColor colour = pressed   ? palette.color(QPalette::Dark)
                              : hovered ? palette.color(QPalette::Mid).darker(110)
                                        : palette.color(QPalette::Mid);
        // The side with the edge line gives up 3 pixels, one of them for the line, so 2 stay clear
        // on both sides: a handle 16 wide is painted 11 wide.
        painter->fillRect(vertical ? handle.adjusted(3, 1, -2, -1) : handle.adjusted(1, 3, -1, -2), colour);
    }
};

QStyle& flatScrollBarStyle() {
    // One for every list, owned by the application and made again for a new one.
    static QPointer<QStyle> style;
    if (style.isNull()) {
        style = new FlatScrollBarStyle;
        style->setParent(qApp);
    }
    return *style;
}

} // namespace

void useFlatScrollBar(QScrollBar& bar) {
    // setStyle does not take ownership, which is what allows several bars to share the object.
    bar.setStyle(&flatScrollBarStyle());
}

} // namespace padwright
