/*
 * Joins a search icon, a line edit and a clear button into one row. The line edit holds the only
 * copy of the text: typing, setText and clear all change it there, and its textChanged signal then
 * updates the button and is passed on to the outside.
 */
#include "browsers/search_field.h"

#include "app/icons.h"
#include "app/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace padwright {

SearchField::SearchField(const QString& placeholder, QWidget* parent)
    : QWidget(parent), field_(new QLineEdit(this)), clearButton_(new QToolButton(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);

    auto* glass = new QLabel(this);
    // Both icons take the height of the field's font, so they match the text beside them.
    int size = field_->fontMetrics().height();
    QColor secondary = Palette::secondaryText(palette());
    glass->setPixmap(Icons::tinted(Icons::systemImage("magnifyingglass"), size, secondary));
    glass->setAccessibleName(QStringLiteral("Search"));

    field_->setObjectName(QStringLiteral("searchText"));
    field_->setPlaceholderText(placeholder);
    field_->setAccessibleName(placeholder);

    clearButton_->setObjectName(QStringLiteral("clearSearch"));
    clearButton_->setAutoRaise(true);
    clearButton_->setIcon(QIcon(Icons::tinted(Icons::systemImage("xmark.circle.fill"), size, secondary)));
    clearButton_->setAccessibleName(QStringLiteral("Clear search"));
    clearButton_->setToolTip(QStringLiteral("Clear search"));
    // Without focus of its own, the button leaves the caret in the field when it is clicked.
    clearButton_->setFocusPolicy(Qt::NoFocus);
    // The field starts empty and has sent no signal yet, so the button is hidden by hand.
    clearButton_->setVisible(false);

    row->addWidget(glass, 0, Qt::AlignVCenter);
    row->addWidget(field_, 1, Qt::AlignVCenter);
    row->addWidget(clearButton_, 0, Qt::AlignVCenter);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clearButton_->setVisible(!text.isEmpty());
        emit textChanged(text);
    });
    connect(clearButton_, &QToolButton::clicked, this, &SearchField::clear);
}

QString SearchField::text() const {
    return field_->text();
}

void SearchField::setText(const QString& text) {
    field_->setText(text);
}

void SearchField::clear() {
    field_->clear();
}

} // namespace padwright
