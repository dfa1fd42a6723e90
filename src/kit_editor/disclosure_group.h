#pragma once

#include <QString>
#include <QWidget>

class QToolButton;

namespace padwright {

// A collapsible section: a title with a disclosure arrow that the user clicks to show or hide
// the content below it. Starts collapsed.
class DisclosureGroup final : public QWidget {
    Q_OBJECT

public:
    explicit DisclosureGroup(const QString& title, QWidget* parent = nullptr);

    // The widget under the title; its owner gives it a layout and children.
    QWidget* content() const noexcept { return content_; }
    QToolButton* toggle() const noexcept { return toggle_; }

    bool isExpanded() const noexcept { return expanded_; }
    void setExpanded(bool expanded);

signals:
    void expandedChanged(bool expanded);

private:
    QToolButton* toggle_ = nullptr;
    QWidget* content_ = nullptr;
    bool expanded_ = false;
};

} // namespace padwright
