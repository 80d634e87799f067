/*
 * Shows each prompt as a modal QMessageBox on the stack, parented to m_parent, and turns the
 * button pressed into the result the ops layer expects.
 */
#include "ui/gui_prompter.h"

#include "store/language.h"

#include <QMessageBox>

namespace mirelo::ui {

void GuiPrompter::information(const QString& text) {
    // The result of exec is not needed, since the box offers only OK.
    QMessageBox box(QMessageBox::Question, store::InfoCaption(), text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool GuiPrompter::confirm(const QString& text, ops::DefaultButton defaultButton) {
    QMessageBox box(QMessageBox::Question, store::ConfirmCaption(), text,
                    QMessageBox::Ok | QMessageBox::Cancel, m_parent);
    // The caller picks which button Enter presses; Escape always means Cancel.
    box.setDefaultButton(defaultButton == ops::DefaultButton::Ok ? QMessageBox::Ok
                                                                 : QMessageBox::Cancel);
    box.setEscapeButton(QMessageBox::Cancel);
    // Closing the box without a button counts as Cancel.
    return box.exec() == QMessageBox::Ok;
}

bool GuiPrompter::askYesNo(const QString& text) {
    QMessageBox box(QMessageBox::Question, store::ConfirmCaption(), text,
                    QMessageBox::Yes | QMessageBox::No, m_parent);
    // Yes is always the default here, unlike in confirm, where the caller chooses.
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::No);
    // Closing the box without a button counts as No.
    return box.exec() == QMessageBox::Yes;
}

} // namespace mirelo::ui
