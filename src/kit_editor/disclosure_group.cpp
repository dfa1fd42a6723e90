/*
 * Wires a title button to a content widget: a click flips the stored state through setExpanded(),
 * which updates the arrow, the accessible description and the content's visibility, then signals
 * the change.
 */
#include "kit_editor/disclosure_group.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace padwright {

DisclosureGroup::DisclosureGroup(const QString& title, QWidget* parent)
    : QWidget(parent), toggle_(new QToolButton(this)), content_(new QWidget(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    toggle_->setText(title);
    toggle_->setAccessibleName(title);
    // Not checkable: a checked tool button is drawn pressed, the arrow alone shows the state.
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(toggle_);
    layout->addWidget(content_);
    // Hidden here directly, to match the initial expanded_ of false; setExpanded(false) would
    // return early and leave the content showing.
    content_->setVisible(false);
    connect(toggle_, &QToolButton::clicked, this, [this] { setExpanded(!expanded_); });
}

void DisclosureGroup::setExpanded(bool expanded) {
    // A repeated call with the same state emits no signal.
    if (expanded == expanded_)
        return;
    // Stored before the signal goes out, so a slot that asks isExpanded() gets the new state.
    expanded_ = expanded;
    toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
    toggle_->setAccessibleDescription(expanded ? QStringLiteral("expanded") : QStringLiteral("collapsed"));
    content_->setVisible(expanded);
    emit expandedChanged(expanded);
}

} // namespace padwright
