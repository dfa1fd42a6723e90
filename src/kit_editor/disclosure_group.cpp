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
    toggle_->setCheckable(true);
    toggle_->setAutoRaise(true);
    toggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    toggle_->setArrowType(Qt::RightArrow);
    toggle_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(toggle_);
    layout->addWidget(content_);
    content_->setVisible(false);
    connect(toggle_, &QToolButton::toggled, this, [this](bool expanded) {
        toggle_->setArrowType(expanded ? Qt::DownArrow : Qt::RightArrow);
        content_->setVisible(expanded);
        emit expandedChanged(expanded);
    });
}

bool DisclosureGroup::isExpanded() const { return toggle_->isChecked(); }

void DisclosureGroup::setExpanded(bool expanded) { toggle_->setChecked(expanded); }

} // namespace padwright
