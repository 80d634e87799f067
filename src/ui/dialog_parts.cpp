/*
 * Gives a dialog its object name, title and a title bar without the help button, and builds its
 * OK/Cancel row with both buttons parented to the dialog.
 */
#include "ui/dialog_parts.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace mirelo::ui {

void initDialog(QDialog* dlg, const QString& objectName, const QString& title) {
    dlg->setObjectName(objectName);
    dlg->setWindowTitle(title);
    dlg->setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

OkCancelRow makeOkCancelRow(QDialog* dlg, const QString& okCaption, const QString& cancelCaption) {
    OkCancelRow row;
    row.ok = new QPushButton(okCaption, dlg);
    row.ok->setObjectName(QStringLiteral("S_OK"));
    // As the default button, OK is pressed by Enter.
    row.ok->setDefault(true);
    row.cancel = new QPushButton(cancelCaption, dlg);
    row.cancel->setObjectName(QStringLiteral("S_Exit"));
    // The layout has no parent; the caller must add it to its own layout.
    row.layout = new QHBoxLayout;
    row.layout->addStretch(1);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.cancel);
    return row;
}

} // namespace mirelo::ui
