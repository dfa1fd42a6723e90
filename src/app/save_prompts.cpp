/*
 * Asks what to do with unsaved changes before an action that would lose them, and runs that action
 * only when allowed. Nothing here blocks: the question is opened and returned at once, its
 * finished signal carries the answer, and a chosen save reports through a further callback. The
 * library is held by reference throughout, so it must outlive the question.
 */
#include "app/save_prompts.h"

#include "app/alert.h"
#include "library/roland_library.h"

#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

namespace padwright {

QString unsavedChangesQuestion(UnsavedChangesReason reason) {
    switch (reason) {
    case UnsavedChangesReason::closing:
        return QStringLiteral("Do you want to save the changes you made to the SPD-SX card?");
    case UnsavedChangesReason::openingCard:
        return QStringLiteral(
            "Do you want to save the changes you made to the SPD-SX card before opening another "
            "card?");
    }
    return {};
}

QMessageBox* showCouldntSaveAlert(QWidget* parent, const QString& message,
                                  std::function<void()> dismissed) {
    return Alert::show(parent, QStringLiteral("Couldn't Save"), message, std::move(dismissed));
}

QMessageBox* settleUnsavedChanges(QWidget* parent, RolandLibrary& library,
                                  UnsavedChangesReason reason, std::function<void()> proceed) {
    // In this case proceed has already run by the time the function returns null.
    if (!library.hasUnsavedChanges()) {
        proceed();
        return nullptr;
    }
    auto* question = new QMessageBox(QMessageBox::Warning, QStringLiteral("Padwright"),
                                     unsavedChangesQuestion(reason), QMessageBox::NoButton, parent);
    question->setObjectName(QStringLiteral("unsavedChangesQuestion"));
    question->setTextFormat(Qt::PlainText);
    question->setInformativeText(QStringLiteral("Your changes will be lost if you don't save them."));
    QPushButton* save = question->addButton(QStringLiteral("Save"), QMessageBox::AcceptRole);
    QPushButton* discard = question->addButton(QStringLiteral("Don't Save"),
                                               QMessageBox::DestructiveRole);
    QPushButton* cancel = question->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    question->setDefaultButton(save);
    question->setEscapeButton(cancel);
    question->setWindowModality(Qt::WindowModal);
    question->setAttribute(Qt::WA_DeleteOnClose);
    // The parent may be destroyed while the question or the save is pending; the pointer then
    // turns null, and a failure alert opens without a parent.
    QPointer<QWidget> owner(parent);
    QObject::connect(question, &QDialog::finished, question,
                     [question, save, discard, owner, &library, proceed = std::move(proceed)] {
        QAbstractButton* clicked = question->clickedButton();
        if (clicked == discard) {
            proceed();
            return;
        }
        // Cancel, Escape and closing the window all end here, with nothing saved and proceed not
        // run.
        if (clicked != save)
            return;
        // Owner and proceed are copied because the question deletes itself on closing, possibly
        // before the save has finished.
        library.save([owner, proceed](Result<void> result) {
            if (result) {
                proceed();
                return;
            }
            showCouldntSaveAlert(owner, QString::fromStdString(result.error()));
        });
    });
    question->open();
    return question;
}

} // namespace padwright
