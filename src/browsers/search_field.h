#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
class QToolButton;

namespace padwright {

// A search row: the magnifying glass, a text field with a placeholder and, while the text is
// not empty, a button that clears it.
class SearchField final : public QWidget {
    Q_OBJECT

  public:
    SearchField(const QString& placeholder, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    // Empties the text.
    void clear();

    QLineEdit* field() const noexcept { return field_; }
    QToolButton* clearButton() const noexcept { return clearButton_; }

  signals:
    void textChanged(const QString& text);

  private:
    QLineEdit* field_;
    QToolButton* clearButton_;
};

} // namespace padwright
