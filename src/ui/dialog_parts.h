#pragma once
#include <QString>

class QDialog;
class QHBoxLayout;
class QPushButton;

namespace mirelo::ui {

// Pieces every dialog of the console is built from, so they look and read alike. Dialogs are
// built in code: each widget gets the object name its language keys are made of.

// Object name, title, and no "?" button in the title bar.
void initDialog(QDialog* dlg, const QString& objectName, const QString& title);

// The row a dialog ends with: right-aligned, OK (object name S_OK, the default button) then
// Cancel (S_Exit). Captions are the built-in texts; the language file replaces them by name.
struct OkCancelRow {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    QHBoxLayout* layout = nullptr;
};
OkCancelRow makeOkCancelRow(QDialog* dlg, const QString& okCaption = QStringLiteral("确定(&O)"),
                            const QString& cancelCaption = QStringLiteral("取消(&C)"));

} // namespace mirelo::ui
